// press_buttons CAPTION ID...: waits for a top-level window with that caption
// (of any program on this desktop), then clicks its controls with those ids in
// order, so that a test can answer another program's dialog. Exit code 0 when
// every control was found and clicked, 1 otherwise.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: press_buttons CAPTION ID...\n");
        return 2;
    }
    HWND dialog = nullptr;
    for (int waited = 0; waited < 300 && dialog == nullptr; ++waited) {
        dialog = FindWindowA(nullptr, argv[1]);
        if (dialog == nullptr) Sleep(100);
    }
    if (dialog == nullptr) {
        std::fprintf(stderr, "press_buttons: no window \"%s\" appeared\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        HWND control = GetDlgItem(dialog, std::atoi(argv[i]));
        if (control == nullptr) {
            std::fprintf(stderr, "press_buttons: \"%s\" has no control %s\n", argv[1], argv[i]);
            return 1;
        }
        SendMessageA(control, BM_CLICK, 0, 0);
    }
    return 0;
}

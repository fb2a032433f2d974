// press_buttons PROGRAM CAPTION ID...: waits for a visible top-level window with
// that caption that belongs to a running PROGRAM (an .exe name such as
// "preview.exe"; other programs may show windows of the same caption), then
// clicks its controls with those ids in order, so that a test can answer
// another program's dialog. Exit code 0 when every control was found and
// clicked, 1 otherwise.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Search {
    const char* program;
    const char* caption;
    HWND found;
};

bool BelongsTo(HWND window, const char* program) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return false;
    char path[MAX_PATH];
    DWORD length = sizeof path;
    const bool named = QueryFullProcessImageNameA(process, 0, path, &length) != 0;
    CloseHandle(process);
    if (!named) return false;
    const std::string image(path, length);
    const std::size_t slash = image.find_last_of("\\/");
    return _stricmp(image.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), program) == 0;
}

BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    char caption[256];
    if (IsWindowVisible(window) && GetWindowTextA(window, caption, sizeof caption) > 0 &&
        std::strcmp(caption, search->caption) == 0 && BelongsTo(window, search->program)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Polls every 100 ms for up to 30 s.
template <typename Try>
bool WaitFor(Try attempt) {
    for (int waited = 0; waited < 300; ++waited) {
        if (attempt()) return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: press_buttons PROGRAM CAPTION ID...\n");
        return 2;
    }
    Search search{argv[1], argv[2], nullptr};
    if (!WaitFor([&] {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        })) {
        std::fprintf(stderr, "press_buttons: no window \"%s\" of %s appeared\n", argv[2], argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        HWND control = nullptr;
        if (!WaitFor([&] { return (control = GetDlgItem(search.found, std::atoi(argv[i]))) != nullptr; })) {
            std::fprintf(stderr, "press_buttons: \"%s\" has no control %s\n", argv[2], argv[i]);
            return 1;
        }
        SendMessageA(control, BM_CLICK, 0, 0);
    }
    return 0;
}

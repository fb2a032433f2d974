#include "dialog_watch.h"

#include <windows.h>

#include <cstring>

namespace {

// A hook sees only plain functions, so the one watch's state is kept here.
HHOOK hook = nullptr;
HWND dialog = nullptr;
WNDPROC dialogProcedure = nullptr;
WPARAM lastCommand = 0;

// Sees every message of the dialog before its own procedure does.
LRESULT CALLBACK WatchDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The plug-ins tell OK and Cancel by the whole command parameter, and so does this.
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) lastCommand = wParam;
    return CallWindowProcA(dialogProcedure, window, message, wParam, lParam);
}

LRESULT CALLBACK WatchWindows(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && dialog == nullptr) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        char className[16] = "";
        // "#32770" is the class of every dialog; the first one made is the setup's.
        if (GetClassNameA(window, className, sizeof className) > 0 && std::strcmp(className, "#32770") == 0) {
            dialog = window;
            dialogProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchDialog)));
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

DialogWatch::DialogWatch() {
    dialog = nullptr;
    dialogProcedure = nullptr;
    lastCommand = 0;
    hook = SetWindowsHookExA(WH_CBT, WatchWindows, nullptr, GetCurrentThreadId());
}

DialogWatch::~DialogWatch() {
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    hook = nullptr;
}

DialogWatch::Outcome DialogWatch::outcome() const {
    if (dialog == nullptr) return Outcome::NotShown;
    return lastCommand == IDOK ? Outcome::Confirmed : Outcome::Cancelled;
}

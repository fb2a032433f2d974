/*
 * Inspects and drives a dialog that is already open, working only from window handles. Child
 * windows are walked into a list of controls whose rectangles can be compared with template units
 * converted to pixels. A modal box is handled in steps: post the button's command, wait for the
 * dialog owned by the given window, then read its text or press its button. Pictures are copied
 * from the screen, so the window must be visible and uncovered.
 */
#include "dialog_probe.h"

#include <cstring>

#include "picture.h"

namespace {

std::string WindowString(HWND window, bool className) {
    char text[512] = {};
    if (className)
        GetClassNameA(window, text, sizeof text);
    else
        GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace

std::vector<LiveControl> DialogControls(HWND dialog) {
    std::vector<LiveControl> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        LiveControl control;
        // The cast restores negative ids: a static control's 65535 becomes -1.
        control.id = static_cast<short>(GetDlgCtrlID(child));
        control.className = WindowString(child, true);
        control.text = WindowString(child, false);
        control.style = GetWindowLongA(child, GWL_STYLE);
        GetWindowRect(child, &control.rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control.rect), 2);
        controls.push_back(control);
    }
    return controls;
}

RECT DialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy) {
    // The dialog manager converts a control's position and its size each on
    // its own, so the far edge is the converted origin plus the converted size.
    RECT origin{x, y, 0, 0}, size{cx, cy, 0, 0};
    MapDialogRect(dialog, &origin);
    // Rounding makes the difference: at 6 pixels per 4 units, x 1 and cx 1 each become 2, so the
    // edge is 4, while converting 2 directly gives 3.
    MapDialogRect(dialog, &size);
    return {origin.left, origin.top, origin.left + size.left, origin.top + size.top};
}

void ClickButton(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

TestOwnerWindow::TestOwnerWindow()
    : window_(CreateWindowExA(0, "Static", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr)) {}

// DestroyWindow works only on the thread that created the window, so the object must die where it
// was made.
TestOwnerWindow::~TestOwnerWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

bool SaveWindowPicture(HWND window, const std::string& path, std::string& error) {
    RECT rect;
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        error = "the window has no size";
        return false;
    }
    Frame frame;
    frame.columns = width;
    frame.rows = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height);

    // A bottom-up 32-bit DIB has the frame's own row order and pixel word.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen because a new memory DC holds a monochrome bitmap, and
    // matching that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
    // GetDIBits requires that the bitmap not be selected into a DC, so it is swapped out first.
    SelectObject(memory, previous);
    const bool read = GetDIBits(memory, bitmap, 0, height, frame.pixels.data(), &info, DIB_RGB_COLORS) == height;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied || !read) {
        error = "cannot copy the window off the screen";
        return false;
    }
    for (Pixel32& p : frame.pixels) p |= 0xFF000000u;  // the screen has no alpha
    return SaveFramePng(path, frame, error);
}

namespace {

struct OwnedSearch {
    HWND owner;
    HWND found = nullptr;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<OwnedSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (GetWindow(window, GW_OWNER) != search->owner) return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, "#32770") != 0) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

// Searches every 20 ms, so the default timeout allows 500 tries. Only the sleeps are counted, and
// a timeout of 0 returns NULL without searching.
HWND WaitForOwnedDialog(HWND owner, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        OwnedSearch search{owner};
        // EnumWindows also returns FALSE when the callback stops it on a match, so success is read
        // from search.found.
        EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            Sleep(50);  // let it finish drawing
            return search.found;
        }
        Sleep(20);
    }
    return nullptr;
}

std::string WindowTextOf(HWND window) { return WindowString(window, false); }

std::string DialogItemText(HWND dialog, int id) { return WindowString(GetDlgItem(dialog, id), false); }

// Goes straight to the dialog procedure and returns at once, whereas ClickButton waits until the
// click has been handled.
void PressDialogButton(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

#pragma once
// Looks at an open dialog from a test's watch thread: its controls as the
// window tree holds them, template rectangles in the dialog's pixels, button
// clicks, and a picture of the dialog as it stands on the screen. Shared by the
// tests of every plug-in with a dialog.

#include <windows.h>

#include <string>
#include <vector>

struct LiveControl {
    int id = 0;
    std::string className;
    std::string text;
    LONG style = 0;
    RECT rect{};  // in the dialog's client coordinates
};

// The dialog's child windows in their order (the template's order).
std::vector<LiveControl> DialogControls(HWND dialog);

// A rectangle of the template, in dialog units, in the dialog's client pixels
// (through MapDialogRect), where the dialog manager puts a control.
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy);

// Clicks a button as the user would, so an automatic radio button takes the
// check from its group.
void ClickButton(HWND dialog, int id);

// A hidden top-level window of the test's thread, to stand in for the host's
// main window as the owner of dialogs and message boxes.
class TestOwnerWindow {
public:
    TestOwnerWindow();
    ~TestOwnerWindow();
    TestOwnerWindow(const TestOwnerWindow&) = delete;
    TestOwnerWindow& operator=(const TestOwnerWindow&) = delete;
    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

// Saves the dialog, frame included, as it stands on the screen to a PNG file.
bool SaveWindowPicture(HWND window, const std::string& path, std::string& error);

// Waits up to timeoutMs for a visible dialog of this process owned by owner
// (a message box the dialog opened, say); NULL when none appears.
HWND WaitForOwnedDialog(HWND owner, int timeoutMs = 10000);

// The text of a window, and of a dialog's control.
std::string WindowTextOf(HWND window);
std::string DialogItemText(HWND dialog, int id);

// Posts a button's command (notification code 0) without waiting for it, for
// a button whose answer is itself modal, such as a refused OK's message box.
void PressDialogButton(HWND dialog, int id);

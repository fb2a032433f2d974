#pragma once
// Helpers for tests of a plug-in's own dialog: the template read back from the
// resources, the controls of a running dialog, the boxes it owns, and a
// picture of it. Use them from a MessageBoxWatch's inspect function, which runs
// on its own thread while the dialog is modal on the test's.

#include <windows.h>

#include <string>
#include <vector>

struct DialogItemTemplate {
    DWORD style = 0;
    short x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    std::string windowClass;  // "Button", "Edit", "Static", ... or the template's own name
    std::string text;
};

struct DialogTemplate {
    DWORD style = 0;
    short x = 0, y = 0, width = 0, height = 0;
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<DialogItemTemplate> items;  // in template order
};

// Reads the dialog resource name of module (the plain DLGTEMPLATE form).
bool ReadDialogTemplate(HMODULE module, const char* name, DialogTemplate& dialog);

// Waits up to timeoutMs for a visible dialog of this process owned by owner.
HWND WaitForOwnedDialog(HWND owner, int timeoutMs = 10000);

std::string WindowTextOf(HWND window);
std::string DialogItemText(HWND dialog, int id);
// Presses a button the way a click does: WM_COMMAND with notification code 0.
void PressDialogButton(HWND dialog, int id);

// Saves what the window shows on screen as a PNG.
bool SaveWindowPicture(HWND window, const std::string& path);

#pragma once
// Reads a dialog template from a module's resources, in the classic and in the
// extended form, so that a test can hold a plug-in's dialog resource against
// the layout it must have. Shared by the tests of every plug-in with a dialog.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct DialogItemTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    int id = 0;                          // a 16-bit id of -1 reads as -1
    std::string className;               // "Button", "Edit", "Static", ... for the predefined classes
    std::string text;                    // "#n" for a resource ordinal
};

struct DialogTemplate {
    bool found = false;
    bool extended = false;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string menu, windowClass, caption;
    int pointSize = 0;  // 0 without DS_SETFONT
    std::string font;
    std::vector<DialogItemTemplate> items;  // in template order
};

// The dialog resource called name in module; found is false when there is none.
DialogTemplate ReadDialogTemplate(HMODULE module, const char* name);

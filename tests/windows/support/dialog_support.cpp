/*
 * Decodes a dialog template from a module's resources and works with the live dialogs of a test.
 * TemplateReader walks the packed bytes with one moving offset, so fields must be read in their
 * stored order, even those whose values are dropped. A read past the end sets a lasting failure
 * flag and yields 0, which lets ReadDialogTemplate check once at the end. The remaining functions
 * find a dialog by its owner, read its texts, press its buttons and save its picture.
 */
#include "dialog_support.h"

#include <cstring>

#include "picture.h"

namespace {

// A dialog template is read word by word; every read stays inside it.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, DWORD size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    WORD Word() {
        if (at_ + 2 > size_) return Fail();
        WORD v;
        std::memcpy(&v, data_ + at_, 2);
        at_ += 2;
        return v;
    }
    DWORD Dword() {
        // The low word is stored first. It is read in its own statement because the order of two
        // calls within one expression is not fixed.
        const DWORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    short Short() { return static_cast<short>(Word()); }
    std::string Text() {  // a NUL-terminated UTF-16 text, kept in ASCII
        std::string text;
        // Past the end Word() returns 0, so an unterminated text also ends the loop. Each unit
        // from 0x80 up becomes one '?'.
        for (WORD c = Word(); ok_ && c != 0; c = Word()) text += static_cast<char>(c < 0x80 ? c : '?');
        return text;
    }
    // A name or an ordinal: 0 none, 0xFFFF an ordinal, else a text.
    std::string NameOrOrdinal(int& ordinal) {
        ordinal = -1;
        if (at_ + 2 > size_) return Fail(), std::string();
        WORD first;
        // Only peeks at the word without moving at_, because for a text it is the first character
        // and Text() must read it again.
        std::memcpy(&first, data_ + at_, 2);
        if (first == 0xFFFF) {
            Word();
            ordinal = Word();
            return std::string();
        }
        return Text();
    }
    // Rounds up to a multiple of 4 from the template's start: 13 becomes 16, while 12 stays 12.
    void AlignToDword() { at_ = (at_ + 3) & ~static_cast<DWORD>(3); }
    void Skip(DWORD bytes) { at_ += bytes; }

private:
    WORD Fail() {
        ok_ = false;
        return 0;
    }
    const BYTE* data_;
    DWORD size_;
    DWORD at_ = 0;
    bool ok_ = true;
};

std::string ClassOfAtom(int atom) {
    switch (atom) {
        case 0x80: return "Button";
        case 0x81: return "Edit";
        case 0x82: return "Static";
        case 0x83: return "ListBox";
        case 0x84: return "ScrollBar";
        case 0x85: return "ComboBox";
        default: return "#" + std::to_string(atom);
    }
}

struct OwnedSearch {
    HWND owner;
    HWND found = nullptr;
};

// Returning TRUE continues the enumeration and FALSE ends it at the first match. "#32770" is the
// system's dialog class, which message boxes use too.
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

// Returns false when the resource is missing or a read ran past its end; in the second case dialog
// already holds what was read so far. The order is that of the plain DLGTEMPLATE, with the style
// first.
bool ReadDialogTemplate(HMODULE module, const char* name, DialogTemplate& dialog) {
    HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (resource == nullptr) return false;
    const DWORD size = SizeofResource(module, resource);
    // Resource memory belongs to the module and stays valid while it is loaded, so nothing is
    // released here.
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    if (data == nullptr) return false;
    TemplateReader reader(data, size);
    dialog = DialogTemplate();
    dialog.style = reader.Dword();
    reader.Dword();  // extended style
    const WORD items = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.width = reader.Short();
    dialog.height = reader.Short();
    int ordinal;
    reader.NameOrOrdinal(ordinal);  // menu
    reader.NameOrOrdinal(ordinal);  // window class
    dialog.caption = reader.Text();
    // The point size and font are stored only with DS_SETFONT; reading them without it would
    // consume the first item's bytes.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.Word();
        dialog.font = reader.Text();
    }
    for (WORD i = 0; i < items && reader.ok(); ++i) {
        // Each item starts on a DWORD boundary, while the texts before it may end on any word.
        reader.AlignToDword();
        DialogItemTemplate item;
        item.style = reader.Dword();
        reader.Dword();  // extended style
        item.x = reader.Short();
        item.y = reader.Short();
        item.width = reader.Short();
        item.height = reader.Short();
        item.id = static_cast<short>(reader.Word());
        int atom;
        item.windowClass = reader.NameOrOrdinal(atom);
        if (atom >= 0) {
            item.windowClass = ClassOfAtom(atom);
        } else {
            // Class names are matched without regard to case; give the usual spelling.
            for (int known = 0x80; known <= 0x85; ++known)
                if (_stricmp(item.windowClass.c_str(), ClassOfAtom(known).c_str()) == 0)
                    item.windowClass = ClassOfAtom(known);
        }
        int textOrdinal;
        // A control's text may be an ordinal, as for an icon; item.text is then left empty.
        item.text = reader.NameOrOrdinal(textOrdinal);
        reader.Skip(reader.Word());  // creation data
        dialog.items.push_back(item);
    }
    return reader.ok();
}

// The owner must match exactly, so a box opened by the dialog is found by passing the dialog, not
// the host window.
HWND WaitForOwnedDialog(HWND owner, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        OwnedSearch search{owner};
        EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            Sleep(50);  // let it finish drawing
            return search.found;
        }
        Sleep(20);
    }
    return nullptr;
}

std::string WindowTextOf(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The zeroed buffer makes a missing control read as an empty text; longer texts are cut at 1023
// characters.
std::string DialogItemText(HWND dialog, int id) {
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void PressDialogButton(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Copies the window's rectangle from the screen, so whatever covers the window ends up in the
// picture.
bool SaveWindowPicture(HWND window, const std::string& path) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);

    // Zeroing leaves biCompression at BI_RGB, which means plain 32-bit pixels without colour
    // masks.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom row first, as frames are kept
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    Frame frame;
    frame.columns = width;
    frame.rows = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height);
    const int rows = GetDIBits(memory, bitmap, 0, height, frame.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Checked after the GDI objects are released, so a failed read frees them as well.
    if (rows != height) return false;
    for (Pixel32& p : frame.pixels) p |= 0xFF000000u;  // opaque
    std::string error;
    return SaveFramePng(path, frame, error);
}

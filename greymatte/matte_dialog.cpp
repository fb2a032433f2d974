#include "matte_dialog.h"

#include <commdlg.h>

#include <cstring>

#include "control_image_loading.h"
#include "kvfile_api.h"
#include "plugin.h"

namespace {

constexpr char kNoImagesText[] = "This file has no images.";
constexpr char kNoImagesCaption[] = "Black to White Transition";
constexpr char kBrowseTitle[] = "Select a Transition Image";
constexpr std::size_t kDialogPathBytes = 300;
constexpr std::size_t kBrowseBufferBytes = 256;
constexpr DWORD kBrowseFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 0x804

// The working copy: the dialog procedure has no parameter of its own, and one
// dialog runs at a time.
int dialogFeathered = 0;
int dialogDirection = 0;
// The field's text, with room for the name tag written before each open.
char dialogPath[kDialogPathBytes + kNameTagBytes] = {};

void ReadFileNameField(HWND dialog) {
    GetDlgItemTextA(dialog, kFileNameField, dialogPath, static_cast<int>(kMaxControlPathCharacters + 1));
}

void InitialiseDialog(HWND dialog) {
    CheckDlgButton(dialog, kFeatheredBox, dialogFeathered != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, kBlackToWhiteButton, kWhiteToBlackButton,
                     dialogDirection != 0 ? kWhiteToBlackButton : kBlackToWhiteButton);
    SetDlgItemTextA(dialog, kFileNameField, dialogPath);
}

void ConfirmDialog(HWND dialog) {
    ReadFileNameField(dialog);
    if (FileHasImages(dialogPath) == 0) {
        MessageBoxA(dialog, kNoImagesText, kNoImagesCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    dialogFeathered = IsDlgButtonChecked(dialog, kFeatheredBox) == BST_CHECKED ? 1 : 0;
    dialogDirection = IsDlgButtonChecked(dialog, kWhiteToBlackButton) == BST_CHECKED ? 1 : 0;
    EndDialog(dialog, 1);
}

void Browse(HWND dialog) {
    ReadFileNameField(dialog);
    char filter[kMediaFilterBytes] = {};
    FILE_MakeFilesFilter(1, filter);
    // A field text too long for the browser's buffers starts it empty rather
    // than on a cut, different path.
    char file[kBrowseBufferBytes] = {};
    char title[kBrowseBufferBytes] = {};
    char directory[kBrowseBufferBytes] = {};
    const std::size_t length = std::strlen(dialogPath);
    if (length < kBrowseBufferBytes) {
        std::memcpy(file, dialogPath, length + 1);
        std::memcpy(directory, dialogPath, length + 1);
    }

    OPENFILENAMEA browse;
    std::memset(&browse, 0, sizeof browse);
    browse.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the 76-byte form
    browse.hwndOwner = dialog;
    browse.lpstrFilter = filter;
    browse.nFilterIndex = 1;
    browse.lpstrFile = file;
    browse.nMaxFile = kBrowseBufferBytes;
    browse.lpstrFileTitle = title;
    browse.nMaxFileTitle = kBrowseBufferBytes;
    browse.lpstrInitialDir = directory;
    browse.lpstrTitle = kBrowseTitle;
    browse.Flags = kBrowseFlags;
    if (!GetOpenFileNameA(&browse)) return;
    file[kBrowseBufferBytes - 1] = '\0';
    std::memcpy(dialogPath, file, std::strlen(file) + 1);
    SetDlgItemTextA(dialog, kFileNameField, dialogPath);
}

}  // namespace

INT_PTR CALLBACK MatteSetupDialogProc(HWND dialog, UINT message, WPARAM command, LPARAM /*extra*/) {
    if (message == WM_INITDIALOG) {
        InitialiseDialog(dialog);
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    // The whole parameter: notification code 0 and the control id.
    switch (command) {
        case IDOK: ConfirmDialog(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kBrowseButton: Browse(dialog); return TRUE;
        default: return FALSE;
    }
}

INT_PTR MatteSetupDialog(MatteSettings& settings, const TransitionCallView& record) {
    dialogFeathered = settings.feathered;
    dialogDirection = settings.matteDirection;
    // A damaged path (no NUL in its field, or too long for the field) starts
    // the dialog with an empty field.
    CopyStoredPath(settings, dialogPath, kDialogPathBytes);

    const INT_PTR result = DialogBoxParamA(PluginModule(), "SetParams", static_cast<HWND>(record.ownerWindow),
                                           MatteSetupDialogProc, 0);
    if (result == 1) {
        settings.feathered = static_cast<std::int8_t>(dialogFeathered & 0xFF);
        settings.matteDirection = static_cast<std::int8_t>(dialogDirection & 0xFF);
        std::memset(settings.controlImagePath, 0, sizeof settings.controlImagePath);
        std::memcpy(settings.controlImagePath, dialogPath, std::strlen(dialogPath) + 1);
    }
    return result;
}

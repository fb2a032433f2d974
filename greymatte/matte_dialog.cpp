#include "matte_dialog.h"

#include <commdlg.h>

#include <cstring>

#include "control_image_loading.h"
#include "greymatte_resource.h"
#include "kvfile_api.h"
#include "plugin.h"

namespace {

constexpr char kNoImagesText[] = "This file has no images.";
constexpr char kNoImagesCaption[] = "Black to White Transition";
constexpr char kBrowseTitle[] = "Select a Transition Image";
constexpr std::size_t kDialogPathBytes = 300;
constexpr std::size_t kBrowseBufferBytes = 256;
constexpr DWORD kBrowseFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 0x804

// The working copy of the settings while the dialog is open: filled when it
// opens, handed to the procedure with WM_INITDIALOG, written back only on OK.
struct MatteDialogCopy {
    int feathered = 0;
    int direction = 0;
    // The field's text, with room for the name tag written before each open.
    char path[kDialogPathBytes + kNameTagBytes] = {};
};

MatteDialogCopy* CopyOf(HWND dialog) {
    return reinterpret_cast<MatteDialogCopy*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void ReadFileNameField(HWND dialog, MatteDialogCopy& copy) {
    GetDlgItemTextA(dialog, IDC_FILE_NAME, copy.path, static_cast<int>(kMaxControlPathCharacters + 1));
}

void InitialiseDialog(HWND dialog, const MatteDialogCopy& copy) {
    CheckDlgButton(dialog, IDC_FEATHERED, copy.feathered != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, IDC_BLACK_TO_WHITE, IDC_WHITE_TO_BLACK,
                     copy.direction != 0 ? IDC_WHITE_TO_BLACK : IDC_BLACK_TO_WHITE);
    SetDlgItemTextA(dialog, IDC_FILE_NAME, copy.path);
}

void ConfirmDialog(HWND dialog, MatteDialogCopy& copy) {
    ReadFileNameField(dialog, copy);
    if (FileHasImages(copy.path) == 0) {
        MessageBoxA(dialog, kNoImagesText, kNoImagesCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    copy.feathered = IsDlgButtonChecked(dialog, IDC_FEATHERED) == BST_CHECKED ? 1 : 0;
    copy.direction = IsDlgButtonChecked(dialog, IDC_WHITE_TO_BLACK) == BST_CHECKED ? 1 : 0;
    EndDialog(dialog, 1);
}

void Browse(HWND dialog, MatteDialogCopy& copy) {
    ReadFileNameField(dialog, copy);
    char filter[kMediaFilterBytes] = {};
    FILE_MakeFilesFilter(1, filter);
    // A field text too long for the browser's buffers starts it empty rather
    // than on a cut, different path.
    char file[kBrowseBufferBytes] = {};
    char title[kBrowseBufferBytes] = {};
    char directory[kBrowseBufferBytes] = {};
    const std::size_t length = std::strlen(copy.path);
    if (length < kBrowseBufferBytes) {
        std::memcpy(file, copy.path, length + 1);
        std::memcpy(directory, copy.path, length + 1);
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
    std::memcpy(copy.path, file, std::strlen(file) + 1);
    SetDlgItemTextA(dialog, IDC_FILE_NAME, copy.path);
}

}  // namespace

INT_PTR CALLBACK MatteSetupDialogProc(HWND dialog, UINT message, WPARAM command, LPARAM extra) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, extra);
        InitialiseDialog(dialog, *CopyOf(dialog));
        return FALSE;
    }
    // Messages before WM_INITDIALOG find no copy yet.
    MatteDialogCopy* copy = CopyOf(dialog);
    if (message != WM_COMMAND || copy == nullptr) return FALSE;
    // The whole parameter: notification code 0 and the control id.
    switch (command) {
        case IDOK: ConfirmDialog(dialog, *copy); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_BROWSE: Browse(dialog, *copy); return TRUE;
        default: return FALSE;
    }
}

INT_PTR MatteSetupDialog(MatteSettings& settings, const TransitionCallView& record) {
    MatteDialogCopy copy;
    copy.feathered = settings.feathered;
    copy.direction = settings.matteDirection;
    // A damaged path (no NUL in its field, or too long for the field) starts
    // the dialog with an empty field.
    CopyStoredPath(settings, copy.path, kDialogPathBytes);

    const INT_PTR result = DialogBoxParamA(PluginModule(), "SetParams", static_cast<HWND>(record.ownerWindow),
                                           MatteSetupDialogProc, reinterpret_cast<LPARAM>(&copy));
    if (result == 1) {
        settings.feathered = static_cast<std::int8_t>(copy.feathered & 0xFF);
        settings.matteDirection = static_cast<std::int8_t>(copy.direction & 0xFF);
        std::memset(settings.controlImagePath, 0, sizeof settings.controlImagePath);
        std::memcpy(settings.controlImagePath, copy.path, std::strlen(copy.path) + 1);
    }
    return result;
}

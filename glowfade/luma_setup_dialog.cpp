#include "luma_setup_dialog.h"

#include "glowfade_resource.h"
#include "luma_fade_settings.h"
#include "plugin.h"

namespace {

constexpr char kDialogName[] = "SETPARAMS";

// The working values while the dialog is open: filled from the block when it
// opens, handed to the procedure with WM_INITDIALOG, written back only on OK.
struct LumaDialogCopy {
    std::int32_t source = 0;
    std::int32_t direction = 0;
};

LumaDialogCopy* CopyOf(HWND dialog) {
    return reinterpret_cast<LumaDialogCopy*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

}  // namespace

std::int32_t LumaSetupDialog(void* block, std::size_t bytes, const TransitionCallView& record) {
    const LumaFadeSettings stored = ReadLumaFadeSettings(block, bytes);
    LumaDialogCopy copy;
    copy.source = stored.lumaSource;
    copy.direction = stored.fadeDirection;
    const INT_PTR result = DialogBoxParamA(PluginModule(), kDialogName, static_cast<HWND>(record.ownerWindow),
                                           LumaSetupDialogProc, reinterpret_cast<LPARAM>(&copy));
    if (result == 1) {
        const LumaFadeSettings chosen = {static_cast<std::int8_t>(copy.source),
                                         static_cast<std::int8_t>(copy.direction), {0, 0}};
        WriteLumaFadeSettings(chosen, block, bytes);
    }
    return static_cast<std::int32_t>(result);
}

INT_PTR CALLBACK LumaSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const LumaDialogCopy& copy = *CopyOf(dialog);
        CheckRadioButton(dialog, IDC_USE_IN_LUMA, IDC_USE_OUT_LUMA, copy.source != 0 ? IDC_USE_IN_LUMA : IDC_USE_OUT_LUMA);
        CheckRadioButton(dialog, IDC_BLACK_TO_WHITE, IDC_WHITE_TO_BLACK,
                         copy.direction != 0 ? IDC_WHITE_TO_BLACK : IDC_BLACK_TO_WHITE);
        return FALSE;  // no default focus asked for
    }
    // Messages before WM_INITDIALOG find no copy yet.
    LumaDialogCopy* copy = CopyOf(dialog);
    if (message != WM_COMMAND || copy == nullptr) return FALSE;
    // Only the whole parameter counts: a click (notification 0) on OK or
    // Cancel, the Enter and Escape keys and the close box.
    if (wParam == IDOK) {
        copy->source = IsDlgButtonChecked(dialog, IDC_USE_IN_LUMA) == BST_CHECKED ? 1 : 0;
        copy->direction = IsDlgButtonChecked(dialog, IDC_WHITE_TO_BLACK) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

#include "luma_setup_dialog.h"

#include "glowfade_resource.h"
#include "luma_fade_settings.h"
#include "plugin.h"

namespace {

constexpr char kDialogName[] = "SETPARAMS";

// The working values of the open dialog, process-wide: the host runs one call,
// and so one dialog, at a time.
std::int32_t dialogSource = 0;
std::int32_t dialogDirection = 0;

}  // namespace

std::int32_t LumaSetupDialog(void* block, std::size_t bytes, const TransitionCallView& record) {
    const LumaFadeSettings stored = ReadLumaFadeSettings(block, bytes);
    dialogSource = stored.lumaSource;
    dialogDirection = stored.fadeDirection;
    const INT_PTR result = DialogBoxParamA(PluginModule(), kDialogName, static_cast<HWND>(record.ownerWindow),
                                           LumaSetupDialogProc, 0);
    if (result == 1) {
        const LumaFadeSettings chosen = {static_cast<std::int8_t>(dialogSource),
                                         static_cast<std::int8_t>(dialogDirection), {0, 0}};
        WriteLumaFadeSettings(chosen, block, bytes);
    }
    return static_cast<std::int32_t>(result);
}

INT_PTR CALLBACK LumaSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) {
        CheckRadioButton(dialog, IDC_USE_IN_LUMA, IDC_USE_OUT_LUMA,
                         dialogSource != 0 ? IDC_USE_IN_LUMA : IDC_USE_OUT_LUMA);
        CheckRadioButton(dialog, IDC_BLACK_TO_WHITE, IDC_WHITE_TO_BLACK,
                         dialogDirection != 0 ? IDC_WHITE_TO_BLACK : IDC_BLACK_TO_WHITE);
        return FALSE;  // no default focus asked for
    }
    if (message != WM_COMMAND) return FALSE;
    // Only the whole parameter counts: a click (notification 0) on OK or
    // Cancel, the Enter and Escape keys and the close box.
    if (wParam == IDOK) {
        dialogSource = IsDlgButtonChecked(dialog, IDC_USE_IN_LUMA) == BST_CHECKED ? 1 : 0;
        dialogDirection = IsDlgButtonChecked(dialog, IDC_WHITE_TO_BLACK) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

#pragma once
// The matte's setup dialog "SETPARAMS": direction, feathered edge and the
// control-image file, with a file browser and a check that the file holds images.

#include <windows.h>

#include "matte_settings.h"
#include "transition_record.h"

// Control ids of the dialog template.
constexpr int kBlackToWhiteButton = 1002;
constexpr int kWhiteToBlackButton = 1003;
constexpr int kFeatheredBox = 1004;
constexpr int kBrowseButton = 1005;
constexpr int kFileNameField = 1006;

// Runs the dialog modally on the locked settings, owned by the record's
// ownerWindow; writes the working copy back only when it ends with OK.
// Returns the dialog's end value (1 OK, 0 Cancel, -1 when it cannot open).
INT_PTR MatteSetupDialog(MatteSettings& settings, const TransitionCallView& record);

INT_PTR CALLBACK MatteSetupDialogProc(HWND dialog, UINT message, WPARAM command, LPARAM extra);

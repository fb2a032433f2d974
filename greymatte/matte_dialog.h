#pragma once
// The matte's setup dialog "SETPARAMS": direction, feathered edge and the
// control-image file, with a file browser and a check that the file holds images.

#include <windows.h>

#include "matte_settings.h"
#include "transition_record.h"

// Runs the dialog modally on the locked settings, owned by the record's
// ownerWindow; writes the working copy back only when it ends with OK.
// Returns the dialog's end value (1 OK, 0 Cancel, -1 when it cannot open).
INT_PTR MatteSetupDialog(MatteSettings& settings, const TransitionCallView& record);

// The dialog procedure. WM_INITDIALOG's extra parameter is the working copy of
// the open dialog, which the procedure keeps in the dialog's DWLP_USER slot.
INT_PTR CALLBACK MatteSetupDialogProc(HWND dialog, UINT message, WPARAM command, LPARAM extra);

#pragma once
// The setup dialog "SETPARAMS": two pairs of radio buttons for the source of
// the brightness and the direction of the fade.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "transition_record.h"

// Runs the dialog modally, owned by the record's ownerWindow, on the locked
// settings block of the given size. The working values are filled from the
// block and written back into it only when the user confirms. Returns the
// dialog's end value: 1 for OK, 0 for Cancel, -1 when it could not be created.
std::int32_t LumaSetupDialog(void* block, std::size_t bytes, const TransitionCallView& record);

// The dialog procedure. WM_INITDIALOG's lParam is LumaSetupDialog's working
// copy, which the procedure keeps in the dialog's DWLP_USER slot.
INT_PTR CALLBACK LumaSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

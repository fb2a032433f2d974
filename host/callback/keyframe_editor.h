#pragma once
// The stand-in key-frame editor inside our callback library.

#include "host_callbacks.h"

// The editor that "SetParamsDialog" names by default.
std::int32_t HOST_CALL EditorSetParamsDialog(std::int32_t paramCount, const std::int32_t* minimums,
                                             const std::int32_t* maximums, const std::int32_t* startValues,
                                             const std::int32_t* endValues, const char* const* paramNames,
                                             const std::int32_t* flagWords, const char* creditLine,
                                             const char* editorTitle, void** settingsSlot);

// Drops every key list handed over with HostSetEditorKeys.
void ForgetEditorKeys();

#pragma once
// The key-frame editor that the preview host offers the plug-ins as
// "SetParamsDialog": instead of a window it takes its keys from the command
// line. Named parameters get the keys given for them; every other parameter
// runs from its start value at time 0 to its end value at time 1000, which is
// where an editor starts before the user moves anything.

#include <string>
#include <vector>

#include "host_callbacks.h"
#include "key_list.h"

struct KeyframeEditorRequest {
    std::vector<KeyList> keys;
    // Filled by the editor: whether the plug-in opened it, and what went wrong.
    bool opened = false;
    std::string error;
    std::vector<std::string> parameterNames;
};

// The editor answers from request until the next call (NULL: no request).
void UseKeyframeEditorRequest(KeyframeEditorRequest* request);

// The function to register as "SetParamsDialog".
std::int32_t HOST_CALL KeyframeEditor(std::int32_t paramCount, const std::int32_t* minimums,
                                      const std::int32_t* maximums, const std::int32_t* startValues,
                                      const std::int32_t* endValues, const char* const* paramNames,
                                      const std::int32_t* flagWords, const char* creditLine,
                                      const char* editorTitle, void** settingsSlot);

#pragma once
// The preview host's front to our callback library's key-frame editor. It sits
// under "SetParamsDialog" while a setup runs, checks the command line's key
// lists against the parameter table the plug-in hands over (names matched
// without regard to case, spaces or commas; values within the parameter's
// range, whole numbers for integer parameters), passes them on to the
// library's editor under the plug-in's own parameter names, and lets that
// editor write the block. A parameter without a key list runs from its start
// to its end value.

#include <string>
#include <vector>

#include "host_callbacks.h"
#include "key_list.h"
#include "plugin_host.h"

// One row of the parameter table a plug-in hands the editor.
struct EditorParameter {
    std::string name;
    std::int32_t minimum, maximum, startValue, endValue;
    bool floatValues;
};

struct KeyframeEditorRequest {
    std::vector<KeyList> keys;
    // Filled during the setup: whether the plug-in opened the editor, its
    // parameter table, and what went wrong.
    bool opened = false;
    std::vector<EditorParameter> table;
    std::string error;
};

// Puts the front under "SetParamsDialog" for one setup, and takes it away again.
class KeyframeEditorFront {
public:
    KeyframeEditorFront(const CallbackLibrary& callbacks, KeyframeEditorRequest& request);
    ~KeyframeEditorFront();
    KeyframeEditorFront(const KeyframeEditorFront&) = delete;
    KeyframeEditorFront& operator=(const KeyframeEditorFront&) = delete;

    // false when the library has no editor to pass the keys on to.
    bool ok() const;
};

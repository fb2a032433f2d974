#pragma once
// Our stand-in for the host's "callback.dll". The plug-in side asks it for
// callbacks by name through GetCallBackProcAddress; the program that drives the
// plug-in (the preview host, a test) decides what those callbacks do through
// the exports below, which only our stand-in has.
//
// By default the library offers one callback, "SetParamsDialog": a key-frame
// editor that shows nothing and writes the block at once (see below). Nothing
// else is offered until the driving program registers it.
//
// The editor, called by a plug-in's setup with its tables: it builds a movable
// block (GMEM_MOVEABLE) in the key-frame block layout with paramCount
// parameters, stores its handle through settingsSlot and frees the block the
// slot held before. Each parameter gets the keys (0, start value) and (1000,
// end value), unless the driving program handed it a key list for that
// parameter's name. Values are written as 32-bit floats where the parameter's
// flag word has kFloatValueFlag and as int32 otherwise (truncated toward zero and
// held to the int32 range). Key lists are written as given, unchecked, so that
// a driver can also make damaged blocks. It returns 1 when it stored a block
// and 0, changing nothing, for a NULL settingsSlot or table, a negative
// paramCount, or no memory.

#include <cstdint>

#include "host_callbacks.h"

// HostSetCallback(name, function): registers function under name, replacing
// what was there (also the default editor); NULL makes the callback absent.
using HostSetCallbackFn = void (*)(const char* name, void* function);
constexpr const char* kHostSetCallbackName = "HostSetCallback";

// HostRestoreDefaults(): back to the state at load: the default editor under
// "SetParamsDialog", nothing else registered, no key lists.
using HostRestoreDefaultsFn = void (*)();
constexpr const char* kHostRestoreDefaultsName = "HostRestoreDefaults";

// HostSetEditorKeys(paramName, keyCount, keyTimes, keyValues): from now on the
// editor writes these keyCount keys (times in thousandths of the transition,
// values converted to the parameter's form) for every parameter named
// paramName, in every block it writes. A keyCount of 0 or less, or NULL
// arrays, drop the list: the parameter gets its default keys again.
using HostSetEditorKeysFn = void (*)(const char* paramName, std::int32_t keyCount, const std::int32_t* keyTimes,
                                     const double* keyValues);
constexpr const char* kHostSetEditorKeysName = "HostSetEditorKeys";

// One key a driving program hands the editor for a parameter.
struct EditorKey {
    std::int32_t time;  // thousandths of the transition
    double value;       // written as a float or an int32, as the parameter's flag word has it
};

/*
 * Puts a checking step in front of the callback library's keyframe editor, so that key lists from
 * the command line are tested against the parameters the plug-in really has. The constructor swaps
 * the callback and records its context in a file-wide variable; the plug-in's setup call then
 * lands in the check, which passes the keys on and calls the library's editor. The destructor
 * undoes the swap. Since the context is shared, one front may exist at a time, and the library and
 * request must outlive it.
 */
#include "keyframe_editor.h"

#include <cmath>
#include <cstdio>

namespace {

// The front runs inside the plug-in's setup call, which gives it no context.
struct ActiveFront {
    const CallbackLibrary* callbacks = nullptr;
    KeyframeEditorRequest* request = nullptr;
    SetParamsDialogFn editor = nullptr;
} active;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The error for the first key that the parameter cannot hold, or "".
std::string CheckKeys(const KeyList& list, const char* name, std::int32_t minimum, std::int32_t maximum,
                      bool floatValues) {
    // Both ends of the range are allowed: with 0 to 100, a key of 100 passes and 100.5 is refused.
    // For a whole-number parameter 2.5 then fails because its floor is 2.
    for (const EditorKey& key : list.keys) {
        if (key.value < minimum || key.value > maximum)
            return "--key " + Quoted(list.name) + ": value " + Number(key.value) + " is outside " + Quoted(name) +
                   "'s range " + std::to_string(minimum) + " to " + std::to_string(maximum);
        if (!floatValues && key.value != std::floor(key.value))
            return "--key " + Quoted(list.name) + ": " + Quoted(name) + " takes whole numbers, not " + Number(key.value);
    }
    return "";
}

// Stands in for the library's editor with the same signature. A refusal returns 0 with
// request.error set and never reaches the real editor; otherwise the real editor's result is
// returned.
std::int32_t HOST_CALL CheckedEditor(std::int32_t paramCount, const std::int32_t* minimums, const std::int32_t* maximums,
                                     const std::int32_t* startValues, const std::int32_t* endValues,
                                     const char* const* paramNames, const std::int32_t* flagWords,
                                     const char* creditLine, const char* editorTitle, void** settingsSlot) {
    KeyframeEditorRequest& request = *active.request;
    // Set before any check, so a refused call still counts as opened.
    request.opened = true;
    // Null tables are accepted when the count is 0. Start and end values are optional and recorded
    // as 0 when absent.
    if (paramCount < 0 || (paramCount > 0 && (!minimums || !maximums || !paramNames || !flagWords))) {
        request.error = "the plug-in handed the editor a parameter table it cannot read";
        return 0;
    }
    std::vector<bool> matched(request.keys.size(), false);
    for (std::int32_t p = 0; p < paramCount; ++p) {
        const char* name = paramNames[p] ? paramNames[p] : "";
        request.table.push_back({name, minimums[p], maximums[p], startValues ? startValues[p] : 0,
                                 endValues ? endValues[p] : 0, (flagWords[p] & kFloatValueFlag) != 0});
        int given = 0;
        for (std::size_t k = 0; k < request.keys.size(); ++k) {
            // Names are compared in normalised form, so two spellings that normalise alike count
            // as the same parameter and trigger the duplicate error below.
            if (NormalisedParameterName(request.keys[k].name) != NormalisedParameterName(name)) continue;
            // Two key lists for one parameter: neither may silently win.
            if (++given > 1) {
                request.error = "--key " + Quoted(request.keys[k].name) + ": " + Quoted(name) +
                                " already has its keys from an earlier --key; give one list per parameter";
                return 0;
            }
            request.error = CheckKeys(request.keys[k], name, minimums[p], maximums[p], request.table.back().floatValues);
            if (!request.error.empty()) return 0;
            matched[k] = true;
            // Keys reach the library before the remaining parameters are checked; if a later check
            // fails, the destructor's RestoreDefaults drops them.
            active.callbacks->SetEditorKeys(name, request.keys[k].keys);
        }
    }
    // Runs after the loop because a key list is known to be unmatched, and the table of names for
    // the message complete, once every parameter has been seen.
    for (std::size_t k = 0; k < matched.size(); ++k) {
        if (matched[k]) continue;
        std::string known;
        for (const EditorParameter& parameter : request.table)
            known += (known.empty() ? "" : ", ") + Quoted(parameter.name);
        request.error = "--key " + Quoted(request.keys[k].name) + ": the plug-in has no such parameter (it has " +
                        known + ")";
        return 0;
    }
    return active.editor(paramCount, minimums, maximums, startValues, endValues, paramNames, flagWords, creditLine,
                         editorTitle, settingsSlot);
}

}  // namespace

KeyframeEditorFront::KeyframeEditorFront(const CallbackLibrary& callbacks, KeyframeEditorRequest& request) {
    callbacks.RestoreDefaults();
    // Find must come before Set: afterwards it would give CheckedEditor itself, which would then
    // call itself without end.
    active = {&callbacks, &request, reinterpret_cast<SetParamsDialogFn>(callbacks.Find(kSetParamsDialogName))};
    if (active.editor != nullptr) callbacks.Set(kSetParamsDialogName, CallbackAddress(&CheckedEditor));
}

KeyframeEditorFront::~KeyframeEditorFront() {
    // Drops the key lists and puts the library's own editor back.
    if (active.callbacks != nullptr) active.callbacks->RestoreDefaults();
    active = {};
}

// False when the library has no editor under that name; the constructor then replaced nothing.
bool KeyframeEditorFront::ok() const { return active.editor != nullptr; }

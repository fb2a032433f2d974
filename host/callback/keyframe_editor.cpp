// The stand-in key-frame editor: no window, it writes the block the tables and
// the driving program's key lists describe.

#include "keyframe_editor.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host_callback_api.h"
#include "keyframe_block.h"
#include "movable_block.h"

namespace {

// The lists by exact parameter name, shared by the editor and the exports below and built on first
// use. Values stay doubles here, because the form is known only when a parameter is written.
std::map<std::string, std::vector<EditorKey>>& KeyLists() {
    static std::map<std::string, std::vector<EditorKey>> lists;
    return lists;
}

// The limits are tested before the cast, since casting NaN or a double outside int32 is undefined.
// So 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
std::int32_t ToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// Beyond float's range the nearest end stands in, as ToInt32 saturates.
float ToFloat(double value) {
    const double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

WrittenKey KeyInForm(const EditorKey& key, bool floatValues) {
    return floatValues ? FloatKey(key.time, ToFloat(key.value)) : IntegerKey(key.time, ToInt32(key.value));
}

// One parameter's keys in its written form. Start 10 and end 50 with no list give (0, 10) and
// (1000, 50).
WrittenParameter KeysOf(std::int32_t i, const std::int32_t* startValues, const std::int32_t* endValues,
                        const char* const* paramNames, const std::int32_t* flagWords) {
    std::vector<EditorKey> keys{{0, static_cast<double>(startValues[i])}, {1000, static_cast<double>(endValues[i])}};
    if (paramNames[i] != nullptr) {
        const auto given = KeyLists().find(paramNames[i]);
        // A list replaces both default keys rather than adding to them, and parameters of the same
        // name share it.
        if (given != KeyLists().end()) keys = given->second;
    }
    // The form is chosen per parameter: a listed 2.5 is written as a float here, or as the integer
    // 2.
    const bool floatValues = (flagWords[i] & kFloatValueFlag) != 0;
    WrittenParameter written;
    for (const EditorKey& key : keys) written.push_back(KeyInForm(key, floatValues));
    return written;
}

}  // namespace

std::int32_t HOST_CALL EditorSetParamsDialog(std::int32_t paramCount, const std::int32_t* /*minimums*/,
                                             const std::int32_t* /*maximums*/, const std::int32_t* startValues,
                                             const std::int32_t* endValues, const char* const* paramNames,
                                             const std::int32_t* flagWords, const char* /*creditLine*/,
                                             const char* /*editorTitle*/, void** settingsSlot) {
    if (settingsSlot == nullptr || paramCount < 0) return 0;
    // With no parameters the tables are never read, so they may be NULL; the block is then just
    // its header and a count of 0.
    if (paramCount > 0 && (startValues == nullptr || endValues == nullptr || paramNames == nullptr ||
                           flagWords == nullptr))
        return 0;

    std::vector<WrittenParameter> parameters;
    for (std::int32_t i = 0; i < paramCount; ++i)
        parameters.push_back(KeysOf(i, startValues, endValues, paramNames, flagWords));
    const std::vector<std::uint8_t> bytes = WriteKeyframeBlock(parameters);

    // The new block is complete before the slot is touched, so a failure leaves the old settings
    // in place. The slot must hold NULL or a global memory handle, since its old content is freed.
    HGLOBAL block = MovableCopy(bytes);
    if (block == nullptr) return 0;

    // The host owns the block it replaces.
    if (*settingsSlot != nullptr) GlobalFree(static_cast<HGLOBAL>(*settingsSlot));
    *settingsSlot = block;
    return 1;
}

void ForgetEditorKeys() { KeyLists().clear(); }

extern "C" void HostSetEditorKeys(const char* paramName, std::int32_t keyCount, const std::int32_t* keyTimes,
                                  const double* keyValues) {
    if (paramName == nullptr) return;
    if (keyCount <= 0 || keyTimes == nullptr || keyValues == nullptr) {
        KeyLists().erase(paramName);
        return;
    }
    std::vector<EditorKey>& keys = KeyLists()[paramName];
    // A second call for the same name replaces the earlier keys instead of extending them.
    keys.clear();
    for (std::int32_t k = 0; k < keyCount; ++k) keys.push_back({keyTimes[k], keyValues[k]});
}

#include "keyframe_editor.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "keyframe_writer.h"

namespace {

KeyframeEditorRequest* activeRequest = nullptr;

constexpr std::int32_t kFloatValuesFlag = 0x200;
constexpr std::int32_t kMaxParameters = 6;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

void UseKeyframeEditorRequest(KeyframeEditorRequest* request) { activeRequest = request; }

std::int32_t HOST_CALL KeyframeEditor(std::int32_t paramCount, const std::int32_t* minimums,
                                      const std::int32_t* maximums, const std::int32_t* startValues,
                                      const std::int32_t* endValues, const char* const* paramNames,
                                      const std::int32_t* flagWords, const char*, const char*,
                                      void** settingsSlot) {
    KeyframeEditorRequest* request = activeRequest;
    if (request == nullptr || settingsSlot == nullptr) return 0;
    request->opened = true;
    if (paramCount < 1 || paramCount > kMaxParameters) {
        request->error = "the plug-in asked the editor for " + std::to_string(paramCount) + " parameters";
        return 0;
    }
    std::vector<bool> used(request->keys.size(), false);
    std::vector<WrittenParameter> parameters;
    for (std::int32_t p = 0; p < paramCount; ++p) {
        const char* name = paramNames[p] ? paramNames[p] : "";
        request->parameterNames.push_back(name);
        const bool floats = (flagWords[p] & kFloatValuesFlag) != 0;
        std::vector<TypedKey> keys = {{0, static_cast<double>(startValues[p])},
                                      {1000, static_cast<double>(endValues[p])}};
        for (std::size_t k = 0; k < request->keys.size(); ++k)
            if (NormalisedParameterName(request->keys[k].name) == NormalisedParameterName(name)) {
                keys = request->keys[k].keys;
                used[k] = true;
            }
        WrittenParameter written;
        for (const TypedKey& key : keys) {
            if (key.value < minimums[p] || key.value > maximums[p]) {
                request->error = "--key " + Quoted(name) + ": value " + Number(key.value) + " is outside its range " +
                                 std::to_string(minimums[p]) + " to " + std::to_string(maximums[p]);
                return 0;
            }
            if (!floats && key.value != std::floor(key.value)) {
                request->error = "--key " + Quoted(name) + ": the values are whole numbers";
                return 0;
            }
            written.push_back(floats ? FloatKey(key.time, static_cast<float>(key.value))
                                     : IntegerKey(key.time, static_cast<std::int32_t>(key.value)));
        }
        parameters.push_back(written);
    }
    for (std::size_t k = 0; k < used.size(); ++k) {
        if (used[k]) continue;
        std::string known;
        for (const std::string& name : request->parameterNames) known += (known.empty() ? "" : ", ") + Quoted(name);
        request->error = "--key: the plug-in has no parameter " + Quoted(request->keys[k].name) +
                         " (it has " + known + ")";
        return 0;
    }
    const std::vector<std::uint8_t> block = WriteKeyframeBlock(parameters);
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, block.size());
    void* data = handle ? GlobalLock(handle) : nullptr;
    if (data == nullptr) {
        if (handle) GlobalFree(handle);
        request->error = "no memory for the key-frame block";
        return 0;
    }
    std::memcpy(data, block.data(), block.size());
    GlobalUnlock(handle);
    // The editor replaces the block it was given; the old one was the host's and stays with it.
    *settingsSlot = handle;
    return 1;
}

#pragma once
// A stand-in "SetParamsDialog" that records what a plug-in's setup hands the
// host's key-frame editor, so that a test can check every argument. It can
// also leave a block in the settings slot, as the editor does.

#include <cstdint>
#include <string>
#include <vector>

struct EditorCall {
    int calls = 0;
    std::int32_t paramCount = 0;
    // The tables have six slots, whatever the count.
    std::vector<std::int32_t> minimums, maximums, startValues, endValues, flagWords;
    std::vector<std::string> names;
    std::string creditLine, editorTitle;
    void** settingsSlot = nullptr;
};

// What the last calls recorded; reset it before the call under test.
extern EditorCall editorCall;
// When not NULL, the recording editor stores this handle through the slot.
extern void* editorLeavesBlock;

std::int32_t __stdcall RecordingSetParamsDialog(std::int32_t paramCount, const std::int32_t* minimums,
                                                const std::int32_t* maximums, const std::int32_t* startValues,
                                                const std::int32_t* endValues, const char* const* paramNames,
                                                const std::int32_t* flagWords, const char* creditLine,
                                                const char* editorTitle, void** settingsSlot);

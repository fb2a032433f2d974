/*
 * Copies the arguments of an editor call into a global record that a test examines afterwards.
 * Tables and strings are copied, so they outlast the caller's buffers, while the slot is kept as a
 * bare pointer.
 */
#include "recording_editor.h"

EditorCall editorCall;
void* editorLeavesBlock = nullptr;

std::int32_t __stdcall RecordingSetParamsDialog(std::int32_t paramCount, const std::int32_t* minimums,
                                                const std::int32_t* maximums, const std::int32_t* startValues,
                                                const std::int32_t* endValues, const char* const* paramNames,
                                                const std::int32_t* flagWords, const char* creditLine,
                                                const char* editorTitle, void** settingsSlot) {
    EditorCall& c = editorCall;
    ++c.calls;
    c.paramCount = paramCount;
    // Six entries are read whatever paramCount says, so each table needs six, and each name must
    // be a valid string.
    c.minimums.assign(minimums, minimums + 6);
    c.maximums.assign(maximums, maximums + 6);
    c.startValues.assign(startValues, startValues + 6);
    c.endValues.assign(endValues, endValues + 6);
    c.flagWords.assign(flagWords, flagWords + 6);
    c.names.assign(paramNames, paramNames + 6);
    c.creditLine = creditLine;
    c.editorTitle = editorTitle;
    c.settingsSlot = settingsSlot;
    if (editorLeavesBlock != nullptr) *settingsSlot = editorLeavesBlock;
    return 12345;  // ignored by the plug-ins
}

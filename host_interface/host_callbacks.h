#pragma once
// The callbacks that the host's "callback.dll" hands out by name. Every one
// takes and returns 32-bit words with the Windows standard calling convention
// (on other targets the platform's own convention stands in for it), and any
// of them may be absent: a NULL callback is skipped.

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_CALL __stdcall
#else
#define HOST_CALL
#endif

// "GetCallBackProcAddress"(name): the callback's address, or NULL.
using GetCallBackProcAddressFn = void*(HOST_CALL*)(const char* name);

// "ProgressIndicate"(current, total): called before each row; result ignored.
using ProgressIndicateFn = std::int32_t(HOST_CALL*)(std::int32_t current, std::int32_t total);

// "TestAbort"(): called right after "ProgressIndicate"; nonzero asks to stop.
using TestAbortFn = std::int32_t(HOST_CALL*)();

// "SetParamsDialog": the host's key-frame editor. Arrays hold one entry per
// parameter; settingsSlot is the address of the record's settings field, which
// holds NULL or a key-frame block with paramCount parameters on return.
using SetParamsDialogFn = std::int32_t(HOST_CALL*)(
    std::int32_t paramCount, const std::int32_t* minimums, const std::int32_t* maximums,
    const std::int32_t* startValues, const std::int32_t* endValues, const char* const* paramNames,
    const std::int32_t* flagWords, const char* creditLine, const char* editorTitle, void** settingsSlot);

// Bit of a "SetParamsDialog" flag word: the parameter's key values are 32-bit
// floats; clear, they are int32.
constexpr std::int32_t kFloatValueFlag = 0x200;

constexpr const char* kProgressIndicateName = "ProgressIndicate";
constexpr const char* kTestAbortName = "TestAbort";
constexpr const char* kSetParamsDialogName = "SetParamsDialog";

#pragma once
// What a plug-in hands the frame: its texts, its setup step and its render
// step. The frame owns ENTRYPOINT, the dispatch, the release of what describe
// handed over, and the about, reset, describe and release messages; each
// plug-in defines one constant kPlugin and nothing else of the protocol.

#include <windows.h>

#include <cstdint>

#include "transition_record.h"

struct PluginTexts {
    const char* name;                     // describe name, at most 19 characters
    const char* description;              // describe description, at most 299 characters
    const char* aboutCaption;
    const char* aboutText;                // including its credit line
    const char* describeFailureCaption;
    const char* settingsFailureCaption;   // NULL for plug-ins without a settings block of their own
    const char* editorTitle;              // NULL for plug-ins without the host's editor
};

struct PluginDescription {
    PluginTexts texts;
    // TR_SETUP and TR_RENDER; NULL answers 0 with no work.
    std::int32_t (*setup)(TransitionCallView& record);
    std::int32_t (*render)(TransitionCallView& record);
    // Extra work at process attach, after the module handle is stored; may be NULL.
    void (*processAttach)();
};

extern const PluginDescription kPlugin;

// The library's own module handle, stored at process attach.
HMODULE PluginModule();

// The credit line that ends every about text.
#define PLUGIN_CREDIT_LINE "Transition plug-ins, version 1.0."

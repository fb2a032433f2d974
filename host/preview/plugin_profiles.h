#pragma once
// What the preview host knows about each transition of this project beyond the
// protocol: which settings it keeps and how it reads the field-order flag.
// A plug-in is recognised by the name it gives in describe.

#include <cstddef>
#include <cstdint>
#include <string>

enum class SettingsKind {
    None,       // keeps no settings
    Keyframes,  // the host editor's key-frame block
    LumaFade,   // 4 bytes: brightness source, direction
    Matte,      // 304 bytes: edge, direction, control-image path
    Unknown,    // a plug-in this program does not know: any block is passed through
};

struct PluginProfile {
    const char* describeName;
    SettingsKind settings;
    std::int32_t parameterCount;       // key-framed parameters (Keyframes only)
    bool floatKeyValues;               // its key values are 32-bit floats, not int32 (Keyframes only)
    bool fieldOrderFlagMeansEvenFirst;  // TRF_FIELD_ORDER set: the even rows are the earlier field
    bool fieldsAtSeparateTimes;         // whether it draws the two fields at their own times
};

// The profile for a describe name; plug-ins this program does not know get a
// neutral one (SettingsKind::Unknown).
const PluginProfile& ProfileFor(const std::string& describeName);


#pragma once
// What the preview host knows about each transition of this project beyond the
// protocol: which settings it keeps, how it reads the field-order flag, at
// which times it draws a frame, and how its defaults and key values read.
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

constexpr int kMaxProfileParameters = 6;

struct PluginProfile {
    const char* describeName;
    SettingsKind settings;
    std::int32_t parameterCount;       // key-framed parameters (Keyframes only)
    bool floatKeyValues;               // its key values are 32-bit floats, not int32 (Keyframes only)
    bool fieldOrderFlagMeansEvenFirst;  // TRF_FIELD_ORDER set: the even rows are the earlier field
    bool fieldsAtSeparateTimes;         // whether it draws the two fields at their own times
    bool progressiveAtLaterField;      // a frame that is not interlaced is drawn at (position + 0.5) / duration
    // The keys the preview renders with when none are given (Keyframes only),
    // where the editor's defaults would run the other way; empty for none.
    const char* previewKeys;
    // Which way its defaults run, for describe.
    const char* defaultsRun;
    // The unit of each key-framed parameter's values, in table order.
    const char* units[kMaxProfileParameters];
};

// The profile for a describe name; plug-ins this program does not know get a
// neutral one (SettingsKind::Unknown).
const PluginProfile& ProfileFor(const std::string& describeName);

// The times at which the plug-in draws the rows of frame position of duration,
// as a frame's label: "0.250", or for the two fields of an interlaced frame
// drawn at their own times the earlier field's and the later's, "0.250 0.375".
std::string FrameTimeLabel(const PluginProfile& profile, std::int32_t position, std::int32_t duration,
                           bool interlaced);

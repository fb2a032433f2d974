#pragma once
// The iris's table for the host's key-frame editor, parameters 1 to 6, in
// editor units. The Windows plug-in hands it to the editor; the frei0r
// transition maps its own 0..1 parameters onto the same ranges.

#include <cstdint>

#include "host_callbacks.h"
#include "iris_geometry.h"

// The editor's table, parameters 1 to 6. Every value is kept as a 32-bit float
// (kFloatValueFlag); the centres carry the editor's own bits 0x40 and 0x80 too.
inline constexpr std::int32_t kIrisMinimums[kIrisParamCount] = {-150, -150, 0, 0, 0, 0};
inline constexpr std::int32_t kIrisMaximums[kIrisParamCount] = {150, 150, 200, 150, 100, 360};
inline constexpr std::int32_t kIrisStartValues[kIrisParamCount] = {-30, 30, 0, 0, 0, 0};
inline constexpr std::int32_t kIrisEndValues[kIrisParamCount] = {0, 0, 50, 0, 0, 0};
inline constexpr const char* kIrisParamNames[kIrisParamCount] = {"Center, X", "Center Y", "Radius",
                                                             "Blend",     "Eccentricity", "Angle"};
inline constexpr std::int32_t kIrisFlagWords[kIrisParamCount] = {
    kFloatValueFlag | 0x40, kFloatValueFlag | 0x80, kFloatValueFlag, kFloatValueFlag, kFloatValueFlag, kFloatValueFlag};


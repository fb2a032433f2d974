#pragma once
// Transition times of a frame and of its two fields.

#include <cstdint>

struct FieldTimes {
    float evenRowTime;  // rows 0, 2, 4, ...
    float oddRowTime;   // rows 1, 3, 5, ...
};

// (position + halfFrame) / duration in double precision, held as a float.
// A duration of 0 has no time of its own and gives 0, the start.
float FrameTime(std::int32_t position, std::int32_t duration, double halfFrame);

// The field times of the cross fade and the dissolve: both fields at
// position / duration when not interlaced; otherwise TRF_FIELD_ORDER set puts
// the even rows half a frame later, and clear puts the odd rows later.
FieldTimes CrossFieldTimes(std::int32_t position, std::int32_t duration, std::uint32_t flags);

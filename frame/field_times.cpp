/*
 * Turns a frame's position in a transition into one time per field, as fractions of the duration.
 */
#include "field_times.h"

#include "transition_record.h"

float FrameTime(std::int32_t position, std::int32_t duration, double halfFrame) {
    if (duration == 0) return 0.0f;
    return static_cast<float>((static_cast<double>(position) + halfFrame) / duration);
}

FieldTimes CrossFieldTimes(std::int32_t position, std::int32_t duration, std::uint32_t flags) {
    const float now = FrameTime(position, duration, 0.0);
    if (!(flags & TRF_INTERLACED)) return {now, now};
    // Position 3 of 10 gives 0.3 now and 3.5 / 10 = 0.35 later.
    const float later = FrameTime(position, duration, 0.5);
    if (flags & TRF_FIELD_ORDER) return {later, now};
    return {now, later};
}

#pragma once
// The luminance fade's pixel rule written as plainly as it is stated, for
// tests to hold the renderer against.

#include <algorithm>
#include <cmath>

#include "pixel.h"
#include "test_frames.h"

// t x 510 - 255, truncated toward zero; for times from 0 to 1.
inline std::int32_t ReferenceLumaFadeOffset(float t) {
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(t) * 510.0 - 255.0));
}

inline Pixel32 ReferenceLumaFade(Pixel32 in, Pixel32 out, std::int32_t fadeOffset, std::int32_t fadeDirection,
                                 std::int32_t lumaSource) {
    const Pixel32 source = lumaSource != 0 ? in : out;
    std::int32_t level = std::max({Channel(source, 0), Channel(source, 1), Channel(source, 2)});
    if (fadeDirection == 0) level = 255 - level;
    const std::int32_t k = std::min(255, std::max(0, level + fadeOffset));
    Pixel32 result = 0;
    for (int c = 0; c < 4; ++c) {
        const std::int32_t p = Channel(in, c), q = Channel(out, c);
        const std::int32_t mixed = (p * 256 + (q - p) * k) / 256;  // never negative, so this rounds down
        result |= static_cast<Pixel32>(mixed) << (8 * c);
    }
    return result;
}

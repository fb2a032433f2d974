#pragma once
// The cross fade's channel rule written as plainly as it is stated, for tests
// to hold the renderer against: bits 8-15 of I x 256 + (O - I) x w per channel.

#include "pixel.h"
#include "test_frames.h"

inline Pixel32 ReferenceCrossFade(Pixel32 in, Pixel32 out, std::int32_t weight) {
    Pixel32 result = 0;
    for (int c = 0; c < 4; ++c) {
        const std::int32_t i = Channel(in, c), o = Channel(out, c);
        const std::int32_t mixed = i * 256 + (o - i) * weight;
        result |= static_cast<Pixel32>((mixed >> 8) & 0xFF) << (8 * c);
    }
    return result;
}

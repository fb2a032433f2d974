#pragma once
// The dissolve's tests written as plainly as they are stated, in wide
// arithmetic, for tests to hold the renderers against.

#include <cstdint>

#include "pixel.h"
#include "test_frames.h"

// 32-bit frames: Out wins when w(P) x A(P) x T < w(Q) x A(Q) x (255 - T).
inline Pixel32 ReferenceDissolve32(Pixel32 in, Pixel32 out, std::int64_t threshold) {
    auto keyed = [](Pixel32 p) {
        return static_cast<std::int64_t>(3 * Channel(p, 2) + 6 * Channel(p, 1) + Channel(p, 0)) * Channel(p, 3);
    };
    return keyed(in) * threshold < keyed(out) * (255 - threshold) ? out : in;
}

// "YU10" words: Out wins when s(P) x T < s(Q) x (255 - T), s the sum of bytes 0 and 3.
inline std::uint32_t ReferenceDissolveYU10(std::uint32_t in, std::uint32_t out, std::int64_t threshold) {
    auto sum = [](std::uint32_t p) { return static_cast<std::int64_t>(Channel(p, 0) + Channel(p, 3)); };
    return sum(in) * threshold < sum(out) * (255 - threshold) ? out : in;
}

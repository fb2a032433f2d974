// Renders the bit-exact cases with the native kernels and prints their digests.

#include "bit_exact_cases.h"
#include "cross_fade.h"
#include "field_times.h"
#include "test_frames.h"

int main() {
    for (const BitExactCase& c : CrossFadeBitExactCases()) {
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        const FieldTimes times = CrossFieldTimes(c.position, c.duration, c.flags);
        CrossFadeRender(in.data(), out.data(), c.rows, c.columns, times.evenRowTime, times.oddRowTime, nullptr,
                        nullptr);
        PrintDigest("mixfade", c, in);
    }
    return 0;
}

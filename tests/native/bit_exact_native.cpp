// Renders the bit-exact cases with the native kernels and prints their digests.

#include "bit_exact_cases.h"
#include "cross_fade.h"
#include "field_times.h"
#include "luma_fade.h"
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
    for (const LumaFadeBitExactCase& luma : LumaFadeBitExactCases()) {
        const BitExactCase& c = luma.frame;
        CaseFrames frames = FramesFor(c);
        LumaFadeRows(frames.in.data(), frames.out.data(), c.rows, c.columns, FrameTime(c.position, c.duration, 0.0),
                     luma.fadeDirection, luma.lumaSource, nullptr, nullptr);
        PrintLumaFadeDigest(luma, frames.in);
    }
    return 0;
}

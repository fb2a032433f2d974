// Renders the bit-exact cases with the native kernels and prints their digests.

#include <cstring>

#include "bit_exact_cases.h"
#include "control_image_block.h"
#include "cross_fade.h"
#include "dissolve.h"
#include "field_times.h"
#include "luma_fade.h"
#include "iris_geometry.h"
#include "iris_render.h"
#include "matte_render.h"
#include "test_frames.h"

int main() {
    for (const BitExactCase& c : CrossFadeBitExactCases()) {
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        const FieldTimes times = CrossFieldTimes(c.position, c.duration, c.flags);
        CrossFadeRender(in.data(), out.data(), c.rows, c.columns, times.evenRowTime, times.oddRowTime, RowCallbacks{});
        PrintDigest("mixfade", c, in);
    }
    const std::vector<std::uint8_t> block = DissolveBitExactBlock();
    for (const bool yu10 : {false, true}) {
        for (const BitExactCase& c : yu10 ? DissolveYU10BitExactCases() : DissolveBitExactCases()) {
            const std::size_t words = static_cast<std::size_t>(c.rows) * DissolveWordsPerRow(c.columns, yu10);
            std::vector<Pixel32> in = RandomFrame(words, c.seed);
            const std::vector<Pixel32> out = RandomFrame(words, c.seed + 100);
            const FieldTimes times = CrossFieldTimes(c.position, c.duration, c.flags);
            const std::int32_t even = FieldThreshold(block.data(), block.size(), times.evenRowTime);
            const std::int32_t odd = FieldThreshold(block.data(), block.size(), times.oddRowTime);
            const auto render = yu10 ? DissolveRowsYU10 : DissolveRows32;
            render(in.data(), out.data(), c.rows, c.columns, even, odd, RowCallbacks{});
            PrintDigest(yu10 ? "scatter-yu10" : "scatter", c, in);
        }
    }
    for (const IrisBitExactCase& iris : IrisBitExactCases()) {
        const BitExactCase& c = iris.frame;
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        const std::vector<std::uint8_t> block = IrisBitExactBlock(iris);
        IrisParams even, odd;
        EvaluateIrisBlock(block.data(), block.size(), c.flags, IrisFieldTimes(c.position, c.duration, c.flags), even,
                          odd);
        RenderIris(even, odd, in.data(), out.data(), c.rows, c.columns, RowCallbacks{});
        PrintDigest("iris", c, in);
    }
    for (const LumaFadeBitExactCase& luma : LumaFadeBitExactCases()) {
        const BitExactCase& c = luma.frame;
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        LumaFadeRows(in.data(), out.data(), c.rows, c.columns, FrameTime(c.position, c.duration, 0.0),
                     luma.fadeDirection, luma.lumaSource, RowCallbacks{});
        PrintLumaFadeDigest(luma, in);
    }
    for (const MatteBitExactCase& matte : MatteBitExactCases()) {
        const BitExactCase& c = matte.frame;
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        // The control image as the media library lays it out: header, then the rows.
        const std::vector<std::uint8_t> pixelsOfControl = MatteBitExactControl(matte);
        std::vector<std::uint8_t> block =
            ControlImageBlock(matte.controlWidth, matte.controlHeight, 24, 0, {}, pixelsOfControl);
        ControlImageView view;
        if (!ViewControlImage(block.data(), block.size(), view)) return 1;
        const float t = FrameTime(c.position, c.duration, 0.0);
        const auto render = matte.feathered != 0 ? FeatheredMatteRows : HardMatteRows;
        render(in.data(), out.data(), c.rows, c.columns, matte.direction, t, view, RowCallbacks{});
        PrintDigest(MatteKernelName(matte), c, in);
    }
    return 0;
}

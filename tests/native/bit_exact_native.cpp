// Renders the bit-exact cases with the native kernels and prints their digests.

#include "bit_exact_cases.h"
#include "control_image_block.h"
#include "cross_fade.h"
#include "dissolve.h"
#include "field_times.h"
#include "iris_geometry.h"
#include "iris_render.h"
#include "luma_fade.h"
#include "matte_render.h"

namespace {

// Renders one case over in, as the plug-in's render branch drives its kernel.
bool Render(const BitExactRun& run, std::vector<Pixel32>& in, const std::vector<Pixel32>& out) {
    const BitExactCase& c = run.frame;
    switch (run.kernel) {
        case BitExactKernel::CrossFade: {
            // The cross fade takes one time per field, so even and odd rows can stand at different
            // points of the transition.
            const FieldTimes times = CrossFieldTimes(c.position, c.duration, c.flags);
            CrossFadeRender(in.data(), out.data(), c.rows, c.columns, times.evenRowTime, times.oddRowTime,
                            RowCallbacks{});
            return true;
        }
        case BitExactKernel::Dissolve32:
        case BitExactKernel::DissolveYU10: {
            // Built on the first dissolve run and reused by later ones of either pixel format,
            // since it doesn't depend on the case.
            static const std::vector<std::uint8_t> block = DissolveBitExactBlock();
            const FieldTimes times = CrossFieldTimes(c.position, c.duration, c.flags);
            const std::int32_t even = FieldThreshold(block.data(), block.size(), times.evenRowTime);
            const std::int32_t odd = FieldThreshold(block.data(), block.size(), times.oddRowTime);
            // Both formats share the thresholds and the argument list, so only the row function
            // differs.
            const auto render = run.kernel == BitExactKernel::DissolveYU10 ? DissolveRowsYU10 : DissolveRows32;
            render(in.data(), out.data(), c.rows, c.columns, even, odd, RowCallbacks{});
            return true;
        }
        case BitExactKernel::Iris: {
            // run.iris is dereferenced unchecked, so each Iris run must carry its case; the same
            // holds for run.luma and run.matte below.
            const std::vector<std::uint8_t> block = IrisBitExactBlock(*run.iris);
            IrisParams even, odd;
            // Fills even and odd from the block at the two field times, so it has to come before
            // the render.
            EvaluateIrisBlock(block.data(), block.size(), c.flags, IrisFieldTimes(c.position, c.duration, c.flags),
                              even, odd);
            RenderIris(even, odd, in.data(), out.data(), c.rows, c.columns, RowCallbacks{});
            return true;
        }
        case BitExactKernel::LumaFade:
            // One frame time serves both fields here, and c.flags plays no part.
            LumaFadeRows(in.data(), out.data(), c.rows, c.columns, FrameTime(c.position, c.duration, 0.0),
                         run.luma->fadeDirection, run.luma->lumaSource, RowCallbacks{});
            return true;
        case BitExactKernel::Matte: {
            const MatteBitExactCase& matte = *run.matte;
            // The control image as the media library lays it out: header, then the rows.
            std::vector<std::uint8_t> block =
                ControlImageBlock(matte.controlWidth, matte.controlHeight, 24, 0, {}, MatteBitExactControl(matte));
            // The view holds pointers into block, so block must stay alive and unresized until the
            // render returns.
            ControlImageView view;
            if (!ViewControlImage(block.data(), block.size(), view)) return false;
            const auto render = matte.feathered != 0 ? FeatheredMatteRows : HardMatteRows;
            render(in.data(), out.data(), c.rows, c.columns, matte.direction, FrameTime(c.position, c.duration, 0.0),
                   view, RowCallbacks{});
            return true;
        }
    }
    // Reached only by a kernel value without a case above, since each case returns.
    return false;
}

}  // namespace

// Stops with exit code 1 at the first run that can't be rendered; digests of earlier runs are
// already printed by then.
int main() {
    for (const BitExactRun& run : BitExactRuns()) {
        // Rendering overwrites this frame in place, so each run starts from its own copy and the
        // digest below covers the result.
        std::vector<Pixel32> in = run.In();
        if (!Render(run, in, run.Out())) return 1;
        PrintDigest(run.name.c_str(), run.frame, in);
    }
    return 0;
}

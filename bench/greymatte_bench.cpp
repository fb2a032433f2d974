#include <cstring>

#include "bench_support.h"
#include "bmp_writer.h"
#include "image_file.h"
#include "matte_control_block.h"
#include "matte_render.h"

namespace {

// Another size than the frame's: every frame pixel is sampled from a smaller picture.
constexpr FrameSize kOtherControl{640, 480};

// Times render over a random control image of the given size.
template <typename Render>
void MatteOver(benchmark::State& state, FrameSize size, Residency residency, FrameSize control, const Render& render,
               int bitsPerPixel = 24) {
    std::vector<std::uint8_t> block = bitsPerPixel == 8 ? RandomPaletteControlBlock(control.columns, control.rows)
                                                        : RandomControlBlock(control.columns, control.rows);
    ControlImageView view;
    if (!ViewControlImage(block.data(), block.size(), view)) {
        state.SkipWithError("control image");
        return;
    }
    RunAgainstBound(state, size, residency, [&](Pixel32* in, const Pixel32* out) { render(in, out, view); });
}

// At t = 0.3 every weight is whole (t x 510 rounds to 153); at 0.77 the
// feathered weights have fractions (in the integer lanes as well).
template <decltype(&FeatheredMatteRows) Renderer>
void Matte(benchmark::State& state, FrameSize size, Residency residency, FrameSize control, float t = 0.3f,
           int bitsPerPixel = 24) {
    MatteOver(
        state, size, residency, control,
        [&](Pixel32* in, const Pixel32* out, const ControlImageView& view) {
            Renderer(in, out, size.rows, size.columns, 0, t, view, RowCallbacks{});
        },
        bitsPerPixel);
}

void FeatheredMatteFrameSize(benchmark::State& state, FrameSize size, Residency residency) {
    Matte<FeatheredMatteRows>(state, size, residency, size);
}
void FeatheredMattePaletteFrameSize(benchmark::State& state, FrameSize size, Residency residency) {
    Matte<FeatheredMatteRows>(state, size, residency, size, 0.3f, 8);
}
void FeatheredMattePaletteOtherSize(benchmark::State& state, FrameSize size, Residency residency) {
    Matte<FeatheredMatteRows>(state, size, residency, kOtherControl, 0.3f, 8);
}
void FeatheredMatteFractionalWeights(benchmark::State& state, FrameSize size, Residency residency) {
    Matte<FeatheredMatteRows>(state, size, residency, size, 0.77f);
}
void FeatheredMatteOtherSize(benchmark::State& state, FrameSize size, Residency residency) {
    Matte<FeatheredMatteRows>(state, size, residency, kOtherControl);
}
void HardMatteFrameSize(benchmark::State& state, FrameSize size, Residency residency) {
    Matte<HardMatteRows>(state, size, residency, size);
}
void HardMatteOtherSize(benchmark::State& state, FrameSize size, Residency residency) {
    Matte<HardMatteRows>(state, size, residency, kOtherControl);
}
KERNEL_BENCHMARK(FeatheredMatteFrameSize);
KERNEL_BENCHMARK(FeatheredMattePaletteFrameSize);
KERNEL_BENCHMARK(FeatheredMattePaletteOtherSize);
KERNEL_BENCHMARK(FeatheredMatteFractionalWeights);
KERNEL_BENCHMARK(FeatheredMatteOtherSize);
KERNEL_BENCHMARK(HardMatteFrameSize);
KERNEL_BENCHMARK(HardMatteOtherSize);

// The feathered matte over a control image of the frame's size with each blend
// level: the scalar reference and SSE2 beside the fastest (above).
void FeatheredMatteWith(benchmark::State& state, FrameSize size, Residency residency, SimdLevel level, float t) {
    float weights[256];
    FeatheredWeights(0, t, weights);
    MatteOver(state, size, residency, size, [&](Pixel32* in, const Pixel32* out, const ControlImageView& view) {
        MatteRowsWith(level, in, out, size.rows, size.columns, view, weights, RowCallbacks{});
    });
}
void FeatheredMatteReferenceRows(benchmark::State& state, FrameSize size, Residency residency) {
    FeatheredMatteWith(state, size, residency, SimdLevel::Scalar, 0.3f);
}
KERNEL_BENCHMARK(FeatheredMatteReferenceRows);
#if defined(__SSE2__)
void FeatheredMatteSse2Rows(benchmark::State& state, FrameSize size, Residency residency) {
    FeatheredMatteWith(state, size, residency, SimdLevel::Sse2, 0.3f);
}
KERNEL_BENCHMARK(FeatheredMatteSse2Rows);
void FeatheredMatteFractionalSse2Rows(benchmark::State& state, FrameSize size, Residency residency) {
    FeatheredMatteWith(state, size, residency, SimdLevel::Sse2, 0.77f);
}
KERNEL_BENCHMARK(FeatheredMatteFractionalSse2Rows);
#endif

// The control image's share of a frame: our library decoding a 24-bit BMP of
// the frame's size from memory into a control-image block (the file
// is read and closed around this for every frame).
void ControlImageLoad(benchmark::State& state) {
    const std::int32_t width = 1920, height = 1080;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    std::uint64_t seed = 5;
    for (std::uint8_t& byte : pixels) byte = static_cast<std::uint8_t>(NextRandom(seed));
    const std::vector<std::uint8_t> file = Bmp24Bytes(width, height, pixels);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(width) * height * 4 + 1120);
    for (auto _ : state) {
        // The format read checks the file and tells its shape; the frame read
        // decodes it straight into the block.
        DecodedImage image;
        std::string error;
        if (!ReadBmpShape(file.data(), file.size(), image, error) ||
            !WriteBmpControlImage(file.data(), file.size(), block.data(), block.size()))
            state.SkipWithError("load");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ControlImageLoad)->Unit(benchmark::kMillisecond);

}  // namespace

#include "bench_support.h"
#include "luma_fade.h"
#include "luma_fade_into.h"

namespace {

// The defaults (the Out image's brightness, bright pixels first) at 3 / 10 of
// the transition, where the random frames give a spread of weights.
void LumaFade(benchmark::State& state, FrameSize size, Residency residency) {
    RunAgainstBound(state, size, residency, [size](Pixel32* in, const Pixel32* out) {
        LumaFadeRows(in, out, size.rows, size.columns, 0.3f, 1, 0, RowCallbacks{});
    });
}
KERNEL_BENCHMARK(LumaFade);

// The same frame with its rows blended by one given kernel: the scalar
// reference, and SSE2 as processors without AVX2 run it.
void LumaFadeWith(benchmark::State& state, FrameSize size, Residency residency, SimdLevel kernel) {
    RunAgainstBound(state, size, residency, [size, kernel](Pixel32* in, const Pixel32* out) {
        LumaFadeRowsWith(kernel, in, out, size.rows, size.columns, 0.3f, 1, 0, RowCallbacks{});
    });
}
void LumaFadeReference(benchmark::State& state, FrameSize size, Residency residency) {
    LumaFadeWith(state, size, residency, SimdLevel::Scalar);
}
KERNEL_BENCHMARK(LumaFadeReference);
void LumaFadeSse2(benchmark::State& state, FrameSize size, Residency residency) {
    LumaFadeWith(state, size, residency, SimdLevel::Sse2);
}
KERNEL_BENCHMARK(LumaFadeSse2);

}  // namespace

// The fused row into a third frame, as the frei0r port renders, at the same
// settings and time, with streaming stores.
namespace {

void LumaFadeIntoStreaming(benchmark::State& state, FrameSize size, Residency residency) {
    const LumaFadeRowIntoFn row = LumaFadeRowIntoAt(FastestSimdLevel());
    const std::int32_t fadeOffset = LumaFadeOffset(0.3f);
    RunRowsIntoAgainstBound(state, size, residency, RowStore::Streaming,
                            [row, fadeOffset](std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                                              std::int32_t columns, RowStore how) {
                                row(dst, in, out, columns, fadeOffset, 1, 0, how);
                            });
}
KERNEL_BENCHMARK(LumaFadeIntoStreaming);

}  // namespace

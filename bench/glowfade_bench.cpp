#include "bench_support.h"
#include "luma_fade.h"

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

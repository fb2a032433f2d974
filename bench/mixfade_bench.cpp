#include "bench_support.h"
#include "cross_fade.h"

namespace {

void CrossFade(benchmark::State& state, FrameSize size, Residency residency) {
    RunAgainstBound(state, size, residency, [size](Pixel32* in, const Pixel32* out) {
        CrossFadeRender(in, out, size.rows, size.columns, 0.3f, 0.35f, RowCallbacks{});
    });
}
KERNEL_BENCHMARK(CrossFade);

void CrossFadeScalar(benchmark::State& state, FrameSize size, Residency residency) {
    RunRowsAgainstBound(state, size, residency, CrossFadeRowScalar, 77, 77);
}
KERNEL_BENCHMARK(CrossFadeScalar);

}  // namespace

// The SSE2 row alone, beside CrossFade, which takes the AVX2 row where the
// processor has it.
namespace {

void CrossFadeSse2(benchmark::State& state, FrameSize size, Residency residency) {
    RunRowsAgainstBound(state, size, residency, CrossFadeRowAt(SimdLevel::Sse2), 77, 77);
}
KERNEL_BENCHMARK(CrossFadeSse2);

}  // namespace

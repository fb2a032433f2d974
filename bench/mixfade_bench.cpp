#include "bench_support.h"
#include "cross_fade.h"
#include "cross_fade_into.h"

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

// The fused row into a third frame, as the frei0r port renders, with
// streaming and with cached stores.
namespace {

void CrossFadeInto(benchmark::State& state, FrameSize size, Residency residency, RowStore store) {
    const CrossFadeRowIntoFn row = CrossFadeRowIntoAt(FastestSimdLevel());
    RunRowsIntoAgainstBound(state, size, residency, store,
                            [row](std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                                  std::int32_t columns, RowStore how) { row(dst, in, out, columns, 77, how); });
}
void CrossFadeIntoStreaming(benchmark::State& state, FrameSize size, Residency residency) {
    CrossFadeInto(state, size, residency, RowStore::Streaming);
}
KERNEL_BENCHMARK(CrossFadeIntoStreaming);
void CrossFadeIntoCached(benchmark::State& state, FrameSize size, Residency residency) {
    CrossFadeInto(state, size, residency, RowStore::Cached);
}
KERNEL_BENCHMARK(CrossFadeIntoCached);

}  // namespace

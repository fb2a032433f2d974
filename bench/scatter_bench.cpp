#include "bench_support.h"
#include "dissolve.h"
#include "dissolve_into.h"

namespace {

// Thresholds in the middle of the range, different per field: on random frames
// about half the words change, the worst case for a branch per word.
constexpr std::int32_t kEvenThreshold = 110;
constexpr std::int32_t kOddThreshold = 140;

void Dissolve32(benchmark::State& state, FrameSize size, Residency residency) {
    RunAgainstBound(state, size, residency, [size](Pixel32* in, const Pixel32* out) {
        DissolveRows32(in, out, size.rows, size.columns, kEvenThreshold, kOddThreshold, RowCallbacks{});
    });
}
KERNEL_BENCHMARK(Dissolve32);

// A "YU10" row holds columns / 2 words; twice the width gives rows x width
// words, the same bytes as the bound pass.
void DissolveYU10(benchmark::State& state, FrameSize size, Residency residency) {
    RunAgainstBound(state, size, residency, [size](Pixel32* in, const Pixel32* out) {
        DissolveRowsYU10(in, out, size.rows, 2 * size.columns, kEvenThreshold, kOddThreshold, RowCallbacks{});
    });
}
KERNEL_BENCHMARK(DissolveYU10);

}  // namespace

// The SSE2 rows alone, beside the renderers above, which take the AVX2 rows
// where the processor has them. Both kinds of frame hold columns words a row.
namespace {

void Dissolve32Sse2(benchmark::State& state, FrameSize size, Residency residency) {
    RunRowsAgainstBound(state, size, residency, DissolveRow32At(SimdLevel::Sse2), kEvenThreshold, kOddThreshold);
}
KERNEL_BENCHMARK(Dissolve32Sse2);

void DissolveYU10Sse2(benchmark::State& state, FrameSize size, Residency residency) {
    RunRowsAgainstBound(state, size, residency, DissolveRowYU10At(SimdLevel::Sse2), kEvenThreshold, kOddThreshold);
}
KERNEL_BENCHMARK(DissolveYU10Sse2);

}  // namespace

// The fused RGBA row into a third frame, as the frei0r port renders, with
// streaming stores.
namespace {

void DissolveRgba32IntoStreaming(benchmark::State& state, FrameSize size, Residency residency) {
    const DissolveRowIntoFn row = DissolveRowRgba32IntoAt(FastestSimdLevel());
    RunRowsIntoAgainstBound(state, size, residency, RowStore::Streaming,
                            [row](std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                                  std::int32_t columns, RowStore how) { row(dst, in, out, columns, kEvenThreshold, how); });
}
KERNEL_BENCHMARK(DissolveRgba32IntoStreaming);

}  // namespace

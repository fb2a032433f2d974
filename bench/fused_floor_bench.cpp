// The floor of every fused row: In copied into a third frame through the fused
// rows' own loop (both rows read, every word ANDed into the opacity, dst
// written once, streaming or through the cache), with nothing computed, in
// SSE2 vectors (this file is built for every x86 processor). What a fused
// kernel costs above it is its arithmetic not hidden under the memory traffic.

#include "bench_support.h"
#include "fused_row.h"

namespace {

void FusedCopy(benchmark::State& state, FrameSize size, Residency residency, RowStore store) {
    RunRowsIntoAgainstBound(state, size, residency, store,
                            [](std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                               std::int32_t columns, RowStore how) {
                                constexpr int kVectors = 4;  // a cache line a step
                                const auto copy = [](const auto& p, const auto& /*q*/, auto& result) {
                                    for (int v = 0; v < kVectors; ++v) result[v] = p[v];
                                };
                                const auto keepFirst = [](std::uint32_t p, std::uint32_t /*q*/) { return p; };
                                benchmark::DoNotOptimize(FusedRowVector<Sse2Ops, kVectors>(dst, in, out, columns,
                                                                                           how, copy, keepFirst));
                            });
}

#define FUSED_FLOOR_BENCHMARK(name, store)                                                                     \
    BENCHMARK_CAPTURE(FusedCopy, name/1920x1080_cold, kHd, Residency::Cold, store)                             \
        ->UseManualTime()                                                                                       \
        ->Unit(benchmark::kMillisecond);                                                                        \
    BENCHMARK_CAPTURE(FusedCopy, name/3840x2160_cold, kUhd, Residency::Cold, store)                            \
        ->UseManualTime()                                                                                       \
        ->Unit(benchmark::kMillisecond)
FUSED_FLOOR_BENCHMARK(Streaming, RowStore::Streaming);
FUSED_FLOOR_BENCHMARK(Cached, RowStore::Cached);

}  // namespace

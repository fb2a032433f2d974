#pragma once
// Shared by the kernel benchmarks. Every kernel is timed against the floor any
// in-place transition has: one pass that reads the In and the Out frame and
// writes the In frame, timed in the same run over the same kind of buffers.
//
// Each kernel runs at 1920 x 1080 and 720 x 486, with its buffers cache-warm
// (the same pair of frames every time) and cold (a pool of frame pairs larger
// than the last-level cache, walked in turn). Every run reports, per frame:
// frame_ms (the kernel), bound_ms (the read-two-write-one pass) and ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame_pool.h"
#include "row_store.h"

// Alternates the kernel and the bound pass so that both see the same cache
// and clock state; reports both and their ratio.
inline void RunAgainstBound(benchmark::State& state, FrameSize size, Residency residency,
                            const RenderFrame& render, FrameAlpha alpha = FrameAlpha::Random) {
    using Clock = std::chrono::steady_clock;
    FramePool pool(size, residency, alpha);
    double kernelSeconds = 0.0, boundSeconds = 0.0;
    for (auto _ : state) {
        const auto [in, out] = pool.Next();
        const auto start = Clock::now();
        render(in, out);
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        const auto [boundIn, boundOut] = pool.Next();
        ReadTwoWriteOne(boundIn, boundOut, pool.pixels());
        const auto end = Clock::now();
        const double kernel = std::chrono::duration<double>(middle - start).count();
        kernelSeconds += kernel;
        boundSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(kernel);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = kernelSeconds / n * 1e3;
    state.counters["bound_ms"] = boundSeconds / n * 1e3;
    state.counters["ratio"] = kernelSeconds / boundSeconds;
}

// A row kernel (in place over in, reading out, columns words, one parameter)
// run over every row of the frame, even rows with evenParameter and odd rows
// with oddParameter, against the bound.
using RowKernelFunction = void (*)(std::uint32_t* in, const std::uint32_t* out, std::int32_t columns,
                                   std::int32_t parameter);

inline void RunRowsAgainstBound(benchmark::State& state, FrameSize size, Residency residency, RowKernelFunction row,
                                std::int32_t evenParameter, std::int32_t oddParameter) {
    RunAgainstBound(state, size, residency, [=](Pixel32* in, const Pixel32* out) {
        for (std::int32_t y = 0; y < size.rows; ++y) {
            const std::size_t offset = static_cast<std::size_t>(y) * size.columns;
            row(in + offset, out + offset, size.columns, (y & 1) ? oddParameter : evenParameter);
        }
    });
}

// A fused row kernel (into dst, reading in and out, columns words) run over
// every row of the frame into a third frame of the same residency, as the
// frei0r port renders, against the bound.
using RowIntoFunction = std::function<void(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                                           std::int32_t columns, RowStore store)>;

inline void RunRowsIntoAgainstBound(benchmark::State& state, FrameSize size, Residency residency, RowStore store,
                                    const RowIntoFunction& row) {
    FramePool outputs(size, residency);
    RunAgainstBound(state, size, residency, [&](Pixel32* in, const Pixel32* out) {
        Pixel32* dst = outputs.Next().first;
        for (std::int32_t y = 0; y < size.rows; ++y) {
            const std::size_t offset = static_cast<std::size_t>(y) * size.columns;
            row(dst + offset, in + offset, out + offset, size.columns, store);
        }
        FenceStreamingStores();
    });
}

// Registers function(state, FrameSize, Residency) at both sizes, warm and cold.
#define KERNEL_BENCHMARK(function)                                                                        \
    BENCHMARK_CAPTURE(function, 1920x1080_warm, kHd, Residency::Warm)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(function, 1920x1080_cold, kHd, Residency::Cold)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(function, 720x486_warm, kSd, Residency::Warm)->UseManualTime()->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(function, 720x486_cold, kSd, Residency::Cold)->UseManualTime()->Unit(benchmark::kMillisecond)

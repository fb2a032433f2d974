#pragma once
// Shared by the kernel benchmarks: frames of a given size, and the floor any
// in-place transition has — one pass that reads the In and the Out frame and
// writes the In frame — timed in the same run over the same buffers.
//
// Every benchmark reports, per frame: frame_ms (the kernel), bound_ms (the
// read-two-write-one pass) and ratio (frame_ms / bound_ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixel.h"
#include "test_frames.h"

struct FrameSize {
    std::int32_t columns, rows;
};
constexpr FrameSize kHd{1920, 1080};
constexpr FrameSize kSd{720, 486};

struct BenchFrames {
    explicit BenchFrames(FrameSize size)
        : size(size),
          in(RandomFrame(static_cast<std::size_t>(size.columns) * size.rows, 1)),
          out(RandomFrame(static_cast<std::size_t>(size.columns) * size.rows, 2)) {}
    FrameSize size;
    std::vector<Pixel32> in, out;
};

// Reads both frames and writes the first: the memory traffic of a render.
inline void ReadTwoWriteOne(Pixel32* in, const Pixel32* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) in[i] ^= out[i];
    benchmark::ClobberMemory();
}

// Times `render` (one whole frame over frames.in and frames.out) against the
// bound, alternating the two so that both see the same cache and clock state.
inline void RunAgainstBound(benchmark::State& state, BenchFrames& frames, const std::function<void()>& render) {
    using Clock = std::chrono::steady_clock;
    const std::size_t pixels = frames.in.size();
    double kernelSeconds = 0.0, boundSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        render();
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        ReadTwoWriteOne(frames.in.data(), frames.out.data(), pixels);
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
    state.SetLabel(std::to_string(frames.size.columns) + "x" + std::to_string(frames.size.rows));
}

// Registers name at both benchmark sizes with the manual timing above.
#define KERNEL_BENCHMARK(function) \
    BENCHMARK_CAPTURE(function, hd, kHd)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(function, sd, kSd)->UseManualTime()->Unit(benchmark::kMillisecond)

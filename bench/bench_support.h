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

#include "pixel.h"
#include "test_frames.h"

struct FrameSize {
    std::int32_t columns, rows;
};
constexpr FrameSize kHd{1920, 1080};
constexpr FrameSize kSd{720, 486};

enum class Residency { Warm, Cold };

// Renders one whole frame in place over in, reading out.
using RenderFrame = std::function<void(Pixel32* in, const Pixel32* out)>;

// Reads both frames and writes the first: the memory traffic of a render.
inline void ReadTwoWriteOne(Pixel32* in, const Pixel32* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) in[i] ^= out[i];
    benchmark::ClobberMemory();
}

class FramePool {
public:
    FramePool(FrameSize size, Residency residency) {
        pixels_ = static_cast<std::size_t>(size.columns) * size.rows;
        // Cold: at least 128 MiB of frames, well past any last-level cache.
        const std::size_t pairBytes = 2 * pixels_ * sizeof(Pixel32);
        std::size_t pairs = residency == Residency::Warm ? 1 : (std::size_t{128} << 20) / pairBytes + 1;
        if (residency == Residency::Cold && pairs % 2) ++pairs;
        for (std::size_t p = 0; p < pairs; ++p) {
            in_.push_back(RandomFrame(pixels_, 2 * p + 1));
            out_.push_back(RandomFrame(pixels_, 2 * p + 2));
        }
    }
    std::size_t pixels() const { return pixels_; }
    // The next pair of frames in turn.
    std::pair<Pixel32*, const Pixel32*> Next() {
        const std::size_t p = next_;
        next_ = (next_ + 1) % in_.size();
        return {in_[p].data(), out_[p].data()};
    }

private:
    std::size_t pixels_ = 0;
    std::size_t next_ = 0;
    std::vector<std::vector<Pixel32>> in_, out_;
};

// Alternates the kernel and the bound pass so that both see the same cache
// and clock state; reports both and their ratio.
inline void RunAgainstBound(benchmark::State& state, FrameSize size, Residency residency,
                            const RenderFrame& render) {
    using Clock = std::chrono::steady_clock;
    FramePool pool(size, residency);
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

// Registers function(state, FrameSize, Residency) at both sizes, warm and cold.
#define KERNEL_BENCHMARK(function)                                                                        \
    BENCHMARK_CAPTURE(function, 1920x1080_warm, kHd, Residency::Warm)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(function, 1920x1080_cold, kHd, Residency::Cold)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(function, 720x486_warm, kSd, Residency::Warm)->UseManualTime()->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(function, 720x486_cold, kSd, Residency::Cold)->UseManualTime()->Unit(benchmark::kMillisecond)

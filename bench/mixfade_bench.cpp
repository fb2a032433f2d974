#include "bench_support.h"
#include "cross_fade.h"

namespace {

void CrossFade(benchmark::State& state, FrameSize size) {
    BenchFrames frames(size);
    RunAgainstBound(state, frames, [&] {
        CrossFadeRender(frames.in.data(), frames.out.data(), size.rows, size.columns, 0.3f, 0.35f, nullptr,
                        nullptr);
    });
}
KERNEL_BENCHMARK(CrossFade);

}  // namespace

#include "bench_support.h"
#include "luma_fade.h"

namespace {

// The defaults (the Out image's brightness, bright pixels first) at 3 / 10 of
// the transition, where the random frames give a spread of weights.
void LumaFade(benchmark::State& state, FrameSize size, Residency residency) {
    RunAgainstBound(state, size, residency, [size](Pixel32* in, const Pixel32* out) {
        LumaFadeRows(in, out, size.rows, size.columns, 0.3f, 1, 0, nullptr, nullptr);
    });
}
KERNEL_BENCHMARK(LumaFade);

}  // namespace

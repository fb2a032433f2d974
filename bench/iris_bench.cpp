#include "bench_support.h"
#include "iris_render.h"

namespace {

// A wide iris, most of the frame inside it, so that both paths do their full
// work: the span path copies long runs, the pixel path tests every pixel of a
// bounding box that covers the frame and blends a broad soft edge.
IrisParams WideIris(float blend, float eccentricity, float angle) {
    IrisParams p;
    p.centerX = 5;
    p.centerY = -5;
    p.radius = 45;
    p.blend = blend;
    p.eccentricity = eccentricity;
    p.angle = angle;
    return p;
}

void IrisSpanPath(benchmark::State& state, FrameSize size, Residency residency) {
    const IrisParams p = WideIris(0, 20, 0);
    RunAgainstBound(state, size, residency, [size, p](Pixel32* in, const Pixel32* out) {
        RenderIris(p, p, in, out, size.rows, size.columns, RowCallbacks{});
    });
}
KERNEL_BENCHMARK(IrisSpanPath);

void IrisPixelPath(benchmark::State& state, FrameSize size, Residency residency) {
    const IrisParams even = WideIris(15, 20, 30);
    const IrisParams odd = WideIris(15, 20, 31);
    RunAgainstBound(state, size, residency, [size, even, odd](Pixel32* in, const Pixel32* out) {
        RenderIris(even, odd, in, out, size.rows, size.columns, RowCallbacks{});
    });
}
KERNEL_BENCHMARK(IrisPixelPath);

// The same iris with the pixel path's rows drawn by one given kernel: the
// scalar reference, and SSE2 as processors without AVX2 run it.
void IrisPixelPathWith(benchmark::State& state, FrameSize size, Residency residency, SimdLevel kernel) {
    const IrisParams even = WideIris(15, 20, 30);
    const IrisParams odd = WideIris(15, 20, 31);
    RunAgainstBound(state, size, residency, [size, even, odd, kernel](Pixel32* in, const Pixel32* out) {
        RenderIrisWith(kernel, even, odd, in, out, size.rows, size.columns, RowCallbacks{});
    });
}
void IrisPixelPathReference(benchmark::State& state, FrameSize size, Residency residency) {
    IrisPixelPathWith(state, size, residency, SimdLevel::Scalar);
}
KERNEL_BENCHMARK(IrisPixelPathReference);
void IrisPixelPathSse2(benchmark::State& state, FrameSize size, Residency residency) {
    IrisPixelPathWith(state, size, residency, SimdLevel::Sse2);
}
KERNEL_BENCHMARK(IrisPixelPathSse2);

// The pixel path without a soft edge: the ellipse test alone.
void IrisPixelPathHardEdge(benchmark::State& state, FrameSize size, Residency residency) {
    const IrisParams p = WideIris(0, 20, 30);
    RunAgainstBound(state, size, residency, [size, p](Pixel32* in, const Pixel32* out) {
        RenderIris(p, p, in, out, size.rows, size.columns, RowCallbacks{});
    });
}
KERNEL_BENCHMARK(IrisPixelPathHardEdge);

}  // namespace

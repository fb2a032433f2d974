#pragma once
// One row of the matte blend, in forms that give the same words: the exact
// scalar form, kept as the reference, and vector forms. Internal to the matte
// renderers, their tests and benchmarks.

#include <cstdint>

#include "pixel.h"

// The weight times the blend scale, exact in double: both are floats, so the
// product needs at most 48 bits. (q - p) x weight is exact as well (at most 33
// bits), so (q - p) x (weight x scale) rounds the same real number once, as
// ((q - p) x weight) x scale does: the same double, one multiply less.
double MatteScaledWeight(float weight);

// Each byte: (q - p) x scaledWeight + p in double, truncated.
Pixel32 BlendScaled(Pixel32 in, Pixel32 out, double scaledWeight);

// Blends columns pixels of a row in place over in: pixel x takes the scaled
// weight scaledWeights[values[x]], values[x] being its control value 0-255.
using MatteBlendRowFn = void (*)(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                                 const double* scaledWeights);

// The reference: BlendScaled pixel by pixel.
void MatteBlendRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                            const double* scaledWeights);

#if defined(__SSE2__)
// The four bytes of a pixel in two pairs of double lanes, two pixels a step:
// the same conversions, product, sum and truncation as the reference.
void MatteBlendRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const double* scaledWeights);

// One pixel in four double lanes, for processors that have AVX2 (no fused
// multiply-add: the product and the sum are each rounded, as in the reference).
bool MatteBlendRowAvx2Runs();
void MatteBlendRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const double* scaledWeights);
#endif

// The fastest form this build and processor run.
MatteBlendRowFn FastestMatteBlendRow();

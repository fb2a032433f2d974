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

// What a row needs of each control value v's weight, formed once per frame.
enum MatteWeightKind : std::uint8_t { kMatteKeep = 1, kMatteFull = 2, kMatteBlend = 4 };
struct MatteWeightTable {
    double scaled[256];      // MatteScaledWeight of the weight
    std::uint32_t full[256]; // all ones where the weight is 255, else 0
    std::uint8_t kind[256];  // kMatteKeep: weight 0, kMatteFull: 255, kMatteBlend: any other
};
MatteWeightTable MakeMatteWeightTable(const float (&weights)[256]);

// Blends columns pixels of a row in place over in: pixel x takes the weight of
// values[x], its control value 0-255. The weights lie in 0 to 255.
using MatteBlendRowFn = void (*)(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                                 const MatteWeightTable& table);

// The reference: BlendScaled pixel by pixel.
void MatteBlendRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                            const MatteWeightTable& table);

#if defined(__SSE2__)
// Four pixels a step. Where all four weights are 0 or 255 the words follow in
// integers from the closed forms of the arithmetic: weight 0 gives p; weight
// 255 scales by exactly 1 + 127 x 2^-31, which gives q, or q - 1 where
// 0 < q < p. Otherwise the four bytes of each pixel go through two pairs of
// double lanes: the same conversions, product, sum and truncation as the reference.
void MatteBlendRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const MatteWeightTable& table);

// The same steps with one pixel in four double lanes, for processors that have
// AVX2 (no fused multiply-add: the product and the sum are each rounded, as in
// the reference).
bool MatteBlendRowAvx2Runs();
void MatteBlendRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const MatteWeightTable& table);
#endif

// The fastest form this build and processor run.
MatteBlendRowFn FastestMatteBlendRow();

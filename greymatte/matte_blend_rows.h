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
// A whole-number weight k (0 to 255) is exact in integers: k x blendScale is
// (k / 255)(1 + 127 x 2^-31) exactly, so with c = (q - p) x k every double of
// the arithmetic is exact and the byte is p + floor(c / 255) for c >= 0 and
// p - floor(-c / 255) - 1 for c < 0, at least 0.
enum MatteWeightKind : std::uint8_t { kMatteKeep = 1, kMatteWhole = 2, kMatteBlend = 4 };
struct MatteWeightTable {
    double scaled[256];       // MatteScaledWeight of the weight
    std::uint64_t whole[256]; // a whole weight k in four 16-bit lanes, else 0
    std::uint8_t kind[256];   // kMatteKeep: weight 0, kMatteWhole: 1 to 255 whole, kMatteBlend: any other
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
// Four pixels a step. Where all four weights are whole the words follow in
// 16-bit integers (nothing is written where all four are 0). Otherwise the four bytes of each pixel go through two pairs of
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

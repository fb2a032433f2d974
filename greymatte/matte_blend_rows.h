#pragma once
// One row of the matte blend, in forms that give the same words: the exact
// scalar form, kept as the reference, and vector forms. Internal to the matte
// renderers, their tests and benchmarks.

#include <cstddef>
#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"

// The weight times the blend scale, exact in double: both are floats, so the
// product needs at most 48 bits. (q - p) x weight is exact as well (at most 33
// bits), so (q - p) x (weight x scale) rounds the same real number once, as
// ((q - p) x weight) x scale does: the same double, one multiply less.
double MatteScaledWeight(float weight);

// Each byte: (q - p) x scaledWeight + p in double, truncated.
Pixel32 BlendScaled(Pixel32 in, Pixel32 out, double scaledWeight);

// The integer form of one weight's blend. The double arithmetic gives
// p + floor(d x scaledWeight) for d = q - p (0 where that is -1), as long as
// no product d x scaledWeight lies within a hair of a whole number, where
// adding p could round it across. floor(d x scaledWeight) is then
// floor(d x M / 2^16) for an integer multiplier M from 0 to 0x17FFF, which
// 16-bit lanes form as the signed high half of d x (M mod 2^16), plus d once
// more where M is 0x8000 or above: p + d is q. The lanes word is M. Weight 0
// is M 0; the full weight 255, whose scaled weight is just above 1, is
// 0x10001. Found by checking every d from -255 to 255 against the doubles;
// false where no such M gives the reference's bytes for every p and q.
bool MatteIntegerLanes(float weight, std::uint32_t& lanes);
#if defined(__SSE2__)
// The same checks, several d at a time: the same result and lanes for every
// float. The weight table takes this form.
bool MatteIntegerLanesSse2(float weight, std::uint32_t& lanes);
#endif

// What a row needs of each control value's weight, formed once per frame.
struct MatteWeightTable {
    double scaled[256];        // MatteScaledWeight of the weight, for the reference
    std::uint32_t lanes[256];  // MatteIntegerLanes of the weight
    // The lanes word as the vector rows read it: M mod 2^16 in four 16-bit
    // lanes, then in four 0xFFFF where M is 0x8000 or above (the blend starts
    // from q there), else 0.
    alignas(16) std::uint16_t spread[256][8];
    bool integer;              // every weight has its integer form
};
MatteWeightTable MakeMatteWeightTable(const float (&weights)[256]);

// The bytes the next row will read, which a row fetches into the cache as it
// goes so that they are there when that row starts: its In and Out, as long
// as this row's (null: no next row), and its control row (none when it shares
// this row's values).
struct MatteNextRow {
    const Pixel32* in = nullptr;
    const Pixel32* out = nullptr;
    const std::uint8_t* control = nullptr;
    std::size_t controlBytes = 0;
};

// Blends columns pixels of a row in place over in: pixel x takes the weight
// that the table holds for values[x] (the renderers key it by control value,
// or by palette index for an 8-bit control image). The weights lie in 0 to 255. The vector
// forms fetch next's bytes as well.
using MatteBlendRowFn = void (*)(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                                 const MatteWeightTable& table, const MatteNextRow& next);

// The reference: BlendScaled pixel by pixel.
void MatteBlendRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                            const MatteWeightTable& table, const MatteNextRow& next);

// The row of a level: the integer forms in 16-bit lanes, four pixels a step,
// in SSE2, and in AVX2 with all four pixels in one vector; a table without
// every integer form (weights so small that the doubles round them away)
// takes the reference. The reference for Scalar, and where the level does not
// run here.
MatteBlendRowFn MatteBlendRowAt(SimdLevel level);

#pragma once
// The cross fade: every channel moves in a straight line from In to Out.

#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"
#include "row_loop.h"

// The Out image's share in 256ths for a transition time: time x 256 truncated
// toward zero. Times before the start give 0 (the In image), times past the
// end give 256 (the Out image), and NaN gives 0.
std::int32_t CrossFadeWeight(float time);

// Blends one row in place: each channel becomes bits 8-15 of
// I x 256 + (O - I) x weight, for weight 0 to 256. CrossFadeRowScalar is the
// plain reference, and every level agrees with it on every bit;
// CrossFadeRowAt gives a level's row (the reference for Scalar and where the
// level does not run here), CrossFadeRow is the fastest level's.
using CrossFadeRowFn = void (*)(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);
void CrossFadeRowScalar(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);
CrossFadeRowFn CrossFadeRowAt(SimdLevel level);
void CrossFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);

// Blends rows x columns pixels over inImage, even rows at evenRowTime and odd
// rows at oddRowTime. Before each row it reports (row number from 1, rows) and
// asks whether to stop; the row during which a stop was asked is still blended.
// Either callback may be empty. Returns 1.
std::int32_t CrossFadeRender(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                             std::int32_t columns, float evenRowTime, float oddRowTime,
                             const RowCallbacks& callbacks);

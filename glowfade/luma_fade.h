#pragma once
// The luminance fade: a cross fade in which every pixel keeps its own
// schedule. The brightness of the In or the Out pixel (the largest of red,
// green and blue) shifts when that pixel blends from In to Out, bright pixels
// first or dark pixels first. Each pixel's own blend lasts half the
// transition, and the brightest and the darkest pixels are half a transition
// apart.

#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"
#include "row_loop.h"

// The frame's shift of every weight: t x 510 - 255 in double precision,
// truncated toward zero, from -255 at t = 0 to 255 at t = 1. Times outside
// 0..1 give their nearer end (every weight is clamped to 0..255 anyway), and
// NaN gives the start.
std::int32_t LumaFadeOffset(float t);

// The Out pixel's share in 256ths, 0 to 255: the brightness of the In pixel
// when lumaSource is nonzero, else of the Out pixel, turned over to
// 255 - brightness when fadeDirection is 0, plus fadeOffset, clamped.
std::int32_t LumaFadeWeight(Pixel32 in, Pixel32 out, std::int32_t fadeOffset, std::int32_t fadeDirection,
                            std::int32_t lumaSource);

// Blends one row in place, each pixel at its own LumaFadeWeight. fadeOffset
// is a frame's shift, -255 to 255, as LumaFadeOffset gives it.
using LumaFadeRowFn = void (*)(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                               std::int32_t fadeDirection, std::int32_t lumaSource);

// The plain scalar row, kept as the reference; every level writes its words.
void LumaFadeRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                          std::int32_t fadeDirection, std::int32_t lumaSource);

// The row of a level (the reference for Scalar, and where the level does not
// run here); LumaFadeRow is the fastest level's.
LumaFadeRowFn LumaFadeRowAt(SimdLevel level);
void LumaFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                 std::int32_t fadeDirection, std::int32_t lumaSource);

// Renders rows x columns pixels over inImage at the transition time t. Before
// each row it reports (row index from 0, rows) and asks whether to stop; a stop
// leaves that row and all later rows as they were. Either callback may be empty.
// Returns 0 when stopped, otherwise rows. LumaFadeRowsWith draws the rows at
// the given level.
std::int32_t LumaFadeRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                          float t, std::int32_t fadeDirection, std::int32_t lumaSource, const RowCallbacks& callbacks);
std::int32_t LumaFadeRowsWith(SimdLevel level, Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                              std::int32_t columns, float t, std::int32_t fadeDirection, std::int32_t lumaSource,
                              const RowCallbacks& callbacks);

#pragma once
// The two matte renderers: each frame pixel blends from In towards Out with a
// weight set by the brightness of the control pixel that falls on it (nearest
// neighbour) and by the time t of the frame.

#include <cstdint>
#include <vector>

#include "control_image.h"
#include "control_sampling.h"
#include "matte_blend_rows.h"
#include "pixel.h"
#include "row_loop.h"

// The float nearest to 1/255, slightly above it (bit pattern 0x3B808081).
constexpr float kBlendScale = 0.003921568859368562698f;

// Feathered: featherBase = t x 510 as a float; per pixel s = featherBase +
// orderValue - 255 in double; weight 0 below 0 (or NaN), s as a float, at most 255.
float FeatherBase(float t);
float FeatherWeight(float featherBase, int orderValue);

// Hard edge: T = t x 255 truncated, of which the low 8 bits count (a t that is
// not a number gives 0); the weight steps 0, 64, 128, 192, 255 around T.
std::int32_t EdgeThreshold(float t);
std::int32_t EdgeWeight(std::int32_t threshold, int orderValue);

// Render rows x columns pixels over inImage with the control image. direction
// is matteDirection widened with its sign. Before row i they report (i, rows)
// and ask whether to stop; a stop leaves row i and the rest as they were and
// returns 0. A control image of a depth other than 8, 16, 24 or 32 bits draws
// nothing and calls nothing. Either callback may be empty. Returns 1 otherwise.
std::int32_t FeatheredMatteRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                                std::int32_t direction, float t, const ControlImageView& control,
                                const RowCallbacks& callbacks);
std::int32_t HardMatteRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                           std::int32_t direction, float t, const ControlImageView& control,
                           const RowCallbacks& callbacks);

// The Out share of each control value 0-255 for the frame, as each renderer forms it.
void FeatheredWeights(std::int32_t direction, float t, float (&weights)[256]);
void HardEdgeWeights(std::int32_t direction, float t, float (&weights)[256]);

// The frame both renderers share, each row blended with weights[controlValue],
// the control values and the blend formed at the given level (the scalar
// reference where it does not run here); the renderers above take the fastest.
std::int32_t MatteRowsWith(SimdLevel level, Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                           std::int32_t columns, const ControlImageView& control, const float (&weights)[256],
                           const RowCallbacks& callbacks);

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

// A frame of either renderer as its rows see it: the control image's pixels
// that fall on its columns and rows, and the weight table, worked out once for
// any number of bands of its rows.
struct MatteFrame {
    ControlImageView control;
    SimdLevel level = SimdLevel::Scalar;
    MatteBlendRowFn blendRow = nullptr;
    std::int32_t rows = 0, columns = 0;
    std::size_t controlRowBytes = 0;
    std::vector<std::uint32_t> columnOffsets;  // each frame column's byte in a control row
    bool straight = true;                      // frame column x falls on control column x
    std::vector<std::int32_t> controlRows;     // each frame row's control row
    MatteWeightTable table;                    // keyed by palette index for an 8-bit control image
    bool draws = false;
    // Each frame row's weight keys (the control values, or the palette indices
    // of an 8-bit control image), where KeepMatteFrameKeys kept them; empty:
    // the rows form their keys as they go.
    std::vector<const std::uint8_t*> rowKeys;
    std::vector<std::uint8_t> keptKeys;  // those of each control row the frame takes, where rowKeys point
};

// Fills frame for MatteRowsWith's arguments; false when it draws nothing (a
// control image of another depth, or no rows).
bool MatteFrameOf(SimdLevel level, const ControlImageView& control, std::int32_t rows, std::int32_t columns,
                  const float (&weights)[256], MatteFrame& frame);

// The frame's weights replaced, as MatteFrameOf would form them: for frames
// that differ from the last in their time or order alone.
void SetMatteFrameWeights(MatteFrame& frame, const float (&weights)[256]);

// Forms every frame row's weight keys once and keeps them with the frame, for
// a control image that stays for many frames: they depend on neither the time
// nor the order, and are fewer bytes to read than the control rows.
void KeepMatteFrameKeys(MatteFrame& frame);

// Rows firstRow to firstRow + rowCount - 1 of the frame blended over inImage
// from outImage, which point at row firstRow: the words MatteRowsWith gives
// those rows, without callbacks. Nothing when the frame draws nothing.
void DrawMatteRows(const MatteFrame& frame, Pixel32* inImage, const Pixel32* outImage, std::int32_t firstRow,
                   std::int32_t rowCount);

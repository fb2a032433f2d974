#pragma once
// The iris of one field: its parameters, the field times at which they are
// taken, and the pixel geometry derived from them. Portable: no Windows.

#include <cstddef>
#include <cstdint>

#include "field_times.h"

// The six key-framed values of one field, in the editor's order (index 1 to 6).
struct IrisParams {
    float centerX = 0.0f;       // percent of columns from the frame's middle
    float centerY = 0.0f;       // percent of rows from the frame's middle
    float radius = 0.0f;        // percent of the frame's diagonal
    float blend = 0.0f;         // width of the soft edge, percent of the diagonal
    float eccentricity = 0.0f;  // 0 a circle, 100 the flattest ellipse
    float angle = 0.0f;         // degrees
};

constexpr std::int32_t kIrisParamCount = 6;

// The iris's field times: with TRF_INTERLACED and TRF_FIELD_ORDER both set the
// odd rows are half a frame later; otherwise the even rows are, and a frame
// that is not interlaced uses the later time, (position + 0.5) / duration.
FieldTimes IrisFieldTimes(std::int32_t position, std::int32_t duration, std::uint32_t flags);

// Evaluates the six parameters from a locked key-frame block of blockBytes
// bytes (NULL for no settings) at the field times. A parameter the block cannot
// give is 0; the odd field copies the even field's values unless the frame is
// interlaced.
void EvaluateIrisBlock(const void* block, std::size_t blockBytes, std::uint32_t flags, const FieldTimes& times,
                       IrisParams& even, IrisParams& odd);

struct IrisFieldGeometry {
    std::int32_t centerCol = 0;  // may lie outside the frame
    std::int32_t centerRow = 0;
    std::int32_t radiusPx = 0;   // semi-axis along the angle direction
    std::int32_t bandPx = 0;     // soft edge, measured inward from the rim
    float cosAngle = 1.0f;       // cosine and sine of the negated angle
    float sinAngle = 0.0f;
    float cosSq = 1.0f;
    float sinSq = 0.0f;
    float axisScale = 1.0f;      // semi-axis along the angle / semi-axis across it
    float scaleSq = 1.0f;
    std::int32_t outerSq = 0;    // radiusPx squared
    std::int32_t innerSq = 0;    // (radiusPx - bandPx) squared, 0 when bandPx > radiusPx
    std::int32_t colMin = 0, colMax = -1;  // bounding box, inclusive, inside the frame
    std::int32_t rowMin = 0, rowMax = -1;  // both of the field's parity
};

// Radii and soft edges are held to this many pixels, the largest whose square
// still fits the 32-bit outerSq.
constexpr std::int32_t kMaxIrisPx = 46340;

// Stands in for the infinite axisScale at the one eccentricity where the
// ellipse's short axis reaches zero: the ellipse is then the pixels on its long
// axis, and every product stays finite.
constexpr float kThinAxisScale = 67108864.0f;  // 2^26

// Derives both fields' geometry (rows 0, 2, ... and rows 1, 3, ...). Returns
// false when there is nothing to draw: both radii are 0, or the frame has no
// rows or no columns. Parameters that are not finite numbers count as 0; a
// field of negative radius draws nothing (its box is empty).
bool ComputeIrisGeometry(const IrisParams& evenParams, const IrisParams& oddParams, std::int32_t rows,
                         std::int32_t columns, IrisFieldGeometry& even, IrisFieldGeometry& odd);

// Narrows a row range to the rows of one field (parity 0 even, 1 odd): a first
// row of the other parity moves down by one, a last row up by one.
inline void ToFieldParity(std::int64_t& rowMin, std::int64_t& rowMax, int parity) {
    if ((rowMin & 1) != parity) ++rowMin;
    if ((rowMax & 1) != parity) --rowMax;
}

// Conversion to a 32-bit integer truncating toward zero; values beyond its
// range saturate and NaN gives 0, so no conversion is ever undefined.
inline std::int32_t TruncToInt32(double value) {
    if (value != value) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

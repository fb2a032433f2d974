#include "iris_geometry.h"

#include <cmath>
#include <limits>

#include "keyframe.h"
#include "transition_record.h"

namespace {

// Whole turns taken off angles beyond this before the cosine, so that every
// maths library works in its accurate range; smaller angles are used as given.
constexpr double kMaxUnreducedAngle = 1e9;

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

IrisParams Sanitised(const IrisParams& p) {
    return {FiniteOrZero(p.centerX), FiniteOrZero(p.centerY),      FiniteOrZero(p.radius),
            FiniteOrZero(p.blend),   FiniteOrZero(p.eccentricity), FiniteOrZero(p.angle)};
}

std::int32_t ClampPx(std::int32_t px) {
    if (px > kMaxIrisPx) return kMaxIrisPx;
    if (px < -kMaxIrisPx) return -kMaxIrisPx;
    return px;
}

// v becomes 0 when it is not greater than 0, then n - 1 when it is not less
// than n - 1.
std::int32_t ClampToFrame(std::int64_t v, std::int32_t n) {
    if (v <= 0) v = 0;
    if (v >= static_cast<std::int64_t>(n) - 1) v = static_cast<std::int64_t>(n) - 1;
    return static_cast<std::int32_t>(v);
}

// The centre and the radius: all that the test for anything to draw needs.
void Place(const IrisParams& p, std::int32_t rows, std::int32_t columns, double diagonal, IrisFieldGeometry& g) {
    const double cols = columns;
    const double rws = rows;
    g.centerCol = TruncToInt32(cols * p.centerX / 100.0 + cols / 2.0);
    g.centerRow = TruncToInt32(rws * p.centerY / 100.0 + rws / 2.0);
    g.radiusPx = ClampPx(TruncToInt32(diagonal * p.radius / 100.0));
}

float AxisScale(std::int32_t radiusPx, float eccentricity) {
    if (radiusPx == 0) return 1.0f;
    // radiusPx -1 (a negative radius from a damaged block) would divide by
    // zero; its limit leaves the circle.
    const double across = radiusPx + 1.0;
    if (across == 0.0) return 1.0f;
    const double denominator = 1.0 - eccentricity / (100.0 - 100.0 / across);
    if (denominator == 0.0) return kThinAxisScale;
    return static_cast<float>(1.0 / denominator);
}

// The rest of a field's geometry, once its centre and radius are placed.
void Shape(const IrisParams& p, std::int32_t rows, std::int32_t columns, double diagonal, int parity,
           IrisFieldGeometry& g) {
    g.bandPx = ClampPx(TruncToInt32(diagonal * p.blend / 100.0));

    const double pi = std::acos(-1.0);
    double angle = p.angle;
    if (std::fabs(angle) > kMaxUnreducedAngle) angle = std::fmod(angle, 360.0);
    const double a = pi * (-angle / 180.0);
    g.cosAngle = static_cast<float>(std::cos(a));
    g.sinAngle = static_cast<float>(std::sin(a));
    g.cosSq = static_cast<float>(static_cast<double>(g.cosAngle) * g.cosAngle);
    g.sinSq = static_cast<float>(static_cast<double>(g.sinAngle) * g.sinAngle);

    g.outerSq = g.radiusPx * g.radiusPx;
    const std::int64_t inner = static_cast<std::int64_t>(g.radiusPx) - g.bandPx;
    const std::int64_t innerSq = inner < 0 ? 0 : inner * inner;
    g.innerSq = innerSq > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                    : static_cast<std::int32_t>(innerSq);

    g.axisScale = AxisScale(g.radiusPx, p.eccentricity);
    g.scaleSq = static_cast<float>(static_cast<double>(g.axisScale) * g.axisScale);

    // A negative radius (a key extrapolated before the first one, or a damaged
    // block) leaves the field as it is: its box would be turned inside out, and
    // where the frame's edge clamps it back the soft edge would blend with
    // weights beyond 0 to 1, or without a width.
    if (g.radiusPx < 0) {
        g.colMin = 0, g.colMax = -1, g.rowMin = 0, g.rowMax = -1;
        return;
    }
    const std::int64_t r = g.radiusPx;
    g.colMin = ClampToFrame(g.centerCol - r, columns);
    g.colMax = ClampToFrame(g.centerCol + r, columns);
    std::int64_t rowMin = ClampToFrame(g.centerRow - r, rows);
    std::int64_t rowMax = ClampToFrame(g.centerRow + r, rows);
    ToFieldParity(rowMin, rowMax, parity);
    g.rowMin = static_cast<std::int32_t>(rowMin);  // within -1 to rows
    g.rowMax = static_cast<std::int32_t>(rowMax);
}

}  // namespace

FieldTimes IrisFieldTimes(std::int32_t position, std::int32_t duration, std::uint32_t flags) {
    const float now = FrameTime(position, duration, 0.0);
    const float later = FrameTime(position, duration, 0.5);
    if ((flags & TRF_INTERLACED) && (flags & TRF_FIELD_ORDER)) return {now, later};
    return {later, now};
}

void EvaluateIrisBlock(const void* block, std::size_t blockBytes, std::uint32_t flags, const FieldTimes& times,
                       IrisParams& even, IrisParams& odd) {
    auto evaluate = [&](float t, IrisParams& p) {
        float* const values[kIrisParamCount] = {&p.centerX, &p.centerY,      &p.radius,
                                                &p.blend,   &p.eccentricity, &p.angle};
        for (std::int32_t k = 1; k <= kIrisParamCount; ++k) {
            float value = 0.0f;
            if (EvaluateKeyframe(KeyValueForm::Float, k, t, block, blockBytes, &value) == 0) value = 0.0f;
            *values[k - 1] = value;
        }
    };
    even = IrisParams{};
    odd = IrisParams{};
    if (block == nullptr) return;
    evaluate(times.evenRowTime, even);
    odd = even;
    if (flags & TRF_INTERLACED) evaluate(times.oddRowTime, odd);
}

bool ComputeIrisGeometry(const IrisParams& evenParams, const IrisParams& oddParams, std::int32_t rows,
                         std::int32_t columns, IrisFieldGeometry& even, IrisFieldGeometry& odd) {
    even = IrisFieldGeometry{};
    odd = IrisFieldGeometry{};
    if (rows <= 0 || columns <= 0) return false;
    const IrisParams pe = Sanitised(evenParams);
    const IrisParams po = Sanitised(oddParams);

    // The sum of squares is taken wide: for frames beyond 46340 x 46340 it
    // would not fit 32 bits.
    const std::int64_t sumSq = static_cast<std::int64_t>(columns) * columns + static_cast<std::int64_t>(rows) * rows;
    const double diagonal = std::sqrt(static_cast<double>(sumSq));

    Place(pe, rows, columns, diagonal, even);
    Place(po, rows, columns, diagonal, odd);
    if (even.radiusPx == 0 && odd.radiusPx == 0) return false;
    Shape(pe, rows, columns, diagonal, 0, even);
    Shape(po, rows, columns, diagonal, 1, odd);
    return true;
}

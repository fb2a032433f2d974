#pragma once
// One row of the iris's pixel path, in forms that give the same words: the
// exact scalar form, kept as the reference, and a vector form of each level.
// Internal to the iris renderer and its tests; the helpers here are internal
// to each file, so that no copy built for AVX2 can stand in for another.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu_features.h"
#include "iris_geometry.h"
#include "pixel.h"

// What every row of one field needs: the field's bounds and thresholds, and the
// coefficients of its squared distance as the arithmetic uses them.
struct IrisPixelField {
    std::int32_t centerCol, centerRow;
    std::int32_t colMin, colMax;
    std::int32_t innerSq, outerSq;
    std::int32_t coreRadius;  // radiusPx - bandPx, where the soft edge starts
    std::int32_t bandPx;
    // Held as single: GCC 12 at -O2 was seen to vectorise the two
    // (double)(float) roundings of these coefficients into double arithmetic
    // and drop the rounding; a single-precision member keeps it.
    float kx, ky;
    double crossScale;        // scaleSq - 1
    double sinAngle;
    double twiceCosAngle;     // cosAngle and the factor 2 taken as one: scaling by 2 is exact
    // The vector rows take each column's term from here: colTerms[x - colMin]
    // is IrisColumnTerm(f, x) (see IrisColumnTerms). The reference forms its own.
    const double* colTerms;
    // Every distSq from blendFrom to blendTo lies in the soft edge and gives
    // weights that IrisWeightsFitIntegerLanes accepts (see
    // FindIrisIntegerBlendRange); empty (blendFrom > blendTo) when none does.
    std::int32_t blendFrom, blendTo;
};

void FindIrisIntegerBlendRange(IrisPixelField& f);

static inline IrisPixelField MakeIrisPixelField(const IrisFieldGeometry& g) {
    IrisPixelField f;
    f.centerCol = g.centerCol;
    f.centerRow = g.centerRow;
    f.colMin = g.colMin;
    f.colMax = g.colMax;
    f.innerSq = g.innerSq;
    f.outerSq = g.outerSq;
    f.coreRadius = g.radiusPx - g.bandPx;
    f.bandPx = g.bandPx;
    f.kx = static_cast<float>(static_cast<double>(g.sinSq) * g.scaleSq + g.cosSq);
    f.ky = static_cast<float>(static_cast<double>(g.cosSq) * g.scaleSq + g.sinSq);
    f.crossScale = static_cast<double>(g.scaleSq) - 1.0;
    f.sinAngle = g.sinAngle;
    f.twiceCosAngle = 2.0 * g.cosAngle;
    f.colTerms = nullptr;
    FindIrisIntegerBlendRange(f);
    return f;
}

// Truncation toward zero of a term of the squared distance. Within the 32-bit
// range it is the integer conversion; beyond it the term keeps its (already
// whole) magnitude, so that a steep ellipse cannot wrap into a wrong distance.
static inline double TruncTerm(double value) {
    if (std::fabs(value) < 2147483648.0) return static_cast<double>(static_cast<std::int32_t>(value));
    return std::trunc(value);
}

// Column x's share of the squared distance: the same in every row of a field.
static inline double IrisColumnTerm(const IrisPixelField& f, std::int64_t x) {
    const double dx = static_cast<double>(f.centerCol - x);
    return TruncTerm(dx * dx * static_cast<double>(f.kx));
}

// IrisColumnTerm of columns colMin to colMax, in order (empty when there are none).
std::vector<double> IrisColumnTerms(const IrisPixelField& f);

// The row's share of the squared distance, formed once per row.
struct IrisRow {
    double dy;
    double rowTerm;
    // The first words of the row drawn next (In and Out), which the vector
    // rows fetch into the cache while they draw this one; null when none.
    const Pixel32* nextDst = nullptr;
    const Pixel32* nextSrc = nullptr;
};

static inline IrisRow MakeIrisRow(const IrisPixelField& f, std::int64_t y) {
    const double dy = static_cast<double>(f.centerRow - y);
    return {dy, TruncTerm(dy * dy * static_cast<double>(f.ky))};
}

// The weighted sum of each channel, truncated and masked to 8 bits.
static inline Pixel32 BlendIrisPixel(Pixel32 in, Pixel32 out, float inWeight, float outWeight) {
    auto channel = [&](int shift) {
        const double o = (out >> shift) & 0xFF;
        const double i = (in >> shift) & 0xFF;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(o * outWeight + i * inWeight)) & 0xFF;
    };
    return channel(24) << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// The weights of a pixel in the soft edge (innerSq < distSq <= outerSq, which
// needs bandPx > 0): the In pixel's grows from the core to 1 at the rim,
// linear in the elliptical distance.
static inline void IrisEdgeWeights(const IrisPixelField& f, std::int32_t distSq, float& inWeight, float& outWeight) {
    const double q = (std::sqrt(static_cast<double>(distSq)) - f.coreRadius) / f.bandPx;
    inWeight = static_cast<float>(q);
    outWeight = static_cast<float>(1.0 - q);
}

// Whether the blend of two weights can be taken in 32-bit integer lanes (see
// IrisBlendEightAvx2): of the two the greater in [1/2, 1), the lesser at least 2^-9.
static inline bool IrisWeightsFitIntegerLanes(float inWeight, float outWeight) {
    std::uint32_t in, out;
    std::memcpy(&in, &inWeight, sizeof in);
    std::memcpy(&out, &outWeight, sizeof out);
    const std::uint32_t greater = in > out ? in : out, lesser = in > out ? out : in;
    return greater >> 23 == 126 && static_cast<std::int32_t>(lesser) >= 0x3B000000;
}

// The squared distance of pixel x of a row, as the reference tests it.
static inline std::int32_t IrisDistSq(const IrisPixelField& f, const IrisRow& row, std::int64_t x) {
    const double dx = static_cast<double>(f.centerCol - x);
    const double colTerm = IrisColumnTerm(f, x);
    // Left to right, the whole-number terms added last.
    return TruncToInt32(row.dy * dx * f.crossScale * f.sinAngle * f.twiceCosAngle + (colTerm + row.rowTerm));
}

// The exact test and write of pixel x of a row: the reference arithmetic.
static inline void IrisPixel(const IrisPixelField& f, const IrisRow& row, std::int64_t x, Pixel32* dst,
                      const Pixel32* src) {
    const std::int32_t distSq = IrisDistSq(f, row, x);
    if (distSq <= f.innerSq) {
        dst[x] = src[x];
    } else if (distSq <= f.outerSq) {
        // Only reached with bandPx > 0: innerSq equals outerSq otherwise.
        float inWeight, outWeight;
        IrisEdgeWeights(f, distSq, inWeight, outWeight);
        dst[x] = BlendIrisPixel(dst[x], src[x], inWeight, outWeight);
    }
}

// Columns colMin to colMax of one row; dst and src point at the row's first
// word. The vector rows need f.colTerms.
using IrisPixelRowFn = void (*)(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src);

void IrisPixelRowReference(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src);

// Columns first to last of the row, a run that lies wholly inside the core
// (every pixel's IrisDistSq at most innerSq), found from the row's quadratic
// and proven from the two ends; false when no run is found. The vector rows
// copy it whole.
bool IrisCoreRun(const IrisPixelField& f, const IrisRow& row, std::int64_t& first, std::int64_t& last);

// The proof of IrisCoreRun on a guessed run first to last (within colMin to
// colMax): each end that is not deep inside the core moves inward, by 1, 2, 4
// and 8 columns, until it is; false when an end is not found so or the ends
// cross. The quadratic's guess seldom needs a step.
bool IrisProveCoreRun(const IrisPixelField& f, const IrisRow& row, std::int64_t& first, std::int64_t& last);

// Columns from to to of the row, narrowed from colMin to colMax so that every
// column outside them lies beyond the rim, where the reference leaves it
// untouched (IrisDistSq above both outerSq and innerSq), found
// from the row's quadratic and proven at the two new ends; colMin and colMax
// where nothing is proven. The vector rows leave the columns outside untouched.
void IrisRimReach(const IrisPixelField& f, const IrisRow& row, std::int64_t& from, std::int64_t& to);

// The row of a level: SSE2 takes two pixels at a time, AVX2 four, eight to a
// group (no fused multiply-add: every product and sum is rounded on its own,
// as in the reference). The reference for Scalar, and where the level does
// not run here.
IrisPixelRowFn IrisPixelRowAt(SimdLevel level);

#if defined(__SSE2__)
// BlendIrisPixel of eight pixels with the given weights as the AVX2 row forms
// it: in 32-bit integer lanes when of every pixel's two weights the greater is
// in [1/2, 1) and the lesser at least 2^-9, in double lanes otherwise. For
// processors with AVX2.
void IrisBlendEightAvx2(const Pixel32* in, const Pixel32* out, const float* inWeight, const float* outWeight,
                        Pixel32* blended);
#endif

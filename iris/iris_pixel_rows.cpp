// The iris's pixel path row as the arithmetic is told, the reference every
// vector row must equal (iris_test.cpp holds it to the known pixels), and the
// proofs the vector rows rest on: the core run copied whole and the reach of
// the rim (IrisCoreRunTest and IrisRimReachTest in iris_kernel_test.cpp).

#include "iris_pixel_rows.h"
#include "iris_vector_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>


std::vector<double> IrisColumnTerms(const IrisPixelField& f) {
    std::vector<double> terms;
    if (f.colMax >= f.colMin) terms.reserve(static_cast<std::size_t>(f.colMax - f.colMin) + 1);
    for (std::int64_t x = f.colMin; x <= f.colMax; ++x) terms.push_back(IrisColumnTerm(f, x));
    return terms;
}

namespace {

// The computed distSq of a pixel follows the exact quadratic of its row,
// Q = X + kx dx^2 + ky dy^2 with the cross term X = dy dx crossScale sinAngle
// twiceCosAngle (every factor as held, taken exactly), within 2 + 2^-50 of
// the terms' size: the two truncated terms are each within 1, and the seven
// roundings each within 2^-53 of what they round. With every term at most
// kSmallTerm that is within 2.001.
constexpr double kSmallTerm = 274877906944.0;  // 2^38

// Ends of a core run lie this far inside the core, so that the run's inner
// pixels are inside it too: see IrisCoreRun.
constexpr std::int32_t kCoreMargin = 6;

// Ends of a row's stretch beyond the rim lie this far beyond it.
constexpr std::int32_t kRimMargin = 6;

// Whether pixel x's two column-dependent terms are at most kSmallTerm.
bool SmallTerms(const IrisPixelField& f, const IrisRow& row, std::int64_t x) {
    const double dx = static_cast<double>(f.centerCol - x);
    const double cross = row.dy * dx * f.crossScale * f.sinAngle * f.twiceCosAngle;
    const double col = dx * dx * static_cast<double>(f.kx);
    return std::fabs(cross) <= kSmallTerm && col <= kSmallTerm;
}

bool DeepInCore(const IrisPixelField& f, const IrisRow& row, std::int64_t x) {
    return SmallTerms(f, row, x) && IrisDistSq(f, row, x) <= static_cast<std::int64_t>(f.innerSq) - kCoreMargin;
}

// The greater (NoLessThan) or the lesser (NoGreaterThan) of value and bound,
// and bound where value is NaN, as std::fmax and std::fmin give them, without
// the library calls of the 32-bit build.
inline double NoLessThan(double value, double bound) { return value > bound ? value : bound; }
inline double NoGreaterThan(double value, double bound) { return value < bound ? value : bound; }

// The greatest distSq a pixel is written at: a negative soft edge can put
// innerSq beyond outerSq, and the reference tests the core first.
std::int64_t LastWrittenSq(const IrisPixelField& f) { return std::max(f.innerSq, f.outerSq); }

bool FarBeyondRim(const IrisPixelField& f, const IrisRow& row, std::int64_t x) {
    return SmallTerms(f, row, x) && IrisDistSq(f, row, x) >= LastWrittenSq(f) + kRimMargin;
}

// The columns where Q lies below level, as the two roots of
// kx dx^2 + beta dx + gamma = 0 turned into columns; false when Q does not go
// below it. Only a guess, to be proven at whole columns.
bool RootsBelow(const IrisPixelField& f, const IrisRow& row, double level, double& from, double& to) {
    const double kx = f.kx;
    if (!(kx > 0.0) || !(row.rowTerm <= kSmallTerm)) return false;
    const double beta = row.dy * f.crossScale * f.sinAngle * f.twiceCosAngle;
    const double discriminant = beta * beta - 4.0 * kx * (row.rowTerm - level);
    if (!(discriminant > 0.0)) return false;
    const double root = std::sqrt(discriminant);
    from = f.centerCol - (root - beta) / (2.0 * kx);
    to = f.centerCol + (root + beta) / (2.0 * kx);
    return true;
}

}  // namespace

// Along a row Q is convex (kx is not negative), and of its terms X is linear
// and kx dx^2 convex, so what holds at both ends of a run bounds every pixel
// between them. With small terms and distSq at most innerSq - 6 at both ends,
// Q is at most innerSq - 6 + 1 + 2.001 there (the truncation to distSq takes
// off less than 1), so at most that in between, where the computed sum then
// lies below innerSq - 0.99 and its truncation is at most innerSq.
bool IrisCoreRun(const IrisPixelField& f, const IrisRow& row, std::int64_t& first, std::int64_t& last) {
    double below, above;
    if (f.colMin > f.colMax || !RootsBelow(f, row, static_cast<double>(f.innerSq) - kCoreMargin, below, above))
        return false;
    const double from = NoLessThan(std::ceil(below) + 1.0, f.colMin);
    const double to = NoGreaterThan(std::floor(above) - 1.0, f.colMax);
    if (!(from <= to)) return false;
    first = static_cast<std::int64_t>(from);
    last = static_cast<std::int64_t>(to);
    return IrisProveCoreRun(f, row, first, last);
}

bool IrisProveCoreRun(const IrisPixelField& f, const IrisRow& row, std::int64_t& first, std::int64_t& last) {
    // An end that the guess placed too far out moves in, by steps that double.
    for (std::int64_t step = 1; !DeepInCore(f, row, first); step *= 2) {
        if (step > 8) return false;
        first += step;
        if (first > last) return false;
    }
    for (std::int64_t step = 1; !DeepInCore(f, row, last); step *= 2) {
        if (step > 8) return false;
        last -= step;
        if (first > last) return false;
    }
    return true;
}

// Left of its vertex Q falls along the row, right of it Q rises, so Q at a
// column on the vertex's side bounds Q at every column beyond it. With small
// terms at both ends of such a stretch (which bounds them in between: X is
// linear, kx dx^2 convex) and distSq at least L + 6 at its inner end, where L
// is the greater of innerSq and outerSq, Q is at least L + 6 - 2.001 there and
// so all along the stretch, where the computed sum then lies above L + 1.99
// and its truncation beyond L: the pixel is left untouched. The vertex, at
// centerCol + beta / (2 kx), must lie a whole column inside the stretch's
// inner end: far more than its rounding error while the terms are small.
void IrisRimReach(const IrisPixelField& f, const IrisRow& row, std::int64_t& from, std::int64_t& to) {
    from = f.colMin;
    to = f.colMax;
    double below, above;
    if (f.colMin > f.colMax || !RootsBelow(f, row, static_cast<double>(LastWrittenSq(f) + kRimMargin), below, above))
        return;
    const double vertex = 0.5 * (below + above);
    // The last column of the left stretch and the first of the right one, each
    // moved outward, by steps that double, until it proves to lie beyond the rim.
    if (below - 1.0 > f.colMin && SmallTerms(f, row, f.colMin)) {
        std::int64_t end = static_cast<std::int64_t>(NoGreaterThan(std::floor(below) - 1.0, f.colMax));
        for (std::int64_t step = 1; end >= f.colMin && step <= 16; end -= step, step *= 2)
            if (static_cast<double>(end) + 1.0 <= vertex && FarBeyondRim(f, row, end)) {
                from = end + 1;
                break;
            }
    }
    if (above + 1.0 < f.colMax && SmallTerms(f, row, f.colMax)) {
        std::int64_t end = static_cast<std::int64_t>(NoLessThan(std::ceil(above) + 1.0, f.colMin));
        for (std::int64_t step = 1; end <= f.colMax && step <= 16; end += step, step *= 2)
            if (static_cast<double>(end) - 1.0 >= vertex && FarBeyondRim(f, row, end)) {
                to = end - 1;
                break;
            }
    }
}

// Along the soft edge q, and with it inWeight, does not fall as distSq grows
// (square root, subtraction, division by a positive bandPx and rounding to
// single all keep order), and outWeight does not rise. Each bound of
// IrisWeightsFitIntegerLanes holds on one side of a single distSq (the greater
// weight is always at least 1/2, as one of q and 1 - q is), so the distSq that
// fit form one run, found from a point inside it by bisection at each end.
void FindIrisIntegerBlendRange(IrisPixelField& f) {
    f.blendFrom = 1;
    f.blendTo = 0;
    if (f.bandPx <= 0 || f.innerSq >= f.outerSq) return;
    const auto fits = [&f](std::int64_t distSq) {
        float inWeight, outWeight;
        IrisEdgeWeights(f, static_cast<std::int32_t>(distSq), inWeight, outWeight);
        return IrisWeightsFitIntegerLanes(inWeight, outWeight);
    };
    // Where q is nearest 1/2: halfway across the soft edge, or the end of it
    // nearer that (a soft edge wider than the radius starts beyond 1/2). The
    // weights fit there if anywhere: away from 1/2 the lesser weight falls
    // and the greater rises.
    const double halfway = f.coreRadius + 0.5 * f.bandPx;
    const double halfwaySq = halfway > 0.0 ? halfway * halfway : 0.0;
    const std::int64_t inside = std::min<std::int64_t>(
        std::max<std::int64_t>(static_cast<std::int64_t>(halfwaySq), std::int64_t{f.innerSq} + 1), f.outerSq);
    if (!fits(inside)) return;
    std::int64_t low = std::int64_t{f.innerSq} + 1, high = inside;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (fits(middle)) high = middle;
        else low = middle + 1;
    }
    f.blendFrom = static_cast<std::int32_t>(low);
    low = inside;
    high = f.outerSq;
    while (low < high) {
        const std::int64_t middle = low + (high - low + 1) / 2;
        if (fits(middle)) low = middle;
        else high = middle - 1;
    }
    f.blendTo = static_cast<std::int32_t>(low);
}

void IrisPixelRowReference(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    for (std::int64_t x = f.colMin; x <= f.colMax; ++x) IrisPixel(f, row, x, dst, src);
}

IrisPixelRowFn IrisPixelRowAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(IrisPixelRowReference, IrisPixelRowSse2, IrisPixelRowAvx2));
}

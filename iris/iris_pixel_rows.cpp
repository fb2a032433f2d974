#include "iris_pixel_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cpu_features.h"
#include "prefetch.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

void IrisPixelRowReference(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    for (std::int64_t x = f.colMin; x <= f.colMax; ++x) IrisPixel(f, row, x, dst, src);
}

#if defined(__SSE2__)

// The vector rows copy a row's core run (see IrisCoreRun) whole and work
// through the rest in blocks of up to kIrisBlock pixels, a whole number of
// groups (four pixels in SSE2, eight in AVX2), in two passes. The first forms
// each pixel's distSq and, for a group with a pixel in the soft edge, the
// root and the quotient (and in SSE2 the weights); the second writes each
// pixel the word its test selects: Out inside the core, the blend in the soft
// edge, In beyond the rim, without a branch per pixel. The long roots and
// quotients depend on nothing but distSq and nothing waits on them until the
// second pass, so that the processor can take several at once. Columns left
// over, fewer than a group, go through the reference in SSE2 and as one group
// in copies of their words in AVX2; DrawRow keeps them to rows without a core
// run.
//
// The reference's operations go through double lanes unchanged: IEEE
// multiplication, addition, square root and division round the same in a lane
// as alone. distSq is held to the 32-bit range before its conversion, so that
// a steep ellipse's terms truncate and saturate as in TruncToInt32 (a NaN,
// which finite terms cannot give, would become -2^31 rather than 0: core
// either way).
namespace {

constexpr int kIrisBlock = 64;

// The widest group of pixels the vector rows take at a step (AVX2's); the
// narrower ones divide it.
constexpr int kWidestGroup = 8;

// Pixels a block of the row from x to last takes: up to kIrisBlock, in whole
// groups of `group` pixels.
template <int group>
inline int BlockPixels(std::int64_t x, std::int64_t last) {
    const std::int64_t left = last - x + 1;
    return left >= kIrisBlock ? kIrisBlock : static_cast<int>(left & -std::int64_t{group});
}

// The channel at bit `shift` of four words, as four 32-bit lanes.
inline __m128i Channel(__m128i words, int shift) {
    return _mm_and_si128(_mm_srl_epi32(words, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(0xFF));
}

inline int LaneMask(__m128i lanes) { return _mm_movemask_ps(_mm_castsi128_ps(lanes)); }

inline __m128i Select(__m128i mask, __m128i whereSet, __m128i whereClear) {
    return _mm_or_si128(_mm_and_si128(mask, whereSet), _mm_andnot_si128(mask, whereClear));
}

// BlendIrisPixel of four pixels, channel by channel: each channel of the four
// in two pairs of double lanes, against the pixels' own widened weights. The
// same products, sums and truncations, so the same bits.
inline __m128i BlendFourSse2(__m128i in, __m128i out, const double* inWeight, const double* outWeight) {
    const __m128d inLow = _mm_loadu_pd(inWeight), inHigh = _mm_loadu_pd(inWeight + 2);
    const __m128d outLow = _mm_loadu_pd(outWeight), outHigh = _mm_loadu_pd(outWeight + 2);
    __m128i words = _mm_setzero_si128();
    for (int shift = 0; shift < 32; shift += 8) {
        const __m128i i = Channel(in, shift);
        const __m128i o = Channel(out, shift);
        const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(o), outLow), _mm_mul_pd(_mm_cvtepi32_pd(i), inLow));
        const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(o, o)), outHigh),
                                        _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(i, i)), inHigh));
        const __m128i c = _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
        // Each channel masked to 8 bits, as the reference does.
        words = _mm_or_si128(words, _mm_sll_epi32(_mm_and_si128(c, _mm_set1_epi32(0xFF)), _mm_cvtsi32_si128(shift)));
    }
    return words;
}

// The second pass over a block of `count` pixels from `to` and `from`, in
// groups of four: distSq gives each pixel's test, the weights its blend.
inline void WriteBlock(const std::int32_t* distSq, const double* inWeight, const double* outWeight, int count,
                       __m128i innerSq, __m128i outerSq, Pixel32* to, const Pixel32* from) {
    for (int k = 0; k < count; k += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(distSq + k));
        const __m128i beyondCore = _mm_cmpgt_epi32(d, innerSq);
        const __m128i beyondRim = _mm_cmpgt_epi32(d, outerSq);
        const int untouched = LaneMask(_mm_and_si128(beyondCore, beyondRim));
        if (untouched == 15) continue;
        __m128i* const words = reinterpret_cast<__m128i*>(to + k);
        const __m128i outWords = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        const int notCore = LaneMask(beyondCore);
        if (notCore == 0) {
            _mm_storeu_si128(words, outWords);
            continue;
        }
        const __m128i inWords = _mm_loadu_si128(words);
        __m128i kept = inWords;
        if ((notCore & ~untouched) != 0)
            kept = Select(beyondRim, inWords, BlendFourSse2(inWords, outWords, inWeight + k, outWeight + k));
        _mm_storeu_si128(words, Select(beyondCore, kept, outWords));
    }
}

inline void ReferencePixels(const IrisPixelField& f, const IrisRow& row, std::int64_t x, std::int64_t count,
                            Pixel32* dst, const Pixel32* src) {
    for (std::int64_t k = 0; k < count; ++k) IrisPixel(f, row, x + k, dst, src);
}

// The next row's words, fetched a few cache lines at a time as the blocks of
// this row are drawn. A row's blocks are mostly arithmetic; fetching meanwhile
// keeps the memory busy, where the processor's own prefetching stalls at every
// row's start and between the passes.
struct RowAhead {
    const char* dst;
    const char* src;
    const char* dstEnd;
};

constexpr int kAheadLinesPerBlock = 8;  // of each image: about a row's width over the blocks of a row
constexpr int kCacheLine = 64;

// The next row is fetched over this row's columns from to to: the next row's
// own reach differs from it by a few pixels.
inline RowAhead MakeRowAhead(const IrisRow& row, std::int64_t from, std::int64_t to) {
    if (row.nextDst == nullptr || row.nextSrc == nullptr || from > to) return {nullptr, nullptr, nullptr};
    return {reinterpret_cast<const char*>(row.nextDst + from), reinterpret_cast<const char*>(row.nextSrc + from),
            reinterpret_cast<const char*>(row.nextDst + to + 1)};
}

inline void FetchAhead(RowAhead& ahead) {
    for (int k = 0; k < kAheadLinesPerBlock && ahead.dst < ahead.dstEnd; ++k) {
        FetchLine(ahead.dst);
        FetchLine(ahead.src);
        ahead.dst += kCacheLine;
        ahead.src += kCacheLine;
    }
}

using DrawColumnsFn = void (*)(const IrisPixelField& f, const IrisRow& row, std::int64_t x, std::int64_t last,
                               Pixel32* dst, const Pixel32* src, RowAhead& ahead);

// A row drawn by drawColumns over the columns the rim may reach (see
// IrisRimReach), but for its core run, which is copied whole.
template <DrawColumnsFn drawColumns>
void DrawRow(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    std::int64_t from, to;
    IrisRimReach(f, row, from, to);
    RowAhead ahead = MakeRowAhead(row, from, to);
    std::int64_t first, last;
    if (!IrisCoreRun(f, row, first, last) || first < from || last > to) {
        drawColumns(f, row, from, to, dst, src, ahead);
        return;
    }
    // The core run gives up a few columns at each end, drawn as core pixels
    // by the vector rows, so that the columns on each side of it come in
    // whole groups and no group is cut short.
    constexpr int g = kWidestGroup;
    first = std::min(from + (first - from + g - 1) / g * g, last + 1);
    last = std::max(to - (to - last + g - 1) / g * g, first - 1);
    drawColumns(f, row, from, first - 1, dst, src, ahead);
    std::memcpy(dst + first, src + first, static_cast<std::size_t>(last - first + 1) * sizeof(Pixel32));
    drawColumns(f, row, last + 1, to, dst, src, ahead);
}

}  // namespace

namespace {

// Columns x to last of the row, x not before colMin.
void DrawColumnsSse2(const IrisPixelField& f, const IrisRow& row, std::int64_t x, std::int64_t last, Pixel32* dst,
                     const Pixel32* src, RowAhead& ahead) {
    const __m128d low = _mm_set1_pd(-2147483648.0);
    const __m128d high = _mm_set1_pd(2147483647.0);
    const __m128i innerSq = _mm_set1_epi32(f.innerSq);
    const __m128i outerSq = _mm_set1_epi32(f.outerSq);

    alignas(16) std::int32_t distSq[kIrisBlock];
    alignas(16) double inWeight[kIrisBlock], outWeight[kIrisBlock];

    // dx of pixels x and x + 1, exact whole numbers stepped by an exact 2.
    __m128d dx = _mm_set_pd(static_cast<double>(f.centerCol - (x + 1)), static_cast<double>(f.centerCol - x));
    for (int count; (count = BlockPixels<4>(x, last)) > 0; x += count) {
        FetchAhead(ahead);
        const double* const colTerms = f.colTerms + (x - f.colMin);
        for (int k = 0; k < count; k += 2, dx = _mm_sub_pd(dx, _mm_set1_pd(2.0))) {
            const __m128d cross = _mm_mul_pd(
                _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(row.dy), dx), _mm_set1_pd(f.crossScale)),
                           _mm_set1_pd(f.sinAngle)),
                _mm_set1_pd(f.twiceCosAngle));
            const __m128d sum = _mm_add_pd(cross, _mm_add_pd(_mm_loadu_pd(colTerms + k), _mm_set1_pd(row.rowTerm)));
            const __m128i d = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(sum, low), high));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(distSq + k), d);
            const __m128i inEdge = _mm_andnot_si128(_mm_cmpgt_epi32(d, outerSq), _mm_cmpgt_epi32(d, innerSq));
            if ((LaneMask(inEdge) & 3) == 0) continue;
            // A lane outside the soft edge takes outerSq, which lies in it, so
            // that no lane takes a root or a quotient the reference would not.
            const __m128i edgeSq = Select(inEdge, d, outerSq);
            const __m128d q = _mm_div_pd(
                _mm_sub_pd(_mm_sqrt_pd(_mm_cvtepi32_pd(edgeSq)), _mm_set1_pd(f.coreRadius)), _mm_set1_pd(f.bandPx));
            _mm_storeu_pd(inWeight + k, _mm_cvtps_pd(_mm_cvtpd_ps(q)));
            _mm_storeu_pd(outWeight + k, _mm_cvtps_pd(_mm_cvtpd_ps(_mm_sub_pd(_mm_set1_pd(1.0), q))));
        }
        WriteBlock(distSq, inWeight, outWeight, count, innerSq, outerSq, dst + x, src + x);
    }
    ReferencePixels(f, row, x, last - x + 1, dst, src);
}

}  // namespace

void IrisPixelRowSse2(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    DrawRow<DrawColumnsSse2>(f, row, dst, src);
}

namespace {

#define IRIS_AVX2 __attribute__((target("avx2")))
#define IRIS_AVX2_LAMBDA __attribute__((target("avx2")))

// A byte shuffle that takes byte `low` of each 128-bit half into the low byte
// of the half's first 64-bit lane and byte `high` into that of its second,
// zeros elsewhere: one channel of two pixels per half, ready for 64-bit lanes.
IRIS_AVX2 inline __m256i PickIntoQuads(int low, int high) {
    const char l = static_cast<char>(low), h = static_cast<char>(high);
    return _mm256_setr_epi8(l, -1, -1, -1, -1, -1, -1, -1, h, -1, -1, -1, -1, -1, -1, -1,  //
                            l, -1, -1, -1, -1, -1, -1, -1, h, -1, -1, -1, -1, -1, -1, -1);
}

// BlendIrisPixel of eight pixels: each channel in two fours of double lanes,
// pixels 0, 1, 4 and 5 in one and 2, 3, 6 and 7 in the other (the order in
// which a byte shuffle within each half of the words reaches them), against
// the pixels' widened single-precision weights, held in that order. The same
// products, sums and truncations as the reference, so the same bits.
IRIS_AVX2 inline __m256i BlendEightAvx2(__m256i in, __m256i out, __m256d inFirst, __m256d inSecond, __m256d outFirst,
                                        __m256d outSecond) {
    // A channel c in the low bits of 2^52 is the double 2^52 + c, exactly.
    const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
    auto toDouble = [&](__m256i words, __m256i take) IRIS_AVX2_LAMBDA {
        return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_shuffle_epi8(words, take), exponent)), two52);
    };
    __m256i channels[4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        const __m256i first = PickIntoQuads(c, c + 4);
        const __m256i second = PickIntoQuads(c + 8, c + 12);
        const __m128i low = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(toDouble(out, first), outFirst),
                                                              _mm256_mul_pd(toDouble(in, first), inFirst)));
        const __m128i high = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(toDouble(out, second), outSecond),
                                                               _mm256_mul_pd(toDouble(in, second), inSecond)));
        // Each channel masked to 8 bits, as the reference does.
        channels[c] = _mm256_and_si256(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                                       _mm256_set1_epi32(0xFF));
    }
    // Within each half: pixels (0, 1, 4, 5) and (2, 3, 6, 7), channel by
    // channel; then each pixel's channels together and the pixels in order.
    const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(channels[0], channels[1]),
                                               _mm256_packs_epi32(channels[2], channels[3]));
    const __m256i pixels = _mm256_shuffle_epi8(
        planar, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    return _mm256_permute4x64_epi64(pixels, _MM_SHUFFLE(3, 1, 2, 0));
}

// Weights in 32-bit integer lanes. The reference's sum o ow + i iw is of two
// products exact in double, so it rounds once from the exact sum. A single
// weight w in [2^-9, 1) is sig 2^(p - 32): its 24-bit significand sig and
// p = 0 to 8 places. The exact sum is then S 2^-32, S = o sigO 2^pO + i sigI
// 2^pI, a multiple of 2^-32 below 2^9: exactly a double, truncated to
// floor(S / 2^32). Each product o sig is below 2^32. When one weight is at
// least 1/2 (p = 8), as one of q and 1 - q always is, the whole part of
// S / 2^8 is its product plus the other's shifted right by 8 - p (only that
// one has bits to drop), and the result is the top byte of that whole part:
// of a 32-bit sum, which wraps as the reference's mask to 8 bits does.
// A weight of 1, which only the rim itself or a q within 2^-25 of 1 gives,
// takes the double lanes, and so does the weight of 0 beside it.
constexpr std::int32_t kHalfExponent = 126;        // the exponent field of singles in [1/2, 1)
constexpr std::int32_t kSingleLeast = 0x3B000000;  // the bits of 2^-9

// Lanes whose two single weights take the integer lanes: the greater in
// [1/2, 1), the lesser at least 2^-9. Ordered as unsigned integers, the bits
// of positive singles follow their values, and those of negative ones, which
// have bit 31 set, come after them; so do a NaN's after 1's.
IRIS_AVX2 inline __m256i WeightsFit(__m256i inBits, __m256i outBits) {
    const __m256i greater = _mm256_max_epu32(inBits, outBits);
    const __m256i lesser = _mm256_min_epu32(inBits, outBits);
    const __m256i greaterFits = _mm256_cmpeq_epi32(_mm256_srli_epi32(greater, 23), _mm256_set1_epi32(kHalfExponent));
    // Below the greater, the lesser is below 1 and a signed compare holds for it.
    const __m256i lesserFits = _mm256_cmpgt_epi32(lesser, _mm256_set1_epi32(kSingleLeast - 1));
    return _mm256_and_si256(greaterFits, lesserFits);
}

// The channel at byte c of eight words, in 32-bit lanes.
IRIS_AVX2 inline __m256i ChannelLanes(__m256i words, int c) {
    if (c == 0) return _mm256_and_si256(words, _mm256_set1_epi32(0xFF));
    if (c == 3) return _mm256_srli_epi32(words, 24);
    const char b = static_cast<char>(c), z = -1;
    return _mm256_shuffle_epi8(words, _mm256_setr_epi8(b, z, z, z, b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z,  //
                                                       b, z, z, z, b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z));
}

// The top byte of each 32-bit lane moved to byte c, zeros elsewhere.
IRIS_AVX2 inline __m256i TopByteTo(__m256i lanes, int c) {
    if (c == 3) return _mm256_and_si256(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u)));
    alignas(32) char take[32];
    for (int k = 0; k < 32; ++k) take[k] = (k & 3) == c ? static_cast<char>((k & 12) + 3) : -1;
    return _mm256_shuffle_epi8(lanes, _mm256_load_si256(reinterpret_cast<const __m256i*>(take)));
}

// A fitting weight's 24-bit significand sig, and 8 - p.
IRIS_AVX2 inline __m256i Significand(__m256i bits) {
    return _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)), _mm256_set1_epi32(0x800000));
}

IRIS_AVX2 inline __m256i PlacesBelowHalf(__m256i bits) {
    return _mm256_sub_epi32(_mm256_set1_epi32(kHalfExponent), _mm256_srli_epi32(bits, 23));
}

// BlendIrisPixel of eight pixels whose weights fit (WeightsFit), pixels in
// order, from the bits of their weights: each product o sig in a 32-bit lane,
// shifted right by 8 - p, the two added.
IRIS_AVX2 inline __m256i BlendEightInteger(__m256i in, __m256i out, __m256i inBits, __m256i outBits) {
    const __m256i inSignificand = Significand(inBits), outSignificand = Significand(outBits);
    const __m256i inShift = PlacesBelowHalf(inBits), outShift = PlacesBelowHalf(outBits);
    __m256i words = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        const __m256i sum =
            _mm256_add_epi32(_mm256_srlv_epi32(_mm256_mullo_epi32(ChannelLanes(out, c), outSignificand), outShift),
                             _mm256_srlv_epi32(_mm256_mullo_epi32(ChannelLanes(in, c), inSignificand), inShift));
        words = _mm256_or_si256(words, TopByteTo(sum, c));
    }
    return words;
}

// Single weights of eight pixels in order, widened in BlendEightAvx2's order.
IRIS_AVX2 inline void Widen(__m256 w, __m256d& first, __m256d& second) {
    const __m256 halves = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(w), _MM_SHUFFLE(3, 1, 2, 0)));
    first = _mm256_cvtps_pd(_mm256_castps256_ps128(halves));
    second = _mm256_cvtps_pd(_mm256_extractf128_ps(halves, 1));
}

// BlendIrisPixel of eight pixels from the bits of their single weights, in
// order: in integer lanes when the weights of every lane in `edge` fit, in
// double lanes otherwise.
IRIS_AVX2 inline __m256i BlendEight(__m256i in, __m256i out, __m256i inBits, __m256i outBits, __m256i edge) {
    if (_mm256_testc_si256(WeightsFit(inBits, outBits), edge)) return BlendEightInteger(in, out, inBits, outBits);
    __m256d inFirst, inSecond, outFirst, outSecond;
    Widen(_mm256_castsi256_ps(inBits), inFirst, inSecond);
    Widen(_mm256_castsi256_ps(outBits), outFirst, outSecond);
    return BlendEightAvx2(in, out, inFirst, inSecond, outFirst, outSecond);
}

// Eight 32-bit words from memory, aligned or not.
IRIS_AVX2 inline __m256i LoadWords(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// The bits of eight doubles, four and four, each rounded to single precision.
IRIS_AVX2 inline __m256i SinglesOf(__m256d low, __m256d high) {
    return _mm256_castps_si256(
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1));
}

// The single weights of eight pixels, in order, from their quotients: q and
// 1 - q, as bits.
IRIS_AVX2 inline void WeightsEight(const double* quotient, __m256i& inBits, __m256i& outBits) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d q0123 = _mm256_load_pd(quotient), q4567 = _mm256_load_pd(quotient + 4);
    inBits = SinglesOf(q0123, q4567);
    outBits = SinglesOf(_mm256_sub_pd(one, q0123), _mm256_sub_pd(one, q4567));
}

// WriteBlock in groups of eight, with BlendEight and the quotients the first
// pass left: the weights are rounded to single precision here, not there,
// for the first pass's roots and quotients run best with little else
// waiting on them. A group wholly in the soft edge, as most are, takes the
// blend alone, without the tests and selections of the other groups.
IRIS_AVX2 void WriteBlockAvx2(const std::int32_t* distSq, const double* quotient, int count,
                              __m256i innerSq, __m256i outerSq, Pixel32* to, const Pixel32* from) {
    for (int k = 0; k < count; k += 8) {
        const __m256i d = LoadWords(distSq + k);
        const __m256i beyondCore = _mm256_cmpgt_epi32(d, innerSq);
        const __m256i beyondRim = _mm256_cmpgt_epi32(d, outerSq);
        const __m256i inEdge = _mm256_andnot_si256(beyondRim, beyondCore);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(inEdge)) == 255) {
            __m256i* const words = reinterpret_cast<__m256i*>(to + k);
            __m256i inBits, outBits;
            WeightsEight(quotient + k, inBits, outBits);
            _mm256_storeu_si256(words, BlendEight(LoadWords(words), LoadWords(from + k), inBits, outBits, inEdge));
            continue;
        }
        const int untouched = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(beyondCore, beyondRim)));
        if (untouched == 255) continue;
        __m256i* const words = reinterpret_cast<__m256i*>(to + k);
        const __m256i outWords = LoadWords(from + k);
        const int notCore = _mm256_movemask_ps(_mm256_castsi256_ps(beyondCore));
        if (notCore == 0) {
            _mm256_storeu_si256(words, outWords);
            continue;
        }
        const __m256i inWords = LoadWords(words);
        __m256i kept = inWords;
        if ((notCore & ~untouched) != 0) {
            __m256i inBits, outBits;
            WeightsEight(quotient + k, inBits, outBits);
            kept = _mm256_blendv_epi8(BlendEight(inWords, outWords, inBits, outBits, inEdge), inWords, beyondRim);
        }
        _mm256_storeu_si256(words, _mm256_blendv_epi8(outWords, kept, beyondCore));
    }
}

// distSq of the four pixels whose dx are given, held to the 32-bit range, as
// doubles: truncated in double lanes, so each is exactly the integer
// TruncToInt32 gives, and the root can be taken without a round trip
// through integer lanes.
IRIS_AVX2 inline __m256d DistSqFour(const IrisPixelField& f, const IrisRow& row, __m256d dx, const double* colTerms) {
    const __m256d cross = _mm256_mul_pd(
        _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(row.dy), dx), _mm256_set1_pd(f.crossScale)),
                      _mm256_set1_pd(f.sinAngle)),
        _mm256_set1_pd(f.twiceCosAngle));
    const __m256d sum = _mm256_add_pd(cross, _mm256_add_pd(_mm256_loadu_pd(colTerms), _mm256_set1_pd(row.rowTerm)));
    return _mm256_round_pd(
        _mm256_min_pd(_mm256_max_pd(sum, _mm256_set1_pd(-2147483648.0)), _mm256_set1_pd(2147483647.0)),
        _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// The soft edge's bounds, start and width as doubles, formed once per call.
struct EdgeScale {
    __m256d innerSq, outerSq, coreRadius, bandPx;
};

// Lanes of four distSq in the soft edge.
IRIS_AVX2 inline __m256d InEdge(const EdgeScale& e, __m256d distSq) {
    return _mm256_andnot_pd(_mm256_cmp_pd(distSq, e.outerSq, _CMP_GT_OQ), _mm256_cmp_pd(distSq, e.innerSq, _CMP_GT_OQ));
}

// The quotients q = (root - coreRadius) / bandPx of four pixels from their
// distSq.
IRIS_AVX2 inline __m256d Quotient(const EdgeScale& e, __m256d distSq) {
    return _mm256_div_pd(_mm256_sub_pd(_mm256_sqrt_pd(distSq), e.coreRadius), e.bandPx);
}

}  // namespace

bool IrisPixelRowAvx2Runs() { return CpuHasAvx2(); }

namespace {

// The first pass over a group of eight pixels, whose dx are dx and dx - 4:
// distSq of each and, for a group with a pixel in the soft edge, the
// quotients. Lanes not set in `lanes` take distSq INT32_MAX.
IRIS_AVX2 inline void FormGroupAvx2(const IrisPixelField& f, const IrisRow& row, __m256d dx, const double* colTerms,
                                    const __m256i* lanes, const EdgeScale& edge, std::int32_t* distSq,
                                    double* quotient) {
    __m256d first = DistSqFour(f, row, dx, colTerms);
    __m256d second = DistSqFour(f, row, _mm256_sub_pd(dx, _mm256_set1_pd(4.0)), colTerms + 4);
    if (lanes != nullptr) {
        // Each 32-bit lane mask widened to 64 bits.
        auto wide = [&](__m128i mask) IRIS_AVX2_LAMBDA { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(mask)); };
        const __m256d beyond = _mm256_set1_pd(2147483647.0);
        first = _mm256_blendv_pd(beyond, first, wide(_mm256_castsi256_si128(*lanes)));
        second = _mm256_blendv_pd(beyond, second, wide(_mm256_extracti128_si256(*lanes, 1)));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(distSq),
                       _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(first)),
                                               _mm256_cvttpd_epi32(second), 1));
    const __m256d firstInEdge = InEdge(edge, first), secondInEdge = InEdge(edge, second);
    const __m256d anyInEdge = _mm256_or_pd(firstInEdge, secondInEdge);
    if (_mm256_testz_pd(anyInEdge, anyInEdge)) return;
    // A group wholly in the soft edge, as most are, takes its roots as they
    // are. Elsewhere a lane outside the soft edge takes outerSq, which lies in
    // it, so that no lane takes a root or a quotient the reference would not.
    if (_mm256_testc_pd(_mm256_and_pd(firstInEdge, secondInEdge), _mm256_castsi256_pd(_mm256_set1_epi32(-1)))) {
        _mm256_store_pd(quotient, Quotient(edge, first));
        _mm256_store_pd(quotient + 4, Quotient(edge, second));
        return;
    }
    _mm256_store_pd(quotient, Quotient(edge, _mm256_blendv_pd(edge.outerSq, first, firstInEdge)));
    _mm256_store_pd(quotient + 4, Quotient(edge, _mm256_blendv_pd(edge.outerSq, second, secondInEdge)));
}

IRIS_AVX2 void DrawColumnsAvx2(const IrisPixelField& f, const IrisRow& row, std::int64_t x, std::int64_t last,
                               Pixel32* dst, const Pixel32* src, RowAhead& ahead) {
    const __m256i innerSq = _mm256_set1_epi32(f.innerSq);
    const __m256i outerSq = _mm256_set1_epi32(f.outerSq);
    const EdgeScale edge{_mm256_set1_pd(f.innerSq), _mm256_set1_pd(f.outerSq), _mm256_set1_pd(f.coreRadius),
                         _mm256_set1_pd(f.bandPx)};

    alignas(32) std::int32_t distSq[kIrisBlock];
    alignas(32) double quotient[kIrisBlock];

    const double dx0 = static_cast<double>(f.centerCol - x);
    __m256d dx = _mm256_set_pd(dx0 - 3.0, dx0 - 2.0, dx0 - 1.0, dx0);
    for (int count; (count = BlockPixels<kWidestGroup>(x, last)) > 0; x += count) {
        FetchAhead(ahead);
        const double* const colTerms = f.colTerms + (x - f.colMin);
        for (int k = 0; k < count; k += 8, dx = _mm256_sub_pd(dx, _mm256_set1_pd(8.0)))
            FormGroupAvx2(f, row, dx, colTerms + k, nullptr, edge, distSq + k, quotient + k);
        WriteBlockAvx2(distSq, quotient, count, innerSq, outerSq, dst + x, src + x);
    }
    // The last few columns, fewer than a group, are drawn as one in copies of
    // their words and terms. The lanes beyond them take distSq INT32_MAX:
    // beyond the rim (outerSq is at most 46340^2), or inside a core that a
    // negative soft edge saturates to INT32_MAX; so they take no root or
    // quotient, and only the columns' own words are copied back.
    const int tail = static_cast<int>(last - x + 1);
    if (tail <= 0) return;
    alignas(32) double terms[8] = {};
    alignas(32) Pixel32 in[8] = {}, out[8] = {};
    std::copy_n(f.colTerms + (x - f.colMin), tail, terms);
    std::copy_n(dst + x, tail, in);
    std::copy_n(src + x, tail, out);
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(tail), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    FormGroupAvx2(f, row, dx, terms, &lanes, edge, distSq, quotient);
    WriteBlockAvx2(distSq, quotient, 8, innerSq, outerSq, in, out);
    std::copy_n(in, tail, dst + x);
}

}  // namespace

void IrisPixelRowAvx2(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    DrawRow<DrawColumnsAvx2>(f, row, dst, src);
}

IRIS_AVX2 void IrisBlendEightAvx2(const Pixel32* in, const Pixel32* out, const float* inWeight, const float* outWeight,
                                  Pixel32* blended) {
    const __m256i words = BlendEight(LoadWords(in), LoadWords(out), LoadWords(inWeight), LoadWords(outWeight),
                                     _mm256_set1_epi32(-1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended), words);
}

#endif

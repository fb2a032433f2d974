// The iris's pixel path rows in AVX2, four pixels a step, eight to a group
// (no fused multiply-add: every product and sum is rounded on its own, as in
// the reference): they must write exactly IrisPixelRowReference's words, which
// IrisKernelTest and IrisBlendTest in iris_kernel_test.cpp hold them to. This
// file alone is built for AVX2, and its functions are called only where the
// processor has it.

#include "iris_vector_rows.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cmath>
#include <type_traits>

namespace {



// A byte shuffle that takes byte `low` of each 128-bit half into the low byte
// of the half's first 64-bit lane and byte `high` into that of its second,
// zeros elsewhere: one channel of two pixels per half, ready for 64-bit lanes.
inline __m256i PickIntoQuads(int low, int high) {
    const char l = static_cast<char>(low), h = static_cast<char>(high);
    return _mm256_setr_epi8(l, -1, -1, -1, -1, -1, -1, -1, h, -1, -1, -1, -1, -1, -1, -1,  //
                            l, -1, -1, -1, -1, -1, -1, -1, h, -1, -1, -1, -1, -1, -1, -1);
}

// BlendIrisPixel of eight pixels: each channel in two fours of double lanes,
// pixels 0, 1, 4 and 5 in one and 2, 3, 6 and 7 in the other (the order in
// which a byte shuffle within each half of the words reaches them), against
// the pixels' widened single-precision weights, held in that order. The same
// products, sums and truncations as the reference, so the same bits.
inline __m256i BlendEightAvx2(__m256i in, __m256i out, __m256d inFirst, __m256d inSecond, __m256d outFirst,
                                        __m256d outSecond) {
    // A channel c in the low bits of 2^52 is the double 2^52 + c, exactly.
    const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
    auto toDouble = [&](__m256i words, __m256i take) {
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
inline __m256i WeightsFit(__m256i inBits, __m256i outBits) {
    const __m256i greater = _mm256_max_epu32(inBits, outBits);
    const __m256i lesser = _mm256_min_epu32(inBits, outBits);
    const __m256i greaterFits = _mm256_cmpeq_epi32(_mm256_srli_epi32(greater, 23), _mm256_set1_epi32(kHalfExponent));
    // Below the greater, the lesser is below 1 and a signed compare holds for it.
    const __m256i lesserFits = _mm256_cmpgt_epi32(lesser, _mm256_set1_epi32(kSingleLeast - 1));
    return _mm256_and_si256(greaterFits, lesserFits);
}

// The channel at byte c of eight words, in 32-bit lanes.
inline __m256i ChannelLanes(__m256i words, int c) {
    if (c == 0) return _mm256_and_si256(words, _mm256_set1_epi32(0xFF));
    if (c == 3) return _mm256_srli_epi32(words, 24);
    const char b = static_cast<char>(c), z = -1;
    return _mm256_shuffle_epi8(words, _mm256_setr_epi8(b, z, z, z, b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z,  //
                                                       b, z, z, z, b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z));
}

// The top byte of each 32-bit lane moved to byte c, zeros elsewhere.
inline __m256i TopByteTo(__m256i lanes, int c) {
    if (c == 3) return _mm256_and_si256(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u)));
    alignas(32) char take[32];
    for (int k = 0; k < 32; ++k) take[k] = (k & 3) == c ? static_cast<char>((k & 12) + 3) : -1;
    return _mm256_shuffle_epi8(lanes, _mm256_load_si256(reinterpret_cast<const __m256i*>(take)));
}

// A fitting weight's 24-bit significand sig, and 8 - p.
inline __m256i Significand(__m256i bits) {
    return _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)), _mm256_set1_epi32(0x800000));
}

inline __m256i PlacesBelowHalf(__m256i bits) {
    return _mm256_sub_epi32(_mm256_set1_epi32(kHalfExponent), _mm256_srli_epi32(bits, 23));
}

// BlendIrisPixel of eight pixels whose weights fit (WeightsFit), pixels in
// order, from the bits of their weights: each product o sig in a 32-bit lane,
// shifted right by 8 - p, the two added.
inline __m256i BlendEightInteger(__m256i in, __m256i out, __m256i inBits, __m256i outBits) {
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
inline void Widen(__m256 w, __m256d& first, __m256d& second) {
    const __m256 halves = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(w), _MM_SHUFFLE(3, 1, 2, 0)));
    first = _mm256_cvtps_pd(_mm256_castps256_ps128(halves));
    second = _mm256_cvtps_pd(_mm256_extractf128_ps(halves, 1));
}

// BlendIrisPixel of eight pixels from the bits of their single weights, in
// order: in integer lanes when the weights of every lane in `edge` fit, in
// double lanes otherwise.
inline __m256i BlendEight(__m256i in, __m256i out, __m256i inBits, __m256i outBits, __m256i edge) {
    if (_mm256_testc_si256(WeightsFit(inBits, outBits), edge)) return BlendEightInteger(in, out, inBits, outBits);
    __m256d inFirst, inSecond, outFirst, outSecond;
    Widen(_mm256_castsi256_ps(inBits), inFirst, inSecond);
    Widen(_mm256_castsi256_ps(outBits), outFirst, outSecond);
    return BlendEightAvx2(in, out, inFirst, inSecond, outFirst, outSecond);
}

// Eight 32-bit words from memory, aligned or not.
inline __m256i LoadWords(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// The bits of eight doubles, four and four, each rounded to single precision.
inline __m256i SinglesOf(__m256d low, __m256d high) {
    return _mm256_castps_si256(
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1));
}

// The single weights of eight pixels, in order, from their quotients: q and
// 1 - q, as bits.
inline void WeightsEight(const double* quotient, __m256i& inBits, __m256i& outBits) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d q0123 = _mm256_load_pd(quotient), q4567 = _mm256_load_pd(quotient + 4);
    inBits = SinglesOf(q0123, q4567);
    outBits = SinglesOf(_mm256_sub_pd(one, q0123), _mm256_sub_pd(one, q4567));
}

// WriteBlock in groups of eight, with BlendEight and the quotients the first
// pass left; a group that the first pass found wholly in the field's integer
// blend range (IrisPixelField::blendFrom to blendTo) goes straight to the
// integer lanes, without the tests of the others: the weights are rounded to single precision here, not there,
// for the first pass's roots and quotients run best with little else
// waiting on them. A group wholly in the soft edge, as most are, takes the
// blend alone, without the tests and selections of the other groups.
void WriteBlockAvx2(const std::int32_t* distSq, const double* quotient, const bool* integerBlend, int count,
                              __m256i innerSq, __m256i outerSq, Pixel32* to, const Pixel32* from) {
    for (int k = 0; k < count; k += 8) {
        if (integerBlend[k / 8]) {
            __m256i* const words = reinterpret_cast<__m256i*>(to + k);
            __m256i inBits, outBits;
            WeightsEight(quotient + k, inBits, outBits);
            _mm256_storeu_si256(words, BlendEightInteger(LoadWords(words), LoadWords(from + k), inBits, outBits));
            continue;
        }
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
// through integer lanes. Where every sum lies inside that range (see
// SumsInside32Bits) holding them there changes nothing, and `held` false
// leaves it out.
template <bool held>
inline __m256d DistSqFour(const IrisPixelField& f, const IrisRow& row, __m256d dx, const double* colTerms) {
    const __m256d cross = _mm256_mul_pd(
        _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(row.dy), dx), _mm256_set1_pd(f.crossScale)),
                      _mm256_set1_pd(f.sinAngle)),
        _mm256_set1_pd(f.twiceCosAngle));
    __m256d sum = _mm256_add_pd(cross, _mm256_add_pd(_mm256_loadu_pd(colTerms), _mm256_set1_pd(row.rowTerm)));
    if (held)
        sum = _mm256_min_pd(_mm256_max_pd(sum, _mm256_set1_pd(-2147483648.0)), _mm256_set1_pd(2147483647.0));
    return _mm256_round_pd(sum, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// Whether the sum of every pixel of columns first to last of the row lies
// inside the 32-bit range. Rounding keeps order, so the magnitude of each
// pixel's sum is at most the same sum of magnitudes, formed as it is formed,
// with the greatest |dx| (at an end) in the cross term and in place of the
// column term the two ends' terms added (each term is at least 0 and grows
// with |dx|). A NaN or an infinity anywhere fails the test.
inline bool SumsInside32Bits(const IrisPixelField& f, const IrisRow& row, std::int64_t first, std::int64_t last) {
    const double dx = std::max(std::fabs(static_cast<double>(f.centerCol - first)),
                               std::fabs(static_cast<double>(f.centerCol - last)));
    const double cross =
        std::fabs(row.dy) * dx * std::fabs(f.crossScale) * std::fabs(f.sinAngle) * std::fabs(f.twiceCosAngle);
    const double columns = f.colTerms[first - f.colMin] + f.colTerms[last - f.colMin];
    return cross + (columns + std::fabs(row.rowTerm)) < 2147483647.0;
}

// The soft edge's bounds, start and width as doubles, formed once per call.
struct EdgeScale {
    __m256d innerSq, outerSq, coreRadius, bandPx;
    __m256i blendBelow, blendAbove;  // blendFrom - 1 and blendTo + 1
};

// Lanes of four distSq in the soft edge.
inline __m256d InEdge(const EdgeScale& e, __m256d distSq) {
    return _mm256_andnot_pd(_mm256_cmp_pd(distSq, e.outerSq, _CMP_GT_OQ), _mm256_cmp_pd(distSq, e.innerSq, _CMP_GT_OQ));
}

// The quotients q = (root - coreRadius) / bandPx of four pixels from their
// distSq.
inline __m256d Quotient(const EdgeScale& e, __m256d distSq) {
    return _mm256_div_pd(_mm256_sub_pd(_mm256_sqrt_pd(distSq), e.coreRadius), e.bandPx);
}


// The first pass over a group of eight pixels, whose dx are dx and dx - 4:
// distSq of each and, for a group with a pixel in the soft edge, the
// quotients; whether every distSq lies in the integer blend range. Lanes not
// set in `lanes` take distSq INT32_MAX.
template <bool held>
inline void FormGroupAvx2(const IrisPixelField& f, const IrisRow& row, __m256d dx, const double* colTerms,
                                    const __m256i* lanes, const EdgeScale& edge, std::int32_t* distSq,
                                    double* quotient, bool& integerBlend) {
    __m256d first = DistSqFour<held>(f, row, dx, colTerms);
    __m256d second = DistSqFour<held>(f, row, _mm256_sub_pd(dx, _mm256_set1_pd(4.0)), colTerms + 4);
    if (lanes != nullptr) {
        // Each 32-bit lane mask widened to 64 bits.
        auto wide = [&](__m128i mask) { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(mask)); };
        const __m256d beyond = _mm256_set1_pd(2147483647.0);
        first = _mm256_blendv_pd(beyond, first, wide(_mm256_castsi256_si128(*lanes)));
        second = _mm256_blendv_pd(beyond, second, wide(_mm256_extracti128_si256(*lanes, 1)));
    }
    const __m256i d = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(first)),
                                              _mm256_cvttpd_epi32(second), 1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(distSq), d);
    // blendFrom - 1 and blendTo + 1 stay in range: the range lies within the
    // soft edge, above innerSq (at least 0) and at most outerSq (below 2^31 - 1).
    const __m256i blend = _mm256_and_si256(_mm256_cmpgt_epi32(d, edge.blendBelow), _mm256_cmpgt_epi32(edge.blendAbove, d));
    integerBlend = _mm256_movemask_ps(_mm256_castsi256_ps(blend)) == 255;
    if (integerBlend) {
        _mm256_store_pd(quotient, Quotient(edge, first));
        _mm256_store_pd(quotient + 4, Quotient(edge, second));
        return;
    }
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

void DrawColumnsAvx2(const IrisPixelField& f, const IrisRow& row, std::int64_t x, std::int64_t last,
                               Pixel32* dst, const Pixel32* src, RowAhead& ahead) {
    const __m256i innerSq = _mm256_set1_epi32(f.innerSq);
    const __m256i outerSq = _mm256_set1_epi32(f.outerSq);
    const EdgeScale edge{_mm256_set1_pd(f.innerSq),        _mm256_set1_pd(f.outerSq),
                         _mm256_set1_pd(f.coreRadius),     _mm256_set1_pd(f.bandPx),
                         _mm256_set1_epi32(f.blendFrom - 1), _mm256_set1_epi32(f.blendTo + 1)};

    alignas(32) std::int32_t distSq[kIrisBlock];
    alignas(32) double quotient[kIrisBlock];
    bool integerBlend[kIrisBlock / 8];

    const double dx0 = static_cast<double>(f.centerCol - x);
    __m256d dx = _mm256_set_pd(dx0 - 3.0, dx0 - 2.0, dx0 - 1.0, dx0);
    // held: std::true_type where the sums must be held to the 32-bit range.
    const auto drawBlocks = [&](auto held) {
        for (int count; (count = BlockPixels<kWidestGroup>(x, last)) > 0; x += count) {
            FetchAhead(ahead);
            const double* const colTerms = f.colTerms + (x - f.colMin);
            for (int k = 0; k < count; k += 8, dx = _mm256_sub_pd(dx, _mm256_set1_pd(8.0)))
                FormGroupAvx2<decltype(held)::value>(f, row, dx, colTerms + k, nullptr, edge, distSq + k,
                                                     quotient + k, integerBlend[k / 8]);
            WriteBlockAvx2(distSq, quotient, integerBlend, count, innerSq, outerSq, dst + x, src + x);
        }
    };
    if (x <= last && SumsInside32Bits(f, row, x, last)) drawBlocks(std::false_type{});
    else drawBlocks(std::true_type{});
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
    FormGroupAvx2<true>(f, row, dx, terms, &lanes, edge, distSq, quotient, integerBlend[0]);
    WriteBlockAvx2(distSq, quotient, integerBlend, 8, innerSq, outerSq, in, out);
    std::copy_n(in, tail, dst + x);
}

}  // namespace

void IrisPixelRowAvx2(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    DrawRow<DrawColumnsAvx2>(f, row, dst, src);
}

void IrisBlendEightAvx2(const Pixel32* in, const Pixel32* out, const float* inWeight, const float* outWeight,
                                  Pixel32* blended) {
    const __m256i words = BlendEight(LoadWords(in), LoadWords(out), LoadWords(inWeight), LoadWords(outWeight),
                                     _mm256_set1_epi32(-1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended), words);
}

#endif

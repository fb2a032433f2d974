// The iris's pixel path rows in SSE2, two pixels a step: they must write
// exactly IrisPixelRowReference's words, which IrisKernelTest in
// iris_kernel_test.cpp (native and 32-bit) holds them to.

#include "iris_vector_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {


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

// Columns x to last of the row, x not before colMin.
void DrawColumnsSse2(const IrisPixelField& f, const IrisRow& row, std::int64_t x, std::int64_t last, Pixel32* dst,
                     const Pixel32* src, RowAhead& ahead) {
    const __m128d low = _mm_set1_pd(-2147483648.0);
    const __m128d high = _mm_set1_pd(2147483647.0);
    const __m128i innerSq = _mm_set1_epi32(f.innerSq);
    const __m128i outerSq = _mm_set1_epi32(f.outerSq);

    alignas(16) std::int32_t distSq[kIrisBlock];
    // Zeroed: a pair of pixels with no lane in the soft edge forms no weights,
    // yet the four-pixel blend beside it loads them (to discard what it makes).
    alignas(16) double inWeight[kIrisBlock] = {}, outWeight[kIrisBlock] = {};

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

#endif

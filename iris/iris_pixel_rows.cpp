#include "iris_pixel_rows.h"

#include "cpu_features.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

void IrisPixelRowReference(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    for (std::int64_t x = f.colMin; x <= f.colMax; ++x) IrisPixel(f, row, x, dst, src);
}

#if defined(__SSE2__)

namespace {

// BlendIrisPixel with the four channels in two pairs of double lanes: the same
// products, sums and truncations, so the same bits. inWeight and outWeight hold
// the single-precision weights, widened, in both lanes.
inline Pixel32 BlendSse2(Pixel32 in, Pixel32 out, __m128d inWeight, __m128d outWeight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i in32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(in)), zero), zero);
    const __m128i out32 =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(out)), zero), zero);
    // Lanes (blue, green) and (red, alpha).
    const __m128d inLow = _mm_cvtepi32_pd(in32);
    const __m128d inHigh = _mm_cvtepi32_pd(_mm_shuffle_epi32(in32, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128d outLow = _mm_cvtepi32_pd(out32);
    const __m128d outHigh = _mm_cvtepi32_pd(_mm_shuffle_epi32(out32, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128d low = _mm_add_pd(_mm_mul_pd(outLow, outWeight), _mm_mul_pd(inLow, inWeight));
    const __m128d high = _mm_add_pd(_mm_mul_pd(outHigh, outWeight), _mm_mul_pd(inHigh, inWeight));
    __m128i c = _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
    c = _mm_and_si128(c, _mm_set1_epi32(0xFF));  // each channel masked to 8 bits, as the reference does
    c = _mm_packs_epi32(c, c);
    c = _mm_packus_epi16(c, c);
    return static_cast<Pixel32>(_mm_cvtsi128_si32(c));
}

inline int LaneMask(__m128i lanes) { return _mm_movemask_ps(_mm_castsi128_ps(lanes)) & 3; }

}  // namespace

// Pixels x and x + 1 go through the reference's operations in two double lanes:
// IEEE multiplication, addition, square root and division round the same in a
// lane as alone. A pair whose terms leave the range in which both truncations
// are plain integer conversions is left to the reference, pixel by pixel.
void IrisPixelRowSse2(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    const __m128d dy = _mm_set1_pd(row.dy);
    const __m128d rowTerm = _mm_set1_pd(row.rowTerm);
    const __m128d kx = _mm_set1_pd(f.kx);
    const __m128d crossScale = _mm_set1_pd(f.crossScale);
    const __m128d sinAngle = _mm_set1_pd(f.sinAngle);
    const __m128d twiceCosAngle = _mm_set1_pd(f.twiceCosAngle);
    const __m128d coreRadius = _mm_set1_pd(f.coreRadius);
    const __m128d bandPx = _mm_set1_pd(f.bandPx);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d two = _mm_set1_pd(2.0);
    // Below this magnitude a truncation is the plain conversion on both forms.
    const __m128d convertible = _mm_set1_pd(2147483647.0);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set_epi32(0x7FFFFFFF, -1, 0x7FFFFFFF, -1));
    const __m128i innerSq = _mm_set1_epi32(f.innerSq);
    const __m128i outerSq = _mm_set1_epi32(f.outerSq);

    std::int64_t x = f.colMin;
    // dx of pixels x and x + 1, exact whole numbers stepped by an exact 2.
    __m128d dx = _mm_set_pd(static_cast<double>(f.centerCol - (x + 1)), static_cast<double>(f.centerCol - x));
    for (; x < f.colMax; x += 2, dx = _mm_sub_pd(dx, two)) {
        const __m128d colProduct = _mm_mul_pd(_mm_mul_pd(dx, dx), kx);
        if (_mm_movemask_pd(_mm_cmplt_pd(colProduct, convertible)) != 3) {
            IrisPixel(f, row, x, dst, src);
            IrisPixel(f, row, x + 1, dst, src);
            continue;
        }
        const __m128d colTerm = _mm_cvtepi32_pd(_mm_cvttpd_epi32(colProduct));
        const __m128d cross =
            _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(dy, dx), crossScale), sinAngle), twiceCosAngle);
        const __m128d sum = _mm_add_pd(cross, _mm_add_pd(colTerm, rowTerm));
        if (_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(sum, magnitude), convertible)) != 3) {
            IrisPixel(f, row, x, dst, src);
            IrisPixel(f, row, x + 1, dst, src);
            continue;
        }
        const __m128i distSq = _mm_cvttpd_epi32(sum);

        const __m128i beyondCore = _mm_cmpgt_epi32(distSq, innerSq);
        const int notCore = LaneMask(beyondCore);
        if (notCore == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + x)));
            continue;
        }
        const __m128i beyondRim = _mm_cmpgt_epi32(distSq, outerSq);
        const int outside = LaneMask(beyondRim);
        const int soft = notCore & ~outside;
        if (soft != 0) {
            // A lane outside the soft edge takes outerSq, which lies in it, so
            // that no lane takes a root or a quotient the reference would not.
            const __m128i inEdge = _mm_andnot_si128(beyondRim, beyondCore);
            const __m128i edgeSq = _mm_or_si128(_mm_and_si128(inEdge, distSq), _mm_andnot_si128(inEdge, outerSq));
            const __m128d q = _mm_div_pd(_mm_sub_pd(_mm_sqrt_pd(_mm_cvtepi32_pd(edgeSq)), coreRadius), bandPx);
            const __m128d inWeight = _mm_cvtps_pd(_mm_cvtpd_ps(q));
            const __m128d outWeight = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_sub_pd(one, q)));
            if (soft & 1)
                dst[x] = BlendSse2(dst[x], src[x], _mm_unpacklo_pd(inWeight, inWeight),
                                   _mm_unpacklo_pd(outWeight, outWeight));
            if (soft & 2)
                dst[x + 1] = BlendSse2(dst[x + 1], src[x + 1], _mm_unpackhi_pd(inWeight, inWeight),
                                       _mm_unpackhi_pd(outWeight, outWeight));
        }
        if ((notCore & 1) == 0) dst[x] = src[x];
        if ((notCore & 2) == 0) dst[x + 1] = src[x + 1];
    }
    if (x == f.colMax) IrisPixel(f, row, x, dst, src);
}

namespace {

#define IRIS_AVX2 __attribute__((target("avx2")))

// BlendIrisPixel with the four channels in four double lanes.
IRIS_AVX2 inline Pixel32 BlendAvx2(Pixel32 in, Pixel32 out, __m256d inWeight, __m256d outWeight) {
    const __m256d i = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(in))));
    const __m256d o = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(out))));
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(o, outWeight), _mm256_mul_pd(i, inWeight));
    __m128i c = _mm_and_si128(_mm256_cvttpd_epi32(sum), _mm_set1_epi32(0xFF));
    c = _mm_packs_epi32(c, c);
    c = _mm_packus_epi16(c, c);
    return static_cast<Pixel32>(_mm_cvtsi128_si32(c));
}

}  // namespace

bool IrisPixelRowAvx2Runs() { return CpuHasAvx2(); }

// IrisPixelRowSse2 four pixels wide: pixels x to x + 3 in four double lanes.
IRIS_AVX2 void IrisPixelRowAvx2(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    const __m256d dy = _mm256_set1_pd(row.dy);
    const __m256d rowTerm = _mm256_set1_pd(row.rowTerm);
    const __m256d kx = _mm256_set1_pd(f.kx);
    const __m256d crossScale = _mm256_set1_pd(f.crossScale);
    const __m256d sinAngle = _mm256_set1_pd(f.sinAngle);
    const __m256d twiceCosAngle = _mm256_set1_pd(f.twiceCosAngle);
    const __m256d coreRadius = _mm256_set1_pd(f.coreRadius);
    const __m256d bandPx = _mm256_set1_pd(f.bandPx);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d four = _mm256_set1_pd(4.0);
    const __m256d convertible = _mm256_set1_pd(2147483647.0);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128i innerSq = _mm_set1_epi32(f.innerSq);
    const __m128i outerSq = _mm_set1_epi32(f.outerSq);

    std::int64_t x = f.colMin;
    const double dx0 = static_cast<double>(f.centerCol - x);
    __m256d dx = _mm256_set_pd(dx0 - 3.0, dx0 - 2.0, dx0 - 1.0, dx0);
    for (; x + 3 <= f.colMax; x += 4, dx = _mm256_sub_pd(dx, four)) {
        const __m256d colProduct = _mm256_mul_pd(_mm256_mul_pd(dx, dx), kx);
        if (_mm256_movemask_pd(_mm256_cmp_pd(colProduct, convertible, _CMP_LT_OQ)) != 15) {
            for (int lane = 0; lane < 4; ++lane) IrisPixel(f, row, x + lane, dst, src);
            continue;
        }
        const __m256d colTerm = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(colProduct));
        const __m256d cross = _mm256_mul_pd(
            _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(dy, dx), crossScale), sinAngle), twiceCosAngle);
        const __m256d sum = _mm256_add_pd(cross, _mm256_add_pd(colTerm, rowTerm));
        if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_and_pd(sum, magnitude), convertible, _CMP_LT_OQ)) != 15) {
            for (int lane = 0; lane < 4; ++lane) IrisPixel(f, row, x + lane, dst, src);
            continue;
        }
        const __m128i distSq = _mm256_cvttpd_epi32(sum);

        const __m128i beyondCore = _mm_cmpgt_epi32(distSq, innerSq);
        const int notCore = _mm_movemask_ps(_mm_castsi128_ps(beyondCore));
        if (notCore == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
            continue;
        }
        const __m128i beyondRim = _mm_cmpgt_epi32(distSq, outerSq);
        const int soft = notCore & ~_mm_movemask_ps(_mm_castsi128_ps(beyondRim));
        if (soft != 0) {
            const __m128i inEdge = _mm_andnot_si128(beyondRim, beyondCore);
            const __m128i edgeSq = _mm_blendv_epi8(outerSq, distSq, inEdge);
            const __m256d q =
                _mm256_div_pd(_mm256_sub_pd(_mm256_sqrt_pd(_mm256_cvtepi32_pd(edgeSq)), coreRadius), bandPx);
            double inWeight[4], outWeight[4];
            _mm256_storeu_pd(inWeight, _mm256_cvtps_pd(_mm256_cvtpd_ps(q)));
            _mm256_storeu_pd(outWeight, _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_sub_pd(one, q))));
            for (int lane = 0; lane < 4; ++lane)
                if (soft & (1 << lane))
                    dst[x + lane] = BlendAvx2(dst[x + lane], src[x + lane], _mm256_broadcast_sd(inWeight + lane),
                                              _mm256_broadcast_sd(outWeight + lane));
        }
        for (int lane = 0; lane < 4; ++lane)
            if ((notCore & (1 << lane)) == 0) dst[x + lane] = src[x + lane];
    }
    for (; x <= f.colMax; ++x) IrisPixel(f, row, x, dst, src);
}

#endif

#include "matte_blend_rows.h"

#include "cpu_features.h"

#include "matte_render.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

double MatteScaledWeight(float weight) { return static_cast<double>(weight) * static_cast<double>(kBlendScale); }

Pixel32 BlendScaled(Pixel32 in, Pixel32 out, double scaledWeight) {
    Pixel32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int p = static_cast<int>((in >> shift) & 0xFF);
        const int q = static_cast<int>((out >> shift) & 0xFF);
        const double value = static_cast<double>(q - p) * scaledWeight + p;
        result |= static_cast<Pixel32>(static_cast<int>(value)) << shift;
    }
    return result;
}

MatteWeightTable MakeMatteWeightTable(const float (&weights)[256]) {
    MatteWeightTable table;
    for (int v = 0; v < 256; ++v) {
        table.scaled[v] = MatteScaledWeight(weights[v]);
        const float w = weights[v];
        const bool whole = w >= 0.0f && w <= 255.0f && w == static_cast<float>(static_cast<int>(w));
        table.whole[v] = whole ? 0x0001000100010001ull * static_cast<std::uint64_t>(w) : 0;
        table.kind[v] = w == 0.0f ? kMatteKeep : whole ? kMatteWhole : kMatteBlend;
    }
    return table;
}

void MatteBlendRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                            const MatteWeightTable& table) {
    for (std::int32_t x = 0; x < columns; ++x) in[x] = BlendScaled(in[x], out[x], table.scaled[values[x]]);
}

#if defined(__SSE2__)

// The vector forms write the four truncated values with saturating packs: with
// weights of 0 to 255 every value lies in 0 to 255 (a negative one only above
// -1, truncated to 0), so the packs give the reference's bytes.

namespace {

// Four bytes of one pixel: In bytes p and differences d (Out minus In) as
// 32-bit integers, blended with w in two double lanes at a time.
inline __m128i BlendFourSse2(__m128i p, __m128i d, __m128d w) {
    const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(d), w), _mm_cvtepi32_pd(p));
    const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(d, 0xEE)), w),
                                    _mm_cvtepi32_pd(_mm_shuffle_epi32(p, 0xEE)));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

// The kinds of the weights of pixels x to x + 3, or'ed.
inline int KindsOfFour(const std::uint8_t* values, const MatteWeightTable& table, std::int32_t x) {
    return table.kind[values[x]] | table.kind[values[x + 1]] | table.kind[values[x + 2]] | table.kind[values[x + 3]];
}

// Two pixels with whole weights, their bytes in 16-bit lanes: p (In) and q
// (Out) widened, k each pixel's weight in its four lanes.
inline __m128i WholeWeightsTwo(__m128i p, __m128i q, __m128i k) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_sub_epi16(q, p);
    const __m128i magnitude = _mm_max_epi16(d, _mm_sub_epi16(zero, d));
    // |c| / 255 for |c| = |d| x k of at most 65025: (|c| x 0x8081) >> 23.
    const __m128i quotient = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(magnitude, k), _mm_set1_epi16(-32639)), 7);
    // c < 0: -quotient - 1, the complement.
    const __m128i negative = _mm_andnot_si128(_mm_cmpeq_epi16(k, zero), _mm_cmplt_epi16(d, zero));
    return _mm_add_epi16(p, _mm_xor_si128(quotient, negative));
}

// Pixels x to x + 3 when all their weights are whole (nothing to write when
// all are 0): true when done, false when they need the double lanes.
inline bool WholeWeightsFour(Pixel32* in, const Pixel32* out, const std::uint8_t* values, const MatteWeightTable& table,
                             std::int32_t x) {
    const int kinds = KindsOfFour(values, table, x);
    if (kinds == kMatteKeep) return true;
    if ((kinds & kMatteBlend) != 0) return false;
    const __m128i zero = _mm_setzero_si128();
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    auto weights = [&](std::int32_t at) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&table.whole[values[at]])),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&table.whole[values[at + 1]])));
    };
    const __m128i low = WholeWeightsTwo(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), weights(x));
    const __m128i high = WholeWeightsTwo(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), weights(x + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x), _mm_packus_epi16(low, high));  // -1 becomes 0
    return true;
}

// Pixels x and x + 1 through the double lanes.
inline void BlendTwoSse2(Pixel32* in, const Pixel32* out, const std::uint8_t* values, const double* scaled,
                         std::int32_t x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i p16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x)), zero);
    const __m128i q16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + x)), zero);
    const __m128i d16 = _mm_sub_epi16(q16, p16);
    // In bytes widened with zeros, differences with their sign.
    const __m128i p0 = _mm_unpacklo_epi16(p16, zero);
    const __m128i p1 = _mm_unpackhi_epi16(p16, zero);
    const __m128i d0 = _mm_srai_epi32(_mm_unpacklo_epi16(d16, d16), 16);
    const __m128i d1 = _mm_srai_epi32(_mm_unpackhi_epi16(d16, d16), 16);
    const __m128i r0 = BlendFourSse2(p0, d0, _mm_load1_pd(scaled + values[x]));
    const __m128i r1 = BlendFourSse2(p1, d1, _mm_load1_pd(scaled + values[x + 1]));
    const __m128i r16 = _mm_packs_epi32(r0, r1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(in + x), _mm_packus_epi16(r16, r16));
}

}  // namespace

void MatteBlendRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const MatteWeightTable& table) {
    std::int32_t x = 0;
    for (; x + 4 <= columns; x += 4) {
        if (WholeWeightsFour(in, out, values, table, x)) continue;
        BlendTwoSse2(in, out, values, table.scaled, x);
        BlendTwoSse2(in, out, values, table.scaled, x + 2);
    }
    for (; x < columns; ++x) in[x] = BlendScaled(in[x], out[x], table.scaled[values[x]]);
}

namespace {

#define MATTE_AVX2 __attribute__((target("avx2")))

// The four bytes of one pixel in four double lanes, as 32-bit integers.
MATTE_AVX2 inline __m128i BlendPixelAvx2(Pixel32 in, Pixel32 out, const double* scaledWeight) {
    const __m128i p = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(in)));
    const __m128i q = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(out)));
    const __m256d value = _mm256_add_pd(
        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(q, p)), _mm256_broadcast_sd(scaledWeight)),
        _mm256_cvtepi32_pd(p));
    return _mm256_cvttpd_epi32(value);
}

}  // namespace

bool MatteBlendRowAvx2Runs() { return CpuHasAvx2(); }

MATTE_AVX2 void MatteBlendRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                                  const MatteWeightTable& table) {
    const double* scaled = table.scaled;
    std::int32_t x = 0;
    for (; x + 4 <= columns; x += 4) {
        if (WholeWeightsFour(in, out, values, table, x)) continue;
        const __m128i r0 = BlendPixelAvx2(in[x], out[x], scaled + values[x]);
        const __m128i r1 = BlendPixelAvx2(in[x + 1], out[x + 1], scaled + values[x + 1]);
        const __m128i r2 = BlendPixelAvx2(in[x + 2], out[x + 2], scaled + values[x + 2]);
        const __m128i r3 = BlendPixelAvx2(in[x + 3], out[x + 3], scaled + values[x + 3]);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x), bytes);
    }
    for (; x < columns; ++x) in[x] = BlendScaled(in[x], out[x], scaled[values[x]]);
}

#endif

MatteBlendRowFn FastestMatteBlendRow() {
#if defined(__SSE2__)
    return MatteBlendRowAvx2Runs() ? MatteBlendRowAvx2 : MatteBlendRowSse2;
#else
    return MatteBlendRowReference;
#endif
}

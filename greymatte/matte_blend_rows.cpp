#include "matte_blend_rows.h"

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
        table.full[v] = weights[v] == 255.0f ? 0xFFFFFFFFu : 0u;
        table.kind[v] = weights[v] == 0.0f ? kMatteKeep : weights[v] == 255.0f ? kMatteFull : kMatteBlend;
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

}  // namespace

namespace {

// The kinds of the weights of pixels x to x + 3, or'ed.
inline int KindsOfFour(const std::uint8_t* values, const MatteWeightTable& table, std::int32_t x) {
    return table.kind[values[x]] | table.kind[values[x + 1]] | table.kind[values[x + 2]] | table.kind[values[x + 3]];
}

// Four pixels whose weights are all 0 or 255: p where the weight is 0, else q,
// less 1 where 0 < q < p.
inline __m128i KeepOrFullSse2(__m128i p, __m128i q, const std::uint8_t* values, const MatteWeightTable& table,
                              std::int32_t x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i notBelow = _mm_cmpeq_epi8(_mm_max_epu8(p, q), q);  // q >= p
    const __m128i qZero = _mm_cmpeq_epi8(q, zero);
    const __m128i lessOne = _mm_andnot_si128(_mm_or_si128(notBelow, qZero), _mm_set1_epi8(-1));
    const __m128i full = _mm_add_epi8(q, lessOne);
    const __m128i mask = _mm_set_epi32(static_cast<int>(table.full[values[x + 3]]), static_cast<int>(table.full[values[x + 2]]),
                                       static_cast<int>(table.full[values[x + 1]]), static_cast<int>(table.full[values[x]]));
    return _mm_xor_si128(p, _mm_and_si128(_mm_xor_si128(p, full), mask));
}

// Pixels x to x + 3 when all their weights are 0 or 255 (nothing to write
// when all are 0): true when done, false when they need the double lanes.
inline bool KeepOrFullFour(Pixel32* in, const Pixel32* out, const std::uint8_t* values, const MatteWeightTable& table,
                           std::int32_t x) {
    const int kinds = KindsOfFour(values, table, x);
    if (kinds == kMatteKeep) return true;
    if ((kinds & kMatteBlend) != 0) return false;
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x), KeepOrFullSse2(p, q, values, table, x));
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
        if (KeepOrFullFour(in, out, values, table, x)) continue;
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

bool MatteBlendRowAvx2Runs() { return __builtin_cpu_supports("avx2"); }

MATTE_AVX2 void MatteBlendRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                                  const MatteWeightTable& table) {
    const double* scaled = table.scaled;
    std::int32_t x = 0;
    for (; x + 4 <= columns; x += 4) {
        if (KeepOrFullFour(in, out, values, table, x)) continue;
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

#include "matte_blend_rows.h"

#include <cmath>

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
        // Outside 0 to 255 (no renderer forms such a weight) S stays 0, not
        // exact: every byte with a difference then reads as near a whole number
        // and takes the double lanes.
        const double s = table.scaled[v];
        const bool inRange = s >= 0.0 && s <= 1.0 + 1.0 / 8388608.0;
        const bool exact = w == 0.0f || whole;
        std::int32_t fixed = 0;
        if (whole && w != 0.0f)
            fixed = static_cast<std::int32_t>((static_cast<std::int64_t>(w) << 22) / 255) + 1;
        else if (inRange)
            fixed = static_cast<std::int32_t>(std::lround(s * 4194304.0));
        for (int lane = 0; lane < 4; ++lane) {
            table.fixedHigh[v][2 * lane] = static_cast<std::int16_t>(fixed >> 8);
            table.fixedHigh[v][2 * lane + 1] = 1 << 14;
            table.fixedLow[v][2 * lane] = static_cast<std::int16_t>(fixed & 255);
            table.fixedLow[v][2 * lane + 1] = 0;
            table.fixedExact[v][lane] = exact ? -1 : 0;
        }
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

// Pixels x to x + 3 in fixed point, when no weight is outside 0 to 255 and
// no byte of a fractional weight lies near a whole number: true when done, false when they need the
// double lanes.
//
// Why the fixed point truncates as the reference does. With d = q - p (-255 to
// 255) the lanes form A = d x S + p x 2^22 exactly in 32 bits (|A| < 2^30, as
// the real value d x s + p lies in -1 to 256), and take n = A >> 22
// (arithmetic), the floor of A / 2^22; the unsigned pack makes -1 a 0.
//
// Weight 0: S = 0, A = p x 2^22, n = p, the reference's byte.
//
// A whole weight k: S = k x 2^22 / 255 + e with 0 < e <= 1, so with c = d x k,
// A = (p + c / 255) x 2^22 + d x e, |d x e| <= 255. Where 255 divides c the
// term d x e moves A just above the whole number p + c / 255 for d >= 0 and
// just below it for d < 0: n is p + c / 255, or one less, as the reference's
// p + floor(c / 255) and p - floor(-c / 255) - 1. Otherwise c / 255 lies at
// least 1 / 255 (16448 units of 2^-22) from a whole number, far beyond 255
// units: n is the floor of p + c / 255, the reference's byte either way.
//
// Any other weight: |S - s x 2^22| <= 1/2, so A / 2^22 lies within 255 x 2^-23
// of the real R = d x s + p. The reference's double V = (d x s rounded) + p
// rounded differs from R by at most two half units in the last place of a
// value below 256: 2^-45 together. Hence |A - V x 2^22| < 127.5 + 2^-23 < 128.
// Write A = n x 2^22 + f with f in 0 to 2^22 - 1: when 128 <= f <= 2^22 - 128,
// V lies in [n, n + 1) and truncates to n for n >= 0, while n = -1 means V lies
// in -1 to 0, truncated to 0 as the pack gives. Lanes with f outside that band
// go to the double lanes, but for d = 0, where A = p x 2^22 and V = p exactly.
// About 1 byte in 16000 goes.
inline bool FixedPointFour(Pixel32* in, const Pixel32* out, const std::uint8_t* values, const MatteWeightTable& table,
                           std::int32_t x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i p8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i q8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    const __m128i pLow = _mm_unpacklo_epi8(p8, zero), pHigh = _mm_unpackhi_epi8(p8, zero);
    const __m128i dLow = _mm_sub_epi16(_mm_unpacklo_epi8(q8, zero), pLow);
    const __m128i dHigh = _mm_sub_epi16(_mm_unpackhi_epi8(q8, zero), pHigh);
    const __m128i fraction = _mm_set1_epi32((1 << 22) - 1), margin = _mm_set1_epi32(128), band = _mm_set1_epi32(256);
    // One pixel's four bytes as (d, p) pairs: its truncated values, and in
    // near the lanes whose fraction lies within the margin of a whole number.
    auto pixel = [&](__m128i dp, std::uint8_t v, __m128i& near) {
        const __m128i high = _mm_madd_epi16(dp, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.fixedHigh[v])));
        const __m128i low = _mm_madd_epi16(dp, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.fixedLow[v])));
        const __m128i a = _mm_add_epi32(_mm_slli_epi32(high, 8), low);
        near = _mm_andnot_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.fixedExact[v])),
                                _mm_cmplt_epi32(_mm_and_si128(_mm_add_epi32(a, margin), fraction), band));
        return _mm_srai_epi32(a, 22);
    };
    __m128i n0, n1, n2, n3;
    const __m128i r0 = pixel(_mm_unpacklo_epi16(dLow, pLow), values[x], n0);
    const __m128i r1 = pixel(_mm_unpackhi_epi16(dLow, pLow), values[x + 1], n1);
    const __m128i r2 = pixel(_mm_unpacklo_epi16(dHigh, pHigh), values[x + 2], n2);
    const __m128i r3 = pixel(_mm_unpackhi_epi16(dHigh, pHigh), values[x + 3], n3);
    // The near lanes in the order of the 16-bit differences, less those with d = 0.
    const __m128i nearLow = _mm_andnot_si128(_mm_cmpeq_epi16(dLow, zero), _mm_packs_epi32(n0, n1));
    const __m128i nearHigh = _mm_andnot_si128(_mm_cmpeq_epi16(dHigh, zero), _mm_packs_epi32(n2, n3));
    if (_mm_movemask_epi8(_mm_or_si128(nearLow, nearHigh)) != 0) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x),
                     _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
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
        if (WholeWeightsFour(in, out, values, table, x) || FixedPointFour(in, out, values, table, x)) continue;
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
        if (WholeWeightsFour(in, out, values, table, x) || FixedPointFour(in, out, values, table, x)) continue;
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

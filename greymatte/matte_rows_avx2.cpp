// The matte's rows in 256-bit vectors: the blend row and the 24-bit control
// values. This file alone is built for AVX2, and its functions are
// called only where the processor has it.

#include "matte_vector_rows.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

inline __m256i BlendLanesAvx2(__m256i p, __m256i q, __m256i multiplier, __m256i again) {
    const __m256i d = _mm256_sub_epi16(q, p);
    return _mm256_add_epi16(_mm256_add_epi16(p, _mm256_and_si256(d, again)), _mm256_mulhi_epi16(d, multiplier));
}

// The entries of two pixels, one in each 128-bit half.
inline __m256i SpreadEntries(const MatteWeightTable& table, std::uint8_t low, std::uint8_t high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(SpreadEntry(table, low)), SpreadEntry(table, high), 1);
}

// Four pixels from x on, widened into one vector, pixels 0 and 1 in its low
// half. Each four are stored before the next are read, which keeps a 32-bit
// build's eight vector registers enough.
inline void BlendFourAvx2(Pixel32* in, const Pixel32* out, const std::uint8_t* values, const MatteWeightTable& table) {
    const __m256i p = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    const __m256i q = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out)));
    const __m256i e02 = SpreadEntries(table, values[0], values[2]);
    const __m256i e13 = SpreadEntries(table, values[1], values[3]);
    const __m256i bytes = BlendLanesAvx2(p, q, _mm256_unpacklo_epi64(e02, e13), _mm256_unpackhi_epi64(e02, e13));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(in),
                     _mm_packus_epi16(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
}

}  // namespace

void MatteBlendRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const MatteWeightTable& table, const MatteNextRow& next) {
    MatteBlendRowVector<BlendFourAvx2>(in, out, columns, values, table, next);
}

// Byte i of m is the largest of bytes i to i + 2 of 48, and the shuffles pick
// every third.
std::int32_t StraightRgbValuesAvx2(const std::uint8_t* row, std::size_t rowBytes, std::int32_t columns,
                                   std::uint8_t* values) {
    const __m128i pick0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128);
    const __m128i pick1 = _mm_setr_epi8(-128, -128, -128, -128, -128, -128, 2, 5, 8, 11, 14, -128, -128, -128, -128, -128);
    const __m128i pick2 = _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 1, 4, 7, 10, 13);
    std::int32_t x = 0;
    for (; x + 16 <= columns && 3 * static_cast<std::size_t>(x + 16) <= rowBytes; x += 16) {
        const std::uint8_t* at = row + 3 * static_cast<std::size_t>(x);
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
        const __m128i m0 = _mm_max_epu8(c0, _mm_max_epu8(_mm_alignr_epi8(c1, c0, 1), _mm_alignr_epi8(c1, c0, 2)));
        const __m128i m1 = _mm_max_epu8(c1, _mm_max_epu8(_mm_alignr_epi8(c2, c1, 1), _mm_alignr_epi8(c2, c1, 2)));
        // The last pixel ends at byte 47: the shifted-in zeros are never picked.
        const __m128i m2 = _mm_max_epu8(c2, _mm_max_epu8(_mm_srli_si128(c2, 1), _mm_srli_si128(c2, 2)));
        const __m128i picked = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(m0, pick0), _mm_shuffle_epi8(m1, pick1)),
                                            _mm_shuffle_epi8(m2, pick2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x), picked);
    }
    return x;
}

#endif

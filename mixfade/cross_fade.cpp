#include "cross_fade.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::int32_t CrossFadeWeight(float time) {
    if (!(time > 0.0f)) return 0;
    if (time >= 1.0f) return 256;
    return static_cast<std::int32_t>(time * 256.0f);
}

void CrossFadeRowScalar(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight) {
    const std::uint32_t take = static_cast<std::uint32_t>(weight);
    for (std::int32_t x = 0; x < columns; ++x) in[x] = BlendPixel(in[x], out[x], take);
}

void CrossFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight) {
#if defined(__SSE2__)
    // Four pixels at a time, each channel widened to 16 bits: the same
    // I x (256 - w) + O x w, which fits a 16-bit lane unsigned.
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i zero = _mm_setzero_si128();
    std::int32_t x = 0;
    for (; x + 4 <= columns; x += 4) {
        const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(i, zero), keep),
                                          _mm_mullo_epi16(_mm_unpacklo_epi8(o, zero), take));
        const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(i, zero), keep),
                                           _mm_mullo_epi16(_mm_unpackhi_epi8(o, zero), take));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x),
                         _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
    CrossFadeRowScalar(in + x, out + x, columns - x, weight);
#else
    CrossFadeRowScalar(in, out, columns, weight);
#endif
}

std::int32_t CrossFadeRender(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                             std::int32_t columns, float evenRowTime, float oddRowTime,
                             TestAbortFn testAbort, ProgressIndicateFn progress) {
    const std::int32_t oddRowWeight = CrossFadeWeight(oddRowTime);
    const std::int32_t evenRowWeight = CrossFadeWeight(evenRowTime);
    std::int32_t abortResult = 0;
    for (std::int32_t r = 0; r < rows && abortResult == 0;) {
        ++r;  // the number, counted from 1, of the row about to be blended
        if (progress) progress(r, rows);
        if (testAbort) abortResult = testAbort();
        // The row during which the host asked to stop is still blended.
        if (columns <= 0) continue;
        const std::int32_t weight = (r & 1) ? evenRowWeight : oddRowWeight;
        const std::size_t offset = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(columns);
        CrossFadeRow(inImage + offset, outImage + offset, columns, weight);
    }
    return 1;
}

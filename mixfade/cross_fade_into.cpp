/*
 * Supplies the portable and SSE2 forms of the three-buffer cross fade and picks among all widths.
 * Each form blends and gathers the alpha bytes in one pass, so the opacity answer needs no second
 * read.
 */
#include "cross_fade_into.h"

#include "cross_fade_into_row.h"

bool CrossFadeRowIntoScalar(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                            std::int32_t weight, RowStore /*store*/) {
    // The store mode has no effect on this form.
    return AllAlphaOpaque(FusedWords(dst, in, out, columns, CrossFadeWordStep(weight)));
}

#if defined(__SSE2__)
bool CrossFadeRowIntoSse2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                          std::int32_t weight, RowStore store) {
    return CrossFadeRowIntoVector<Sse2Ops>(dst, in, out, columns, weight, store);
}
#endif

CrossFadeRowIntoFn CrossFadeRowIntoAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(CrossFadeRowIntoScalar, CrossFadeRowIntoSse2, CrossFadeRowIntoAvx2));
}

CrossFadeRowIntoFn CrossFadeRowIntoAvx512BwIfRuns() {
#if defined(CROSS_FADE_INTO_AVX512BW)
    return Avx512BwFormIfRuns(CrossFadeRowIntoAvx512Bw);
#else
    // Null means no 512-bit form, so test the pointer before calling it.
    return nullptr;
#endif
}

CrossFadeRowIntoFn CrossFadeRowIntoFastest() {
    return FastestForm(CrossFadeRowIntoAvx512BwIfRuns(), CrossFadeRowIntoAt);
}

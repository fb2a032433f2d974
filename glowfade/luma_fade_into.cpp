/*
 * Blends a row of In and Out into a separate destination and reports whether the alpha check on
 * the row's combined words passed. Each level has its own row function with one shared signature,
 * and the functions at the end choose among them.
 */
#include "luma_fade_into.h"

#include "luma_fade_into_row.h"

// The scalar row has no use for the store argument and takes it only to match LumaFadeRowIntoFn.
bool LumaFadeRowIntoReference(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                              std::int32_t fadeOffset, std::int32_t fadeDirection, std::int32_t lumaSource,
                              RowStore /*store*/) {
    const std::uint32_t turnOver = TurnOver(fadeDirection);
    const std::uint32_t all = lumaSource != 0
                                  ? FusedWords(dst, in, out, columns, LumaWordStep<true>(fadeOffset, turnOver))
                                  : FusedWords(dst, in, out, columns, LumaWordStep<false>(fadeOffset, turnOver));
    return AllAlphaOpaque(all);
}

#if defined(__SSE2__)
bool LumaFadeRowIntoSse2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                         std::int32_t fadeOffset, std::int32_t fadeDirection, std::int32_t lumaSource,
                         RowStore store) {
    return LumaFadeRowIntoVector<Sse2Ops>(dst, in, out, columns, fadeOffset, fadeDirection, lumaSource, store);
}
#endif

LumaFadeRowIntoFn LumaFadeRowIntoAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(LumaFadeRowIntoReference, LumaFadeRowIntoSse2, LumaFadeRowIntoAvx2));
}

LumaFadeRowIntoFn LumaFadeRowIntoAvx512BwIfRuns() {
#if defined(LUMA_FADE_INTO_AVX512BW)
    return Avx512BwFormIfRuns(LumaFadeRowIntoAvx512Bw);
#else
    // A build without this row yields null here, so a caller must test the result before calling
    // through it.
    return nullptr;
#endif
}

LumaFadeRowIntoFn LumaFadeRowIntoFastest() {
    return FastestForm(LumaFadeRowIntoAvx512BwIfRuns(), LumaFadeRowIntoAt);
}

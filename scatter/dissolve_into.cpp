/*
 * Supplies the portable and SSE2 forms of the three-buffer RGBA dissolve and selects one by
 * processor level.
 */
#include "dissolve_into.h"

#include "dissolve_into_rows.h"

bool DissolveRowRgba32IntoScalar(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t words,
                                 std::int32_t threshold, RowStore /*store*/) {
    // The opacity answer covers both inputs, not the result: one translucent pixel makes it false
    // even where the other image's pixel wins.
    return AllAlphaOpaque(FusedWords(dst, in, out, words, DissolveRgbaWordStep(ScalesFor(threshold))));
}

#if defined(__SSE2__)
bool DissolveRowRgba32IntoSse2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t words,
                               std::int32_t threshold, RowStore store) {
    return DissolveRowRgba32IntoVector<Sse2Ops>(dst, in, out, words, threshold, store);
}
#endif

DissolveRowIntoFn DissolveRowRgba32IntoAt(SimdLevel level) {
    return SimdFormAt(level,
                      SIMD_FORMS(DissolveRowRgba32IntoScalar, DissolveRowRgba32IntoSse2, DissolveRowRgba32IntoAvx2));
}

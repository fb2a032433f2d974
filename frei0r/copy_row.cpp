/*
 * Binds the shared copy-and-AND row to single words and to SSE2 vectors, and picks among these and
 * the AVX2 row by level.
 */
#include "copy_row.h"

#include "copy_row_vector.h"

Pixel32 CopyRowTellingOpacityScalar(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                                    RowStore /*store*/) {
    // The store argument is not passed on, so asking for streaming changes nothing in this form.
    return FusedWords(dst, first, second, width, KeepFirstWord);
}

#if defined(__SSE2__)
Pixel32 CopyRowTellingOpacitySse2(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                                  RowStore store) {
    return CopyRowTellingOpacityVector<Sse2Ops>(dst, first, second, width, store);
}
#endif

CopyRowTellingOpacityFn CopyRowTellingOpacityAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(CopyRowTellingOpacityScalar, CopyRowTellingOpacitySse2,
                                        CopyRowTellingOpacityAvx2));
}

// The copy row in 256-bit vectors: this file alone is built for AVX2, and its
// function is called only where the processor has it.

#include "copy_row_vector.h"

#if defined(__AVX2__)
Pixel32 CopyRowTellingOpacityAvx2(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                                  RowStore store) {
    return CopyRowTellingOpacityVector<Avx2Ops>(dst, first, second, width, store);
}
#endif

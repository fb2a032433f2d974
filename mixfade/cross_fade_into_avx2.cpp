// The cross fade's row into a row of its own in 256-bit vectors: this file
// alone is built for AVX2, and its function is called only where the
// processor has it.

#include "cross_fade_into_row.h"

#if defined(__AVX2__)
bool CrossFadeRowIntoAvx2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                          std::int32_t weight, RowStore store) {
    return CrossFadeRowIntoVector<Avx2Ops>(dst, in, out, columns, weight, store);
}
#endif

// The dissolve's RGBA row into a row of its own in 256-bit vectors: this file
// alone is built for AVX2, and its function is called only where the
// processor has it.

#include "dissolve_into_rows.h"

#if defined(__AVX2__)
bool DissolveRowRgba32IntoAvx2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t words,
                               std::int32_t threshold, RowStore store) {
    return DissolveRowRgba32IntoVector<Avx2Ops>(dst, in, out, words, threshold, store);
}
#endif

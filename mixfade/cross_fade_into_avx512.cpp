// The cross fade's row into a row of its own in 512-bit vectors: this file
// alone is built for AVX-512BW, only in the native build, and its function is
// called only where CpuHasAvx512Bw() says so.

// GCC 12's 512-bit intrinsics start their unused result lanes from a
// deliberately uninitialised vector, which -Wmaybe-uninitialized (and, in the
// sanitizer builds, -Wuninitialized) reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "cross_fade_into_row.h"

#if defined(__AVX512BW__)
bool CrossFadeRowIntoAvx512Bw(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                              std::int32_t weight, RowStore store) {
    return CrossFadeRowIntoVector<Avx512Ops>(dst, in, out, columns, weight, store);
}
#endif

// The cross fade's rows in 256-bit vectors: this file alone is built for AVX2,
// and its function is called only where the processor has it.

#include "cross_fade_row.h"

#if defined(__AVX2__)
void CrossFadeRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight) {
    CrossFadeRowVector<Avx2Ops>(in, out, columns, weight);
}
#endif

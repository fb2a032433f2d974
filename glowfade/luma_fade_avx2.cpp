// The luminance fade's rows in 256-bit vectors: this file alone is built for
// AVX2, and its function is called only where the processor has it.

#include "luma_fade_row.h"

#if defined(__AVX2__)
void LumaFadeRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                     std::int32_t fadeDirection, std::int32_t lumaSource) {
    LumaFadeRowVector<Avx2Ops>(in, out, columns, fadeOffset, fadeDirection, lumaSource);
}
#endif

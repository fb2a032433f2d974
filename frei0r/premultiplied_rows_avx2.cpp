// The premultiplied rows in 256-bit vectors: this file alone is built for
// AVX2, and its functions are called only where the processor has it.

#include "premultiplied_rows_vector.h"

#if defined(__AVX2__)
std::uint32_t PremultiplyRowsAvx2(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first, const Pixel32* second,
                                  std::int32_t count) {
    return PremultiplyRowsVector<PremultipliedAvx2>(toFirst, toSecond, first, second, count);
}

void StraightenMixRowAvx2(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                          const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond, std::int32_t count,
                          RowStore store) {
    StraightenMixRowVector<PremultipliedAvx2>(dst, mixed, first, second, premultipliedFirst, premultipliedSecond,
                                              count, store);
}
#endif

/*
 * Converts pixels between straight and premultiplied alpha, in integer arithmetic for single words
 * and through shared templates for rows. The scalar and SSE2 row functions are thin wrappers over
 * those templates and loops, and the two selectors at the end return the form for a given level.
 */
#include "premultiplied_rows.h"

#include <algorithm>

#include "premultiplied_rows_vector.h"

Pixel32 Premultiplied(Pixel32 straight) {
    const Pixel32 alpha = straight >> 24;
    if (alpha == 255) return straight;
    // Doubling both sides keeps the rounding in integers: colour 100 at alpha 129 is 50.59, and
    // (25800 + 255) / 510 gives 51.
    const auto scale = [alpha](Pixel32 colour) { return (colour * alpha * 2 + 255) / 510; };
    return alpha << 24 | scale(straight >> 16 & 0xFF) << 16 | scale(straight >> 8 & 0xFF) << 8 |
           scale(straight & 0xFF);
}

// Undoes Premultiplied() only approximately: 51 at alpha 129 gives (13005 + 64) / 129 = 101, where
// the straight colour was 100. That is why the mix rows return untouched input pixels directly.
Pixel32 Straightened(Pixel32 premultiplied) {
    const Pixel32 alpha = premultiplied >> 24;
    if (alpha == 255) return premultiplied;
    // Must come before the division by alpha below.
    if (alpha == 0) return 0;
    // A mix can leave a colour one step above its alpha.
    const auto scale = [alpha](Pixel32 colour) { return std::min<Pixel32>(255, (colour * 255 + alpha / 2) / alpha); };
    return alpha << 24 | scale(premultiplied >> 16 & 0xFF) << 16 | scale(premultiplied >> 8 & 0xFF) << 8 |
           scale(premultiplied & 0xFF);
}

std::uint32_t PremultiplyRowsScalar(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first, const Pixel32* second,
                                    std::int32_t count) {
    return PremultiplyWords(toFirst, toSecond, first, second, count);
}

// The store choice is ignored because this form writes single words with ordinary stores.
void StraightenMixRowScalar(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                            const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond, std::int32_t count,
                            RowStore /*store*/) {
    StraightenMixWords(dst, mixed, first, second, premultipliedFirst, premultipliedSecond, count);
}

#if defined(__SSE2__)
std::uint32_t PremultiplyRowsSse2(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first, const Pixel32* second,
                                  std::int32_t count) {
    // Words left over after the last whole vector go through the scalar loop, and their AND joins
    // the vectors' result.
    return PremultiplyRowsVector<PremultipliedSse2>(toFirst, toSecond, first, second, count);
}

void StraightenMixRowSse2(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                          const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond, std::int32_t count,
                          RowStore store) {
    StraightenMixRowVector<PremultipliedSse2>(dst, mixed, first, second, premultipliedFirst, premultipliedSecond,
                                              count, store);
}
#endif

PremultiplyRowsFn PremultiplyRowsAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(PremultiplyRowsScalar, PremultiplyRowsSse2, PremultiplyRowsAvx2));
}

StraightenMixRowFn StraightenMixRowAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(StraightenMixRowScalar, StraightenMixRowSse2, StraightenMixRowAvx2));
}

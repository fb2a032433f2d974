/*
 * Fades the Out image into the In image, in place, one row at a time. LumaFadeRowsWith turns the
 * time into a single integer shift and picks one row function for the level, then lets ForEachRow
 * call that function for each row between the callbacks. The reference and the vector rows share
 * one signature and the same whole-number arithmetic, so the level changes the speed and not the
 * picture. A pixel's weight depends only on its own two words and the frame's shift.
 */
#include "luma_fade.h"

#include <cstddef>

#include "luma_fade_row.h"

std::int32_t LumaFadeOffset(float t) {
    // For example, t = 0.25 gives 127.5 - 255 = -127.5, which the cast below cuts to -127; t = 0.5
    // gives exactly 0.
    const double offset = static_cast<double>(t) * 510.0 - 255.0;
    // Clamping first keeps the conversion defined; past either end every
    // weight is already clamped, so the frame does not change.
    if (!(offset > -255.0)) return -255;
    if (offset >= 255.0) return 255;
    return static_cast<std::int32_t>(offset);
}

std::int32_t LumaFadeWeight(Pixel32 in, Pixel32 out, std::int32_t fadeOffset, std::int32_t fadeDirection,
                            std::int32_t lumaSource) {
    // With a source brightness of 200 and fadeDirection 0, the turned value is 55; a shift of 100
    // makes the weight 155, and a shift of -100 clamps it to 0.
    return Weight(lumaSource != 0 ? in : out, TurnOver(fadeDirection), fadeOffset);
}

void LumaFadeRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                          std::int32_t fadeDirection, std::int32_t lumaSource) {
    if (lumaSource != 0)
        BlendRow<true>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
    else
        BlendRow<false>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
}

#if defined(__SSE2__)
void LumaFadeRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                     std::int32_t fadeDirection, std::int32_t lumaSource) {
    LumaFadeRowVector<Sse2Ops>(in, out, columns, fadeOffset, fadeDirection, lumaSource);
}
#endif

LumaFadeRowFn LumaFadeRowAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(LumaFadeRowReference, LumaFadeRowSse2, LumaFadeRowAvx2));
}

void LumaFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                 std::int32_t fadeDirection, std::int32_t lumaSource) {
    LumaFadeRowAt(FastestSimdLevel())(in, out, columns, fadeOffset, fadeDirection, lumaSource);
}

std::int32_t LumaFadeRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                          float t, std::int32_t fadeDirection, std::int32_t lumaSource, const RowCallbacks& callbacks) {
    return LumaFadeRowsWith(FastestSimdLevel(), inImage, outImage, rows, columns, t, fadeDirection, lumaSource,
                            callbacks);
}

std::int32_t LumaFadeRowsWith(SimdLevel level, Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                              std::int32_t columns, float t, std::int32_t fadeDirection, std::int32_t lumaSource,
                              const RowCallbacks& callbacks) {
    const LumaFadeRowFn blendRow = LumaFadeRowAt(level);
    const std::int32_t fadeOffset = LumaFadeOffset(t);
    // A stop leaves this row and all later rows with their In values.
    const bool finished =
        ForEachRow(rows, RowNumbering::FromZero, StopLeaves::RowInHand, callbacks, [&](std::int32_t row) {
            // Tested inside the row body, so an image without columns still runs through the
            // callbacks. It also keeps a negative count from becoming a huge size_t in the next
            // line.
            if (columns <= 0) return;
            // Rows lie packed, columns words apart with no padding. Both factors are widened
            // first, since their product may not fit in 32 bits.
            const std::size_t offset = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
            blendRow(inImage + offset, outImage + offset, columns, fadeOffset, fadeDirection, lumaSource);
        });
    return finished ? rows : 0;
}

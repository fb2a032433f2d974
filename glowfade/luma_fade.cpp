#include "luma_fade.h"

#include <algorithm>
#include <cstddef>

namespace {

std::uint32_t Brightness(Pixel32 p) {
    const std::uint32_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
    return std::max(red, std::max(green, blue));
}

// 255 - L for a byte L is L with every bit turned over: the dark-first order.
std::uint32_t TurnOver(std::int32_t fadeDirection) { return fadeDirection != 0 ? 0u : 0xFFu; }

std::int32_t Weight(Pixel32 source, std::uint32_t turnOver, std::int32_t fadeOffset) {
    const std::int32_t weight = static_cast<std::int32_t>(Brightness(source) ^ turnOver) + fadeOffset;
    return weight < 0 ? 0 : weight > 255 ? 255 : weight;
}

// The choice of source is made once per row, not per pixel: it keeps the
// pixel loop free of that branch.
template <bool kFromIn>
void BlendRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
              std::uint32_t turnOver) {
    for (std::int32_t x = 0; x < columns; ++x) {
        const Pixel32 p = in[x], q = out[x];
        const std::int32_t weight = Weight(kFromIn ? p : q, turnOver, fadeOffset);
        in[x] = BlendPixel(p, q, static_cast<std::uint32_t>(weight));
    }
}

}  // namespace

std::int32_t LumaFadeOffset(float t) {
    const double offset = static_cast<double>(t) * 510.0 - 255.0;
    // Clamping first keeps the conversion defined; past either end every
    // weight is already clamped, so the frame does not change.
    if (!(offset > -255.0)) return -255;
    if (offset >= 255.0) return 255;
    return static_cast<std::int32_t>(offset);
}

std::int32_t LumaFadeWeight(Pixel32 in, Pixel32 out, std::int32_t fadeOffset, std::int32_t fadeDirection,
                            std::int32_t lumaSource) {
    return Weight(lumaSource != 0 ? in : out, TurnOver(fadeDirection), fadeOffset);
}

void LumaFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                 std::int32_t fadeDirection, std::int32_t lumaSource) {
    if (lumaSource != 0)
        BlendRow<true>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
    else
        BlendRow<false>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
}

std::int32_t LumaFadeRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                          float t, std::int32_t fadeDirection, std::int32_t lumaSource, TestAbortFn testAbort,
                          ProgressIndicateFn progress) {
    const std::int32_t fadeOffset = LumaFadeOffset(t);
    for (std::int32_t row = 0; row < rows; ++row) {
        if (progress) progress(row, rows);
        // A stop leaves this row and all later rows with their In values.
        if (testAbort && testAbort() != 0) return 0;
        if (columns <= 0) continue;
        const std::size_t offset = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
        LumaFadeRow(inImage + offset, outImage + offset, columns, fadeOffset, fadeDirection, lumaSource);
    }
    return rows;
}

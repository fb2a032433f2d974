#include "luma_fade.h"

#include <algorithm>
#include <cstddef>

namespace {

std::uint32_t Brightness(Pixel32 p) {
    const std::uint32_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
    return std::max(red, std::max(green, blue));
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
    std::int32_t level = static_cast<std::int32_t>(Brightness(lumaSource != 0 ? in : out));
    if (fadeDirection == 0) level = 255 - level;
    return std::clamp(level + fadeOffset, 0, 255);
}

void LumaFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                 std::int32_t fadeDirection, std::int32_t lumaSource) {
    for (std::int32_t x = 0; x < columns; ++x) {
        const std::int32_t weight = LumaFadeWeight(in[x], out[x], fadeOffset, fadeDirection, lumaSource);
        in[x] = BlendPixel(in[x], out[x], static_cast<std::uint32_t>(weight));
    }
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

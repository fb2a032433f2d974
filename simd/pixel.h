#pragma once
// The pixel word shared by every kernel. Nothing here needs Windows, so the
// kernels build natively as well.

#include <cstdint>

// One pixel: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31. An image is
// rows x columns words, row after row with no gap; row 0 is the first in memory.
using Pixel32 = std::uint32_t;

// Mixes two pixels channel by channel (blue, green, red and alpha alike): each
// channel becomes bits 8-15 of I x 256 + (O - I) x weight, for weight 0 to 256,
// which is (I x (256 - weight) + O x weight) / 256 rounded down. Two channels
// share one multiply: each 16-bit lane holds at most 255 x 256, so the lanes
// never carry into each other.
static inline Pixel32 BlendPixel(Pixel32 in, Pixel32 out, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t blueRed = ((in & 0x00FF00FFu) * keep + (out & 0x00FF00FFu) * weight) >> 8;
    const std::uint32_t greenAlpha = ((in >> 8) & 0x00FF00FFu) * keep + ((out >> 8) & 0x00FF00FFu) * weight;
    return (blueRed & 0x00FF00FFu) | (greenAlpha & 0xFF00FF00u);
}

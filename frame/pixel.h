#pragma once
// The pixel word shared by every kernel. Nothing here needs Windows, so the
// kernels build natively as well.

#include <cstdint>

// One pixel: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31. An image is
// rows x columns words, row after row with no gap; row 0 is the first in memory.
using Pixel32 = std::uint32_t;

#pragma once
// Control-image blocks as the media library fills them, for tests and
// benchmarks: the header and palette from WriteControlHeader, then the rows.

#include <cstdint>
#include <cstring>
#include <vector>

#include "image_file.h"

// A block of a width x height picture of the given depth. The header states
// coloursUsed palette entries, whatever the palette holds (a file may state 0
// for a whole 8-bit palette); extraBytes zero bytes follow the rows.
inline std::vector<std::uint8_t> ControlImageBlock(std::int32_t width, std::int32_t height, int bitsPerPixel,
                                                   std::uint32_t coloursUsed, const std::vector<std::uint8_t>& palette,
                                                   const std::vector<std::uint8_t>& pixels,
                                                   std::size_t extraBytes = 0) {
    DecodedImage shape;
    shape.width = width;
    shape.height = height;
    shape.bitsPerPixel = bitsPerPixel;
    shape.palette = palette;
    std::vector<std::uint8_t> block(ControlImageBytes(shape) + pixels.size() + extraBytes, 0);
    std::uint8_t* rows = WriteControlHeader(shape, pixels.size(), block.data(), block.size());
    if (!pixels.empty()) std::memcpy(rows, pixels.data(), pixels.size());
    std::memcpy(block.data() + 32, &coloursUsed, sizeof coloursUsed);
    return block;
}

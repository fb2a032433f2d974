#pragma once
// Helpers the readers share: refusing a file, and the 32-bit picture they
// deliver, bottom row first.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image_file.h"

inline bool RefuseImage(std::string& error, const char* why) {
    error = why;
    return false;
}

// image becomes a width x height picture of 32 bits; its pixels are zeroed
// when withPixels is set and left empty otherwise. alpha tells whether the
// fourth byte of each pixel is the picture's alpha.
inline void StartImage32(DecodedImage& image, std::int32_t width, std::int32_t height, bool alpha, bool withPixels) {
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 32;
    image.alpha = alpha;
    image.palette.clear();
    image.pixels.clear();
    if (withPixels) image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

// Row y of a 32-bit picture, counted from the top.
inline std::uint8_t* Row32FromTop(DecodedImage& image, std::int32_t y) {
    return image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * image.width * 4;
}

// Whether picks name rows and columns inside a width x height picture.
inline bool PicksInside(const PicturePicks& picks, std::int64_t width, std::int64_t height) {
    if (picks.rows.empty() || picks.columns.empty()) return false;
    for (const std::int32_t y : picks.rows)
        if (y < 0 || y >= height) return false;
    for (const std::int32_t x : picks.columns)
        if (x < 0 || x >= width) return false;
    return true;
}

// Pixel j of out is pixel columns[j] of row, of bytesPerPixel bytes.
template <std::size_t BytesPerPixel>
void PickPixelsOf(const std::uint8_t* row, const std::vector<std::int32_t>& columns, std::uint8_t* out) {
    for (const std::int32_t x : columns) {
        std::memcpy(out, row + static_cast<std::size_t>(x) * BytesPerPixel, BytesPerPixel);
        out += BytesPerPixel;
    }
}
inline void PickPixels(const std::uint8_t* row, const std::vector<std::int32_t>& columns, std::size_t bytesPerPixel,
                       std::uint8_t* out) {
    switch (bytesPerPixel) {
        case 1: return PickPixelsOf<1>(row, columns, out);
        case 2: return PickPixelsOf<2>(row, columns, out);
        case 3: return PickPixelsOf<3>(row, columns, out);
        default: return PickPixelsOf<4>(row, columns, out);
    }
}

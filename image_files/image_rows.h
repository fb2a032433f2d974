#pragma once
// Helpers the readers share: refusing a file, and the 32-bit picture they
// deliver, bottom row first.

#include <cstddef>
#include <cstdint>
#include <string>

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

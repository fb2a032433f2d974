#pragma once
// The control image as the media library delivers it in the image block: a
// 40-byte bitmap information header, the palette from byte 40 (4 bytes per
// entry: blue, green, red, reserved), then the pixel rows, height of them,
// each exactly width pixels, with no filler between them.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kControlHeaderBytes = 40;

struct ControlImageView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerPixel = 0;
    std::uint32_t colours = 0;   // palette entries
    bool drawable = false;       // 8, 16, 24 or 32 bits per pixel
    const std::uint8_t* palette = nullptr;
    const std::uint8_t* pixels = nullptr;
};

// Reads the header of a filled image block of blockBytes bytes. An 8-bit
// image with 0 colours used gets 256 written into that field. False when the
// header's width, height, bit depth and colour count do not fit in the block
// (nothing would then be read outside it). An image of another depth is valid
// but not drawable.
bool ViewControlImage(std::uint8_t* block, std::size_t blockBytes, ControlImageView& view);

// The largest of red, green and blue, 0-255, of each of the 256 palette
// entries of an 8-bit image; entries beyond its palette give 0.
void PaletteControlValues(const ControlImageView& view, std::uint8_t (&values)[256]);

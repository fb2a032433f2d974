#pragma once
// Pictures on disk as frames in memory. Frames use the plug-ins' pixel word and
// Windows DIB row order: the first row in memory is the picture's bottom row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pixel.h"

struct Frame {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<Pixel32> pixels;

    Frame() = default;
    Frame(std::int32_t columns_, std::int32_t rows_, Pixel32 fill = 0)
        : columns(columns_), rows(rows_), pixels(static_cast<std::size_t>(columns_) * rows_, fill) {}
    // The pixel at x across and y down from the picture's top left corner.
    Pixel32& At(std::int32_t x, std::int32_t y) {
        return pixels[static_cast<std::size_t>(rows - 1 - y) * columns + x];
    }
    Pixel32 At(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(rows - 1 - y) * columns + x];
    }
};

// Reads BMP, PNG, JPEG, GIF, TIFF, WebP (where the system decodes it), TGA or
// binary PGM/PPM, turned upright by a JPEG's or TIFF's orientation tag; false
// with a message on failure.
bool LoadFrame(const std::string& path, Frame& frame, std::string& error);
// LoadFrame's decoding of a file's bytes.
bool DecodePicture(const std::uint8_t* bytes, std::size_t size, Frame& frame, std::string& error);

// The size of a picture file without decoding it; false with a message when
// the file is missing or not a picture this program reads.
bool ProbePicture(const std::string& path, std::int32_t& columns, std::int32_t& rows, std::string& error);

// Writes a PNG with alpha, whole or not at all; false with a message on failure.
bool SaveFramePng(const std::string& path, const Frame& frame, std::string& error);

// Resamples to the given size: each target pixel is the average of the source
// pixels it covers, or the nearest one when enlarging.
Frame ScaleFrame(const Frame& frame, std::int32_t columns, std::int32_t rows);

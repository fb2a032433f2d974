#pragma once
// Pictures on disk as frames in memory. Frames use the plug-ins' pixel word and
// Windows DIB row order: the first row in memory is the picture's bottom row.

#include <cstdint>
#include <string>
#include <vector>

#include "pixel.h"

struct Frame {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<Pixel32> pixels;
};

// Reads PNG, JPEG, BMP, GIF, TGA or PNM; false with a message on failure.
bool LoadFrame(const std::string& path, Frame& frame, std::string& error);

// Writes a PNG with alpha; false with a message on failure.
bool SaveFramePng(const std::string& path, const Frame& frame, std::string& error);

// Resamples to the given size (nearest pixel), for pictures of unequal sizes.
Frame ScaleFrame(const Frame& frame, std::int32_t columns, std::int32_t rows);

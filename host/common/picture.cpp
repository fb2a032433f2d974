#include "picture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

bool LoadFrame(const std::string& path, Frame& frame, std::string& error) {
    int width = 0, height = 0, channels = 0;
    unsigned char* rgba = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (rgba == nullptr) {
        error = "cannot read picture " + path + ": " + stbi_failure_reason();
        return false;
    }
    frame.columns = width;
    frame.rows = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = rgba + static_cast<std::size_t>(y) * width * 4;
        Pixel32* target = frame.pixels.data() + static_cast<std::size_t>(height - 1 - y) * width;
        for (int x = 0; x < width; ++x, source += 4) {
            target[x] = static_cast<Pixel32>(source[2]) | static_cast<Pixel32>(source[1]) << 8 |
                        static_cast<Pixel32>(source[0]) << 16 | static_cast<Pixel32>(source[3]) << 24;
        }
    }
    stbi_image_free(rgba);
    return true;
}

bool SaveFramePng(const std::string& path, const Frame& frame, std::string& error) {
    std::vector<unsigned char> rgba(frame.pixels.size() * 4);
    for (std::int32_t y = 0; y < frame.rows; ++y) {
        const Pixel32* source = frame.pixels.data() + static_cast<std::size_t>(frame.rows - 1 - y) * frame.columns;
        unsigned char* target = rgba.data() + static_cast<std::size_t>(y) * frame.columns * 4;
        for (std::int32_t x = 0; x < frame.columns; ++x, target += 4) {
            target[0] = static_cast<unsigned char>(source[x] >> 16);
            target[1] = static_cast<unsigned char>(source[x] >> 8);
            target[2] = static_cast<unsigned char>(source[x]);
            target[3] = static_cast<unsigned char>(source[x] >> 24);
        }
    }
    if (!stbi_write_png(path.c_str(), frame.columns, frame.rows, 4, rgba.data(), frame.columns * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

Frame ScaleFrame(const Frame& frame, std::int32_t columns, std::int32_t rows) {
    Frame scaled;
    scaled.columns = columns;
    scaled.rows = rows;
    scaled.pixels.resize(static_cast<std::size_t>(columns) * rows);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::int64_t sy = static_cast<std::int64_t>(y) * frame.rows / rows;
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::int64_t sx = static_cast<std::int64_t>(x) * frame.columns / columns;
            scaled.pixels[static_cast<std::size_t>(y) * columns + x] =
                frame.pixels[static_cast<std::size_t>(sy) * frame.columns + sx];
        }
    }
    return scaled;
}

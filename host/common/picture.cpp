#include "picture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>

#include "output_file.h"

namespace {

// Names the file when it is missing, which stb's own reasons do not.
bool CheckReadable(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read picture " + path + ": no such file, or it cannot be opened";
        return false;
    }
    std::fclose(file);
    return true;
}

void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

}  // namespace

bool LoadFrame(const std::string& path, Frame& frame, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    int width = 0, height = 0, channels = 0;
    unsigned char* rgba = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (rgba == nullptr) {
        error = "cannot read picture " + path + ": " + stbi_failure_reason();
        return false;
    }
    frame = Frame(width, height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = rgba + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, source += 4) {
            frame.At(x, y) = static_cast<Pixel32>(source[2]) | static_cast<Pixel32>(source[1]) << 8 |
                             static_cast<Pixel32>(source[0]) << 16 | static_cast<Pixel32>(source[3]) << 24;
        }
    }
    stbi_image_free(rgba);
    return true;
}

bool ProbePicture(const std::string& path, std::int32_t& columns, std::int32_t& rows, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(path.c_str(), &width, &height, &channels)) {
        error = "cannot read picture " + path + ": " + stbi_failure_reason();
        return false;
    }
    columns = width;
    rows = height;
    return true;
}

bool SaveFramePng(const std::string& path, const Frame& frame, std::string& error) {
    std::vector<unsigned char> rgba(frame.pixels.size() * 4);
    unsigned char* target = rgba.data();
    for (std::int32_t y = 0; y < frame.rows; ++y) {
        for (std::int32_t x = 0; x < frame.columns; ++x, target += 4) {
            const Pixel32 pixel = frame.At(x, y);
            target[0] = static_cast<unsigned char>(pixel >> 16);
            target[1] = static_cast<unsigned char>(pixel >> 8);
            target[2] = static_cast<unsigned char>(pixel);
            target[3] = static_cast<unsigned char>(pixel >> 24);
        }
    }
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, frame.columns, frame.rows, 4, rgba.data(), frame.columns * 4)) {
        error = "cannot encode " + path;
        return false;
    }
    return WriteWholeFile(path, png.data(), png.size(), error);
}

Frame ScaleFrame(const Frame& frame, std::int32_t columns, std::int32_t rows) {
    Frame scaled(columns, rows);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::int64_t y0 = static_cast<std::int64_t>(y) * frame.rows / rows;
        const std::int64_t y1 = std::max(y0 + 1, static_cast<std::int64_t>(y + 1) * frame.rows / rows);
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::int64_t x0 = static_cast<std::int64_t>(x) * frame.columns / columns;
            const std::int64_t x1 = std::max(x0 + 1, static_cast<std::int64_t>(x + 1) * frame.columns / columns);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::int64_t sy = y0; sy < y1; ++sy)
                for (std::int64_t sx = x0; sx < x1; ++sx) {
                    const Pixel32 pixel = frame.pixels[static_cast<std::size_t>(sy) * frame.columns + sx];
                    for (int c = 0; c < 4; ++c) sum[c] += (pixel >> (8 * c)) & 0xFF;
                }
            const std::uint64_t count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
            Pixel32 average = 0;
            for (int c = 0; c < 4; ++c) average |= static_cast<Pixel32>((sum[c] + count / 2) / count) << (8 * c);
            scaled.pixels[static_cast<std::size_t>(y) * columns + x] = average;
        }
    }
    return scaled;
}

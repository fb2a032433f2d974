#pragma once
// BMP files written by tests and benchmarks, the same on both builds.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The bytes of a 24-bit BMP of width x height pixels given as blue, green,
// red, rows bottom first with no filler; the file pads each row to 4 bytes.
inline std::vector<std::uint8_t> Bmp24Bytes(std::int32_t width, std::int32_t height,
                                            const std::vector<std::uint8_t>& pixels) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t stride = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    std::vector<std::uint8_t> file(54 + stride * height, 0);
    const std::uint32_t words[] = {static_cast<std::uint32_t>(file.size()), 0, 54, 40,
                                   static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(file.data() + 2, words, sizeof words);
    file[26] = 1;
    file[28] = 24;
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(file.data() + 54 + y * stride, pixels.data() + y * rowBytes, rowBytes);
    return file;
}

// The bytes of an 8-bit BMP of width x height palette indices, rows bottom
// first with no filler, over a palette of 256 blue, green, red, 0 entries;
// the file pads each row to 4 bytes.
inline std::vector<std::uint8_t> Bmp8Bytes(std::int32_t width, std::int32_t height,
                                           const std::vector<std::uint8_t>& palette,
                                           const std::vector<std::uint8_t>& indices) {
    const std::size_t rowBytes = static_cast<std::size_t>(width);
    const std::size_t stride = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    const std::size_t pixelsAt = 54 + 1024;
    std::vector<std::uint8_t> file(pixelsAt + stride * height, 0);
    const std::uint32_t words[] = {static_cast<std::uint32_t>(file.size()), 0, static_cast<std::uint32_t>(pixelsAt),
                                   40, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(file.data() + 2, words, sizeof words);
    file[26] = 1;
    file[28] = 8;
    std::memcpy(file.data() + 54, palette.data(), palette.size() < 1024 ? palette.size() : 1024);
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(file.data() + pixelsAt + y * stride, indices.data() + y * rowBytes, rowBytes);
    return file;
}

inline bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* output = std::fopen(path.c_str(), "wb");
    if (output == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
    return std::fclose(output) == 0 && written;
}

#pragma once
// Control-image files and settings blocks for the Windows tests of the matte.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "matte_settings.h"
#include "movable_block.h"

// A path in the temporary directory.
inline std::string TempFilePath(const std::string& name) {
    char directory[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, directory);
    return std::string(directory) + name;
}

// A 24-bit grey BMP of the given values, bottom row first as the file keeps them.
inline bool WriteGreyBmp(const std::string& path, std::int32_t width, std::int32_t height,
                         const std::vector<int>& values) {
    std::vector<std::uint8_t> pixels;
    for (int v : values) pixels.insert(pixels.end(), 3, static_cast<std::uint8_t>(v));
    return WriteFileBytes(path, Bmp24Bytes(width, height, pixels));
}

inline bool WriteTextFile(const std::string& path, const char* text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fputs(text, out);
    return std::fclose(out) == 0;
}

// A settings block as the host keeps it; the caller frees it.
inline HGLOBAL NewMatteSettings(int feathered, int direction, const std::string& path) {
    std::vector<std::uint8_t> bytes(kMatteSettingsBytes, 0);
    bytes[0] = static_cast<std::uint8_t>(feathered);
    bytes[1] = static_cast<std::uint8_t>(direction);
    std::memcpy(bytes.data() + 2, path.c_str(), std::min(path.size(), kControlPathBytes - 1));
    return MovableCopy(bytes);
}

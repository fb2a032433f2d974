#pragma once
// Control-image files and settings blocks for the Windows tests of the matte.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "matte_settings.h"

// A path in the temporary directory.
inline std::string TempFilePath(const std::string& name) {
    char directory[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, directory);
    return std::string(directory) + name;
}

// A 24-bit grey BMP of the given values, bottom row first as the file keeps them.
inline bool WriteGreyBmp(const std::string& path, std::int32_t width, std::int32_t height,
                         const std::vector<int>& values) {
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    std::vector<std::uint8_t> file(54 + rowBytes * height, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b) file[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                file[54 + y * rowBytes + x * 3 + c] = static_cast<std::uint8_t>(values[y * width + x]);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok;
}

inline bool WriteTextFile(const std::string& path, const char* text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fputs(text, out);
    return std::fclose(out) == 0;
}

// A settings block as the host keeps it; the caller frees it.
inline HGLOBAL NewMatteSettings(int feathered, int direction, const std::string& path) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kMatteSettingsBytes);
    auto* settings = static_cast<MatteSettings*>(GlobalLock(block));
    settings->feathered = static_cast<std::int8_t>(feathered);
    settings->matteDirection = static_cast<std::int8_t>(direction);
    std::strncpy(settings->controlImagePath, path.c_str(), kControlPathBytes - 1);
    GlobalUnlock(block);
    return block;
}

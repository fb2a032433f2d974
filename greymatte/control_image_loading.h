#pragma once
// The control image read through the media library "kvfile.dll" for one
// render, and the check that a file holds images. Each path handed in lies in
// a buffer of the caller's with four spare bytes behind its NUL.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "control_image.h"

struct MediaFileHandles {
    std::uint32_t handleA = 0;
    std::uint32_t handleB = 0;
};

// What LoadControlImage took; ReleaseControlImage gives it back.
struct LoadedControlImage {
    MediaFileHandles file;
    bool open = false;
    HGLOBAL formatHandle = nullptr;
    std::uint8_t* formatBlock = nullptr;
    HGLOBAL imageHandle = nullptr;
    std::uint8_t* imageBlock = nullptr;
    std::size_t imageBytes = 0;  // the size asked for: width x height x 4 + 1120
    ControlImageView view;
};

// 1 when the library opens the file and reports images in it, else 0.
std::int32_t FileHasImages(char* path);

// Opens the file, reads its format and its picture. On failure nothing stays
// taken; a block that cannot be allocated is reported in a message box. The
// picture is checked before use: its header must fit in the block.
bool LoadControlImage(char* path, std::int32_t rows, std::int32_t columns, LoadedControlImage& loaded);

// Frees the blocks and closes the file: once for every successful open.
void ReleaseControlImage(LoadedControlImage& loaded);

// Our reader of binary PGM (P5) and PPM (P6) files of up to 8 bits per
// sample. Every number in the header is bounded before it is stored, and the
// samples must all lie inside the file.

#include <cstring>

#include "image_file.h"
#include "image_rows.h"

namespace {

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next header number: white space and comments ("#" to the end of the
// line) skipped, digits read while the value stays within limit. False for a
// missing or too large number.
bool ReadNumber(const std::uint8_t* bytes, std::size_t size, std::size_t& at, std::int64_t limit, std::int64_t& value) {
    while (at < size && (IsSpace(bytes[at]) || bytes[at] == '#')) {
        if (bytes[at] == '#') {
            while (at < size && bytes[at] != '\n' && bytes[at] != '\r') ++at;
        } else {
            ++at;
        }
    }
    if (at >= size || bytes[at] < '0' || bytes[at] > '9') return false;
    value = 0;
    while (at < size && bytes[at] >= '0' && bytes[at] <= '9') {
        value = value * 10 + (bytes[at++] - '0');
        if (value > limit) return false;
    }
    return true;
}

}  // namespace

bool IsPnmFile(const std::uint8_t* bytes, std::size_t size) {
    return size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6');
}

bool ReadPnm(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    if (!IsPnmFile(bytes, size)) return RefuseImage(error, "not a PGM or PPM file");
    const std::size_t channels = bytes[1] == '5' ? 1 : 3;
    std::size_t at = 2;
    std::int64_t width = 0, height = 0, largest = 0;
    if (!ReadNumber(bytes, size, at, kMaxImageSide, width) || !ReadNumber(bytes, size, at, kMaxImageSide, height) ||
        !ReadNumber(bytes, size, at, 65535, largest))
        return RefuseImage(error, "damaged PGM/PPM header");
    if (!ImageSizeAllowed(width, height)) return RefuseImage(error, "width or height out of range");
    if (largest < 1 || largest > 255) return RefuseImage(error, "PGM/PPM of more than 8 bits per channel");
    // Exactly one white-space character ends the header.
    if (at >= size || !IsSpace(bytes[at])) return RefuseImage(error, "damaged PGM/PPM header");
    ++at;
    const std::uint64_t samples = static_cast<std::uint64_t>(width) * height * channels;
    if (samples > size - at) return RefuseImage(error, "pixel data past the end of the file");

    StartImage32(image, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), true, !shapeOnly);
    if (shapeOnly) return true;
    // Samples scaled from 0..largest to 0..255; a sample above largest counts as largest.
    std::uint8_t scale[256];
    for (int v = 0; v < 256; ++v) {
        const int held = v > largest ? static_cast<int>(largest) : v;
        scale[v] = static_cast<std::uint8_t>((held * 255 + largest / 2) / largest);
    }
    const std::uint8_t* sample = bytes + at;
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* pixel = Row32FromTop(image, y);
        for (std::int32_t x = 0; x < image.width; ++x, pixel += 4, sample += channels) {
            const std::uint8_t red = scale[sample[0]];
            pixel[0] = channels == 1 ? red : scale[sample[2]];
            pixel[1] = channels == 1 ? red : scale[sample[1]];
            pixel[2] = red;
            pixel[3] = 255;
        }
    }
    return true;
}

// The orientation tag of JPEG (in its Exif block) and TIFF files, and the
// picture turned upright by it. The tag is read from the first image file
// directory only; every offset is checked against the bytes it points into.

#include <algorithm>
#include <utility>

#include "image_file.h"
#include "image_rows.h"

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

struct TiffBytes {
    const std::uint8_t* bytes;
    std::size_t size;
    bool bigEndian;

    bool Has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
    std::uint32_t Get16(std::size_t at) const {
        return bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at] | bytes[at + 1] << 8);
    }
    std::uint32_t Get32(std::size_t at) const {
        return bigEndian ? (Get16(at) << 16 | Get16(at + 2)) : (Get16(at) | Get16(at + 2) << 16);
    }
};

// The orientation in a TIFF structure (a TIFF file, or an Exif block's body).
int TiffOrientation(const std::uint8_t* bytes, std::size_t size) {
    if (size < 8) return 1;
    TiffBytes tiff{bytes, size, bytes[0] == 'M'};
    if (!((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')) || tiff.Get16(2) != 42)
        return 1;
    const std::size_t directory = tiff.Get32(4);
    if (!tiff.Has(directory, 2)) return 1;
    const std::size_t entries = tiff.Get16(directory);
    for (std::size_t e = 0; e < entries; ++e) {
        const std::size_t entry = directory + 2 + 12 * e;
        if (!tiff.Has(entry, 12)) return 1;
        if (tiff.Get16(entry) != kOrientationTag) continue;
        if (tiff.Get16(entry + 2) != kShortType || tiff.Get32(entry + 4) != 1) return 1;
        const int value = static_cast<int>(tiff.Get16(entry + 8));
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// The orientation in a JPEG file's first Exif block, found among the marker
// segments before the first scan.
int JpegOrientation(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF) return 1;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // the picture starts, or ends, without one
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            at += 2;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length < 2 || length > size - at - 2) return 1;
        const std::uint8_t* body = bytes + at + 4;
        const std::size_t bodyBytes = length - 2;
        if (marker == 0xE1 && bodyBytes >= sizeof kExif && std::equal(kExif, kExif + sizeof kExif, body))
            return TiffOrientation(body + sizeof kExif, bodyBytes - sizeof kExif);
        at += 2 + length;
    }
    return 1;
}

}  // namespace

int ImageOrientation(const std::uint8_t* bytes, std::size_t size) {
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return JpegOrientation(bytes, size);
    if (size >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return TiffOrientation(bytes, size);
    return 1;
}

bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

void OrientImage(DecodedImage& image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.bitsPerPixel != 32) return;
    const std::int32_t width = image.width, height = image.height;
    const bool swaps = OrientationSwapsSides(orientation);
    DecodedImage upright;
    StartImage32(upright, swaps ? height : width, swaps ? width : height, image.alpha, !image.pixels.empty());
    if (image.pixels.empty()) {  // a shape only: its sides
        image = upright;
        return;
    }
    for (std::int32_t y = 0; y < upright.height; ++y) {
        std::uint8_t* target = Row32FromTop(upright, y);
        for (std::int32_t x = 0; x < upright.width; ++x, target += 4) {
            // The stored pixel (sx, sy), counted from the top left, shown at (x, y).
            std::int32_t sx = x, sy = y;
            switch (orientation) {
                case 2: sx = width - 1 - x; break;
                case 3: sx = width - 1 - x, sy = height - 1 - y; break;
                case 4: sy = height - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = height - 1 - x; break;
                case 7: sx = width - 1 - y, sy = height - 1 - x; break;
                default: sx = width - 1 - y, sy = x; break;  // 8
            }
            const std::uint8_t* source = Row32FromTop(image, sy) + 4 * static_cast<std::size_t>(sx);
            std::copy(source, source + 4, target);
        }
    }
    image = std::move(upright);
}

// Our own picture readers alone (BMP, PGM/PPM, TGA and the orientation tag),
// without the system's codecs: the target for builds where those libraries
// cannot be instrumented (MemorySanitizer). Whatever a reader accepts must be
// whole, and turned upright it keeps its pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "image_file.h"

namespace {

constexpr std::int64_t kMaxFuzzPixels = 1 << 22;

void CheckWhole(const DecodedImage& image) {
    FUZZ_CHECK(ImageSizeAllowed(image.width, image.height));
    FUZZ_CHECK(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height *
                                          static_cast<std::size_t>(image.bitsPerPixel / 8));
    if (image.bitsPerPixel == 8) FUZZ_CHECK(!image.palette.empty() && image.palette.size() <= 256 * 4);
    std::uint32_t sum = 0;  // every byte read, so that MemorySanitizer sees any left unwritten
    for (const std::uint8_t byte : image.pixels) sum += byte;
    for (const std::uint8_t byte : image.palette) sum += byte;
    if (sum == 0xFFFFFFFFu) FuzzFault("unreachable sum");
}

// The orientation tag read from the bytes (as a JPEG's or a TIFF file's), and
// a small picture turned by it: the same pixels, the sides traded for 5 to 8.
void CheckOrientation(const std::vector<std::uint8_t>& bytes, std::int32_t width, std::int32_t height) {
    const int orientation = ImageOrientation(bytes.data(), bytes.size());
    FUZZ_CHECK(orientation >= 1 && orientation <= 8);
    DecodedImage image;
    image.width = width, image.height = height, image.bitsPerPixel = 32;
    for (std::int32_t i = 0; i < width * height; ++i)
        for (int b = 0; b < 4; ++b) image.pixels.push_back(static_cast<std::uint8_t>(i >> (8 * b)));
    OrientImage(image, orientation);
    CheckWhole(image);
    FUZZ_CHECK(OrientationSwapsSides(orientation) ? (image.width == height && image.height == width)
                                                  : (image.width == width && image.height == height));
    std::vector<bool> seen(static_cast<std::size_t>(width) * height, false);
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
        const std::size_t i = image.pixels[at] | image.pixels[at + 1] << 8 | image.pixels[at + 2] << 16;
        FUZZ_CHECK(i < seen.size() && !seen[i]);
        seen[i] = true;
    }
}

// The file read by the reader that takes it, its shape first, as the library does.
void CheckReaders(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    DecodedImage image;
    std::string error;
    bool read = false;
    if (ReadBmpShape(p, size, image, error)) {
        if (static_cast<std::int64_t>(image.width) * image.height > kMaxFuzzPixels) return;
        read = ReadBmp(p, size, image, error);
        FUZZ_CHECK(read);
    } else if (ReadPnm(p, size, image, error, true)) {
        if (static_cast<std::int64_t>(image.width) * image.height > kMaxFuzzPixels) return;
        read = ReadPnm(p, size, image, error, false);
    } else if (ReadTga(p, size, image, error, true)) {
        if (static_cast<std::int64_t>(image.width) * image.height > kMaxFuzzPixels) return;
        read = ReadTga(p, size, image, error, false);
    }
    if (read) CheckWhole(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t mode = input.Take8();
    const std::vector<std::uint8_t> bytes = input.Rest();
    if (mode & 1)
        CheckOrientation(bytes, 1 + (mode >> 1 & 7), 1 + (mode >> 4));
    else
        CheckReaders(bytes);
    return 0;
}

// Image files of every type we read, and the control-image layout.

#include "image_file.h"

#include <cctype>
#include <cstring>

// stb reads the formats other than BMP; its functions stay private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#define STBI_MAX_DIMENSIONS kMaxImageSide
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr std::size_t kHeaderBytes = 40;

void Write16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Write32(std::uint8_t* p, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

// stb of this version writes past its table when a JPEG's Huffman table
// claims more than 256 symbols; such files are refused before it sees them.
// Walks the marker segments (and the coded data behind each scan) and checks
// every Huffman table against its segment and that limit.
bool JpegHuffmanTablesFit(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 2;  // behind the start-of-image marker
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF) return false;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9) return true;  // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length < 2 || length > size - at - 2) return false;
        const std::size_t end = at + 2 + length;
        if (marker == 0xC4) {
            for (std::size_t table = at + 4; table < end;) {
                if (end - table < 17) return false;
                std::size_t symbols = 0;
                for (int i = 1; i <= 16; ++i) symbols += bytes[table + i];
                if (symbols > 256 || symbols > end - table - 17) return false;
                table += 17 + symbols;
            }
        }
        at = end;
        if (marker == 0xDA) {  // coded data up to the next marker
            while (at + 1 < size && !(bytes[at] == 0xFF && bytes[at + 1] != 0 &&
                                      !(bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7)))
                ++at;
        }
    }
    return true;
}

// stb of this version reads past its buffer for some PGM/PPM files of 16 bits
// per channel; we read binary PGM/PPM with a largest value of 1 to 255 only.
bool PortableAnymapIsEightBit(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 2;  // behind "P5" or "P6"
    long values[3] = {0, 0, 0};  // width, height, largest value
    for (long& value : values) {
        while (at < size && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < size && bytes[at] != '\n') ++at;
            else
                ++at;
        }
        if (at >= size || !std::isdigit(bytes[at])) return false;
        while (at < size && std::isdigit(bytes[at]) && value <= 65535) value = value * 10 + (bytes[at++] - '0');
    }
    return values[2] >= 1 && values[2] <= 255;
}

}  // namespace

bool StbMayDecode(const std::uint8_t* bytes, std::size_t size, std::string& error) {
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        error = "file too large";
        return false;
    }
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 && !JpegHuffmanTablesFit(bytes, size)) {
        error = "damaged JPEG tables";
        return false;
    }
    if (size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') &&
        !PortableAnymapIsEightBit(bytes, size)) {
        error = "PGM/PPM of more than 8 bits per channel";
        return false;
    }
    return true;
}

namespace {

bool ReadThroughStb(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error) {
    if (!StbMayDecode(bytes, size, error)) return false;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    // The size is checked before anything is decoded.
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
        error = "not an image file we read";
        return false;
    }
    if (!ImageSizeAllowed(width, height)) {
        error = "width or height out of range";
        return false;
    }
    stbi_uc* rgba = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (rgba == nullptr) {
        error = std::string("damaged image: ") + stbi_failure_reason();
        return false;
    }
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 32;
    image.palette.clear();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    image.pixels.resize(rowBytes * static_cast<std::size_t>(height));
    // stb gives the top row first; we deliver the bottom row first.
    for (int y = 0; y < height; ++y) {
        const stbi_uc* source = rgba + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        std::uint8_t* target = image.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, source += 4, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
        }
    }
    stbi_image_free(rgba);
    return true;
}

}  // namespace

bool ReadImageFile(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error) {
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ReadBmp(bytes, size, image, error);
    return ReadThroughStb(bytes, size, image, error);
}

std::size_t ControlImageBytes(const DecodedImage& image) {
    return kHeaderBytes + image.palette.size() + image.pixels.size();
}

std::uint8_t* WriteControlHeader(const DecodedImage& image, std::size_t pixelBytes, std::uint8_t* block,
                                 std::size_t blockBytes) {
    if (kHeaderBytes + image.palette.size() + pixelBytes > blockBytes) return nullptr;
    std::memset(block, 0, kHeaderBytes);
    Write32(block + 0, kHeaderBytes);
    Write32(block + 4, static_cast<std::uint32_t>(image.width));
    Write32(block + 8, static_cast<std::uint32_t>(image.height));
    Write16(block + 12, 1);
    Write16(block + 14, static_cast<std::uint32_t>(image.bitsPerPixel));
    Write32(block + 20, static_cast<std::uint32_t>(pixelBytes));
    Write32(block + 32, static_cast<std::uint32_t>(image.palette.size() / 4));
    std::uint8_t* next = block + kHeaderBytes;
    if (!image.palette.empty()) std::memcpy(next, image.palette.data(), image.palette.size());
    return next + image.palette.size();
}

bool WriteControlImage(const DecodedImage& image, std::uint8_t* block, std::size_t blockBytes) {
    const std::size_t bytesPerPixel = static_cast<std::size_t>(image.bitsPerPixel / 8);
    const std::size_t pixelBytes = static_cast<std::size_t>(image.width) * image.height * bytesPerPixel;
    if (pixelBytes != image.pixels.size()) return false;
    std::uint8_t* next = WriteControlHeader(image, pixelBytes, block, blockBytes);
    if (next == nullptr) return false;
    if (!image.pixels.empty()) std::memcpy(next, image.pixels.data(), image.pixels.size());
    return true;
}

const char kImageFilesFilter[] =
    "Image files\0*.bmp;*.dib;*.png;*.jpg;*.jpeg;*.gif;*.tga;*.pgm;*.ppm;*.pnm\0"
    "All files\0*.*\0";
const std::size_t kImageFilesFilterBytes = sizeof kImageFilesFilter;  // with the closing empty text

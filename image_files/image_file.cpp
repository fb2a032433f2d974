// Image files of every type we read, and the control-image layout.

#include "image_file.h"

#include <cstring>
#include <new>

#include "image_rows.h"
#include "system_codecs.h"

namespace {

// Picks a reader for an image file from its leading bytes, then lays the decoded picture out as
// one block of header, palette and rows. Reading the whole picture and probing its size share one
// path that differs only in a shape-only flag, so both choose the same reader. On the writing side
// the header routine checks the room, writes the header and palette and returns where the rows go;
// the rows are then copied behind it, either whole or picked.
constexpr std::size_t kHeaderBytes = 40;

void Write16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Shifting out the lowest byte first gives little-endian fields whatever the host's byte order,
// and p needs no alignment: 40 becomes 28 00 00 00 in hex.
void Write32(std::uint8_t* p, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

bool IsBmpFile(const std::uint8_t* bytes, std::size_t size) { return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

// The file decoded by the reader its first bytes call for: the whole picture,
// or with shapeOnly its shape alone.
bool ReadImageAs(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error,
                 bool shapeOnly) {
    if (bytes == nullptr || size == 0) {
        error = "empty file";
        return false;
    }
    if (IsBmpFile(bytes, size)) return shapeOnly ? ReadBmpShape(bytes, size, image, error) : ReadBmp(bytes, size, image, error);
    if (IsPnmFile(bytes, size)) return ReadPnm(bytes, size, image, error, shapeOnly);
    if (IsCodecFile(bytes, size)) {
        if (!DecodeWithSystemCodecs(bytes, size, image, error, shapeOnly)) return false;
        // The tag comes from the file's bytes, not from the decoded picture. With shapeOnly there
        // are no pixels to turn, but orientations 5 to 8 still swap width and height, so a probe
        // agrees with a full read.
        OrientImage(image, ImageOrientation(bytes, size));
        return true;
    }
    if (IsTgaFile(bytes, size)) return ReadTga(bytes, size, image, error, shapeOnly);
    error = "not an image file we read";
    return false;
}

// ReadImageAs, with a picture too large for the memory at hand refused like a
// damaged one: a few megabytes of run-length encoded file can claim 2 GiB of
// pixels, and the callers (the media library's calls among them) must not
// throw.
bool ReadImage(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    try {
        return ReadImageAs(bytes, size, image, error, shapeOnly);
    } catch (const std::bad_alloc&) {
        // Drops a half-filled picture and frees its buffers before the error text, which may
        // itself need memory, is assigned.
        image = DecodedImage();
        error = "not enough memory for the picture";
        return false;
    }
}

}  // namespace

// Each test checks size before it touches the bytes, so a file too short for a signature falls
// through to None.
CodecFormat CodecFormatOf(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(bytes, kPng, 8) == 0) return CodecFormat::Png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return CodecFormat::Jpeg;
    if (size >= 6 && std::memcmp(bytes, "GIF8", 4) == 0) return CodecFormat::Gif;
    // The signatures contain a NUL, so they are compared by explicit length; they are the number
    // 42 in little-endian and in big-endian order.
    if (size >= 4 && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0))
        return CodecFormat::Tiff;
    // Bytes 4 to 7 hold the RIFF chunk's length, which varies, so they are skipped.
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0)
        return CodecFormat::Webp;
    return CodecFormat::None;
}

bool IsCodecFile(const std::uint8_t* bytes, std::size_t size) { return CodecFormatOf(bytes, size) != CodecFormat::None; }

bool ReadImageFile(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error) {
    return ReadImage(bytes, size, image, error, false);
}

bool ProbeImageFile(const std::uint8_t* bytes, std::size_t size, std::int32_t& width, std::int32_t& height,
                    std::string& error) {
    DecodedImage shape;
    // On failure width and height keep the caller's values.
    if (!ReadImage(bytes, size, shape, error, true)) return false;
    width = shape.width;
    height = shape.height;
    return true;
}

// Counts the pixels actually held, so a picture read as a shape alone gives only header and
// palette. For a picked image the size must come from the picks instead.
std::size_t ControlImageBytes(const DecodedImage& image) {
    return kHeaderBytes + image.palette.size() + image.pixels.size();
}

std::uint8_t* WriteControlHeader(const DecodedImage& image, std::size_t pixelBytes, std::uint8_t* block,
                                 std::size_t blockBytes) {
    // Tested before the first write, so a refusal leaves block untouched.
    if (kHeaderBytes + image.palette.size() + pixelBytes > blockBytes) return nullptr;
    // Fields not set below stay zero, among them the compression field, where zero means plain
    // uncompressed rows.
    std::memset(block, 0, kHeaderBytes);
    Write32(block + 0, kHeaderBytes);
    Write32(block + 4, static_cast<std::uint32_t>(image.width));
    // A positive height marks the rows as bottom-up, matching DecodedImage.
    Write32(block + 8, static_cast<std::uint32_t>(image.height));
    Write16(block + 12, 1);
    Write16(block + 14, static_cast<std::uint32_t>(image.bitsPerPixel));
    Write32(block + 20, static_cast<std::uint32_t>(pixelBytes));
    // Four bytes per entry: a 1024-byte palette gives 256, and no palette gives 0.
    Write32(block + 32, static_cast<std::uint32_t>(image.palette.size() / 4));
    std::uint8_t* next = block + kHeaderBytes;
    if (!image.palette.empty()) std::memcpy(next, image.palette.data(), image.palette.size());
    return next + image.palette.size();
}

bool WriteControlImage(const DecodedImage& image, std::uint8_t* block, std::size_t blockBytes,
                       const PicturePicks* picks) {
    const std::size_t bytesPerPixel = static_cast<std::size_t>(image.bitsPerPixel / 8);
    const std::size_t pixelBytes = static_cast<std::size_t>(image.width) * image.height * bytesPerPixel;
    // Refuses a shape without pixels, and guarantees that the row offsets below stay inside
    // image.pixels. A 5 x 2 picture of 24 bits must hold exactly 30 bytes, with no filler.
    if (pixelBytes != image.pixels.size()) return false;
    if (picks == nullptr) {
        std::uint8_t* next = WriteControlHeader(image, pixelBytes, block, blockBytes);
        if (next == nullptr) return false;
        if (!image.pixels.empty()) std::memcpy(next, image.pixels.data(), image.pixels.size());
        return true;
    }
    if (!PicksInside(*picks, image.width, image.height)) return false;
    // Carries only the shape and palette for the header; its pixels stay empty because the rows go
    // straight into block.
    DecodedImage picked;
    picked.width = static_cast<std::int32_t>(picks->columns.size());
    picked.height = static_cast<std::int32_t>(picks->rows.size());
    picked.bitsPerPixel = image.bitsPerPixel;
    picked.palette = image.palette;
    const std::size_t pickedRowBytes = picks->columns.size() * bytesPerPixel;
    std::uint8_t* next = WriteControlHeader(picked, pickedRowBytes * picks->rows.size(), block, blockBytes);
    if (next == nullptr) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * bytesPerPixel;
    for (const std::int32_t y : picks->rows) {
        // With 4 columns of 24 bits, rowBytes is 12; picking row 1 and columns 0 and 3 copies the
        // pixels at offsets 12 and 21 into 6 bytes. A repeated pick repeats its row or column,
        // which is how a picture is enlarged.
        PickPixels(image.pixels.data() + static_cast<std::size_t>(y) * rowBytes, picks->columns, bytesPerPixel, next);
        next += pickedRowBytes;
    }
    return true;
}

const char kImageFilesFilter[] =
    "Image files\0*.bmp;*.dib;*.png;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.webp;*.tga;*.pgm;*.ppm;*.pnm\0"
    "All files\0*.*\0";
// Taken here because the header declares the array without a bound, and strlen would stop at the
// first NUL inside the text.
const std::size_t kImageFilesFilterBytes = sizeof kImageFilesFilter;  // with the closing empty text

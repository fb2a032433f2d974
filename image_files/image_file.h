#pragma once
// Image files read from their bytes, and the control-image layout the library
// delivers. Nothing here needs Windows, so the readers are tested natively,
// also under AddressSanitizer with damaged and hostile files.
//
// Every reader works only on the bytes it is given: each offset and size that
// a file claims is checked against the real length before it is used, and a
// file that does not fit is refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture in the depth in which it is delivered. Rows are tightly
// packed in Windows DIB order: the first row in memory is the picture's bottom
// row.
struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerPixel = 0;           // 8 (with palette), 16 (5-5-5), 24 or 32
    std::vector<std::uint8_t> palette;  // 8 bits only: blue, green, red, 0 per entry
    std::vector<std::uint8_t> pixels;
};

// The largest picture we read: each side at most this many pixels, and
// width x height x 4 + 1120 within a signed 32-bit size.
constexpr std::int32_t kMaxImageSide = 1 << 16;
bool ImageSizeAllowed(std::int64_t width, std::int64_t height);

// Windows BMP: 1, 4 and 8 bits with a palette, 16 bits (5-5-5, or bit fields),
// 24 and 32 bits, bottom-up and top-down, uncompressed or with bit fields.
// 8-bit palette files stay 8 bits, 16-bit 5-5-5, 24- and 32-bit files keep
// their depth; 1- and 4-bit files and other bit fields become 32 bits.
// False, with the reason, for anything else.
bool ReadBmp(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error);

// ReadBmp's checks and its image's size, depth and palette, without the pixels.
bool ReadBmpShape(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error);
// A BMP file decoded straight into a control-image block, as ReadBmp and then
// WriteControlImage lay it out, with no picture held in between; false for a
// file ReadBmp refuses or a picture that does not fit in blockBytes.
bool WriteBmpControlImage(const std::uint8_t* bytes, std::size_t size, std::uint8_t* block, std::size_t blockBytes);

// Any file we read, told by its first bytes: BMP by ReadBmp; PNG, JPEG, GIF,
// TGA and binary PGM/PPM through stb, delivered as 32 bits.
bool ReadImageFile(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error);

// False, with the reason, for files that the stb of this version would read
// or write outside its buffers on (JPEG Huffman tables of more than 256
// symbols, PGM/PPM of more than 8 bits per channel) or that are over 2 GiB.
// Every caller of stb checks this first.
bool StbMayDecode(const std::uint8_t* bytes, std::size_t size, std::string& error);

// The delivered image laid out as a control image: a 40-byte bitmap
// information header, the palette (8 bits only), then the rows, no filler.
std::size_t ControlImageBytes(const DecodedImage& image);
// Writes it into block; false when it does not fit in blockBytes.
bool WriteControlImage(const DecodedImage& image, std::uint8_t* block, std::size_t blockBytes);
// Writes the header and palette of an image of pixelBytes pixel bytes (image's
// own pixels are not read): where its rows go, or NULL when it does not fit.
std::uint8_t* WriteControlHeader(const DecodedImage& image, std::size_t pixelBytes, std::uint8_t* block,
                                 std::size_t blockBytes);

// The filter text for the common file-open dialog: pairs of NUL-terminated
// texts ended by an empty one.
extern const char kImageFilesFilter[];
extern const std::size_t kImageFilesFilterBytes;

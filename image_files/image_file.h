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
    // 32 bits: the fourth byte of each pixel is the picture's alpha (255 where
    // the file has none); otherwise it is the file's reserved byte (BMP).
    bool alpha = false;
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

// ReadBmp's checks and its image's size, depth and palette, without the pixels
// and without a pass over them: an 8-bit palette has all 256 entries (the
// file's, then black), which holds whatever index a pixel has.
bool ReadBmpShape(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error);
// ReadBmpShape from the first size bytes of a BMP file of fileSize bytes,
// which must hold its headers and palette. rowsOffset: where the file's rows
// start when they are the delivered rows byte for byte (bottom row first, 8
// or 24 bits or plain 32, no filler behind a row), so that they can be read
// straight into a control image behind WriteControlHeader; else 0, and the
// picture needs the whole file (WriteBmpControlImage).
bool ReadBmpHead(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize, DecodedImage& image,
                 std::uint64_t& rowsOffset, std::string& error);
// The rows and the columns of a picture that a control image delivered at
// another size than the picture's holds: the picture's row (bottom row
// first) and column that each delivered row and column shows.
struct PicturePicks {
    std::vector<std::int32_t> rows, columns;
};

// A BMP file decoded straight into a control-image block, as ReadBmp and then
// WriteControlImage lay it out but with ReadBmpShape's palette, with no
// picture held in between; false for a file ReadBmp refuses or a picture that
// does not fit in blockBytes. With picks, only the picked rows and columns,
// at the size of the picks; false for a pick outside the picture.
bool WriteBmpControlImage(const std::uint8_t* bytes, std::size_t size, std::uint8_t* block, std::size_t blockBytes,
                          const PicturePicks* picks = nullptr);

// Our readers of the simple formats, delivering 32 bits: binary PGM and PPM
// (P5, P6) of 1 to 255 levels, and TGA (colour-mapped, true colour or grey,
// plain or run-length encoded). With shapeOnly the pixels are left empty.
bool IsPnmFile(const std::uint8_t* bytes, std::size_t size);
bool ReadPnm(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly);
bool IsTgaFile(const std::uint8_t* bytes, std::size_t size);
bool ReadTga(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly);

// PNG, JPEG, GIF (its first picture), TIFF and WebP, decoded by the system's
// maintained codecs (system_codecs.h) and delivered as 32 bits.
bool IsCodecFile(const std::uint8_t* bytes, std::size_t size);

// The orientation tag of a JPEG (Exif) or TIFF file, 1 to 8; 1, upright, when
// there is none or it cannot be read.
int ImageOrientation(const std::uint8_t* bytes, std::size_t size);
// Orientations 5 to 8 turn the picture a quarter: width and height trade places.
bool OrientationSwapsSides(int orientation);
// A 32-bit picture (or its shape alone, when it has no pixels) turned as the
// tag says, so that it shows upright.
void OrientImage(DecodedImage& image, int orientation);

// Any file we read, told by its first bytes: BMP by ReadBmp, PGM/PPM and TGA
// by our readers, the others by the system's codecs; JPEG and TIFF pictures
// are turned upright by their orientation tag.
bool ReadImageFile(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error);
// ReadImageFile's width and height (upright) without the pixels, as far as
// the format allows without decoding them.
bool ProbeImageFile(const std::uint8_t* bytes, std::size_t size, std::int32_t& width, std::int32_t& height,
                    std::string& error);

// The delivered image laid out as a control image: a 40-byte bitmap
// information header, the palette (8 bits only), then the rows, no filler.
std::size_t ControlImageBytes(const DecodedImage& image);
// Writes it into block; false when it does not fit in blockBytes. With picks
// as WriteBmpControlImage has them.
bool WriteControlImage(const DecodedImage& image, std::uint8_t* block, std::size_t blockBytes,
                       const PicturePicks* picks = nullptr);
// Writes the header and palette of an image of pixelBytes pixel bytes (image's
// own pixels are not read): where its rows go, or NULL when it does not fit.
std::uint8_t* WriteControlHeader(const DecodedImage& image, std::size_t pixelBytes, std::uint8_t* block,
                                 std::size_t blockBytes);

// The filter text for the common file-open dialog: pairs of NUL-terminated
// texts ended by an empty one.
extern const char kImageFilesFilter[];
extern const std::size_t kImageFilesFilterBytes;

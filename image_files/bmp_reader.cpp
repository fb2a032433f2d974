// Our reader of Windows BMP files. Every field the file claims is checked
// against its real length before it is used.

#include <algorithm>

#include "image_file.h"
#include "image_rows.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool Refuse(std::string& error, const char* why) {
    error = why;
    return false;
}

// One colour channel of a bit-field pixel: a run of set bits in the mask.
struct Channel {
    int shift = 0;
    std::uint32_t maximum = 0;  // the field's largest value

    bool Set(std::uint32_t mask) {
        if (mask == 0) return false;
        while ((mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        if ((mask & (mask + 1)) != 0) return false;  // not one run of bits
        maximum = mask;
        return true;
    }
    // The field scaled to 0-255, rounded.
    std::uint8_t Value(std::uint32_t pixel) const {
        const std::uint64_t v = (pixel >> shift) & maximum;
        return static_cast<std::uint8_t>((v * 255 + maximum / 2) / maximum);
    }
};

struct BmpLayout {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    std::size_t paletteOffset = 0, paletteEntries = 0, paletteEntryBytes = 4;
    std::uint64_t pixelOffset = 0, rowBytes = 0;
};

// The first size bytes of a file of fileSize bytes: its headers and palette
// must lie within them, its pixels within the file.
bool ReadLayout(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize, BmpLayout& bmp,
                std::string& error) {
    if (size < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M') return Refuse(error, "not a BMP file");
    bmp.pixelOffset = Read32(bytes + 10);
    const std::uint32_t headerBytes = Read32(bytes + 14);
    if (headerBytes > size - kFileHeaderBytes) return Refuse(error, "header past the end of the file");
    const std::uint8_t* header = bytes + kFileHeaderBytes;
    std::uint32_t coloursUsed = 0;
    if (headerBytes == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
        bmp.width = Read16(header + 4);
        bmp.height = Read16(header + 6);
        if (Read16(header + 8) != 1) return Refuse(error, "planes other than 1");
        bmp.bits = Read16(header + 10);
        bmp.paletteEntryBytes = 3;
    } else if (headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 108 ||
               headerBytes == 124) {
        bmp.width = static_cast<std::int32_t>(Read32(header + 4));
        bmp.height = static_cast<std::int32_t>(Read32(header + 8));
        if (Read16(header + 12) != 1) return Refuse(error, "planes other than 1");
        bmp.bits = Read16(header + 14);
        bmp.compression = Read32(header + 16);
        coloursUsed = Read32(header + 32);
    } else {
        return Refuse(error, "unknown header size");
    }
    if (bmp.height < 0) {
        bmp.topDown = true;
        bmp.height = -bmp.height;
    }
    if (!ImageSizeAllowed(bmp.width, bmp.height)) return Refuse(error, "width or height out of range");

    std::size_t afterHeader = kFileHeaderBytes + headerBytes;
    if (bmp.compression == kCompressionBitFields) {
        if (bmp.bits != 16 && bmp.bits != 32) return Refuse(error, "bit fields need 16 or 32 bits");
        // A 40-byte header has its three masks behind it; the larger ones hold them.
        // Some writers leave them out, starting the pixels right behind the
        // header; the standard masks then apply.
        const std::uint8_t* masks = header + 40;
        if (headerBytes == 40) {
            masks = nullptr;
            if (bmp.pixelOffset >= afterHeader + 12 && size - afterHeader >= 12) masks = bytes + afterHeader;
            afterHeader += 12;
        }
        if (masks != nullptr) {
            for (int c = 0; c < 3; ++c) bmp.masks[c] = Read32(masks + 4 * c);
        } else if (bmp.bits == 16) {
            bmp.masks[0] = 0x7C00, bmp.masks[1] = 0x03E0, bmp.masks[2] = 0x001F;
        } else {
            bmp.masks[0] = 0xFF0000, bmp.masks[1] = 0xFF00, bmp.masks[2] = 0xFF;
        }
    } else if (bmp.compression != kCompressionNone) {
        return Refuse(error, "compressed BMP");
    }

    switch (bmp.bits) {
        case 1:
        case 4:
        case 8: {
            const std::uint32_t most = 1u << bmp.bits;
            if (coloursUsed > most) return Refuse(error, "more colours than the depth allows");
            bmp.paletteEntries = coloursUsed != 0 ? coloursUsed : most;
            bmp.paletteOffset = afterHeader;
            const std::uint64_t paletteEnd =
                static_cast<std::uint64_t>(afterHeader) + bmp.paletteEntries * bmp.paletteEntryBytes;
            if (paletteEnd > size) return Refuse(error, "palette past the end of the file");
            break;
        }
        case 16:
        case 24:
        case 32: break;
        default: return Refuse(error, "a bit depth we do not read");
    }

    bmp.rowBytes = (static_cast<std::uint64_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
    if (bmp.pixelOffset > fileSize || bmp.rowBytes * bmp.height > fileSize - bmp.pixelOffset)
        return Refuse(error, "pixel data past the end of the file");
    return true;
}

// The file's row for the delivered row y (delivered rows are bottom-up).
const std::uint8_t* SourceRow(const std::uint8_t* bytes, const BmpLayout& bmp, std::int64_t y) {
    const std::int64_t fileRow = bmp.topDown ? bmp.height - 1 - y : y;
    return bytes + bmp.pixelOffset + static_cast<std::uint64_t>(fileRow) * bmp.rowBytes;
}

void PutPixel32(std::uint8_t* target, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    target[0] = blue;
    target[1] = green;
    target[2] = red;
    target[3] = 0;
}

}  // namespace

bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    return width * height * 4 + 1120 <= INT32_MAX;
}

namespace {

// A BMP file read up to its pixels: the delivered shape and how to decode its rows.
struct BmpDecoding {
    BmpLayout bmp;
    std::vector<std::uint8_t> palette;  // 256 entries, black beyond the file's
    bool standard16 = false, standard32 = false;
    Channel channels[3];
};

// How many palette entries an 8-bit picture is delivered with.
enum class PaletteEntries {
    UpToLargestIndex,  // the file's, and black ones up to the largest index its pixels use
    All256,            // the file's, and black ones up to 256: no pass over the pixels
};

// Checks the file and fills image's size, depth and palette (not its pixels).
// Of a file of fileSize bytes, the first size are at bytes; a pass over the
// pixels needs them all.
bool PrepareBmp(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize, PaletteEntries entriesWanted,
                DecodedImage& image, BmpDecoding& d, std::string& error) {
    BmpLayout& bmp = d.bmp;
    if (!ReadLayout(bytes, size, fileSize, bmp, error)) return false;
    if (entriesWanted == PaletteEntries::UpToLargestIndex && fileSize != size)
        return Refuse(error, "the pixels are not in memory");

    // The palette, padded with black up to 256 entries for indices beyond it.
    d.palette.assign(256 * 4, 0);
    for (std::size_t e = 0; e < bmp.paletteEntries; ++e) {
        const std::uint8_t* entry = bytes + bmp.paletteOffset + e * bmp.paletteEntryBytes;
        std::copy(entry, entry + 3, d.palette.begin() + 4 * e);
    }

    d.standard16 = bmp.bits == 16 && (bmp.compression == kCompressionNone ||
                                      (bmp.masks[0] == 0x7C00 && bmp.masks[1] == 0x03E0 && bmp.masks[2] == 0x001F));
    d.standard32 = bmp.bits == 32 && (bmp.compression == kCompressionNone ||
                                      (bmp.masks[0] == 0xFF0000 && bmp.masks[1] == 0xFF00 && bmp.masks[2] == 0xFF));
    if (bmp.compression == kCompressionBitFields && !d.standard16 && !d.standard32) {
        for (int c = 0; c < 3; ++c)
            if (!d.channels[c].Set(bmp.masks[c])) return Refuse(error, "bit-field masks we do not read");
    }

    const std::int64_t width = bmp.width;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(bmp.height);
    image.pixels.clear();
    image.palette.clear();
    image.alpha = false;
    if (bmp.bits == 8) {
        image.bitsPerPixel = 8;
        // The file's palette, and black entries up to the largest index used
        // (none to look for once there are 256).
        std::size_t entries = entriesWanted == PaletteEntries::All256 ? 256 : bmp.paletteEntries;
        for (std::int64_t y = 0; entries < 256 && y < bmp.height; ++y) {
            const std::uint8_t* row = SourceRow(bytes, bmp, y);
            for (std::int64_t x = 0; x < width; ++x) entries = std::max<std::size_t>(entries, row[x] + 1u);
        }
        image.palette.assign(d.palette.begin(), d.palette.begin() + 4 * entries);
    } else if (d.standard16) {
        image.bitsPerPixel = 16;
    } else if (bmp.bits == 24) {
        image.bitsPerPixel = 24;
    } else {
        image.bitsPerPixel = 32;  // 32-bit files, and 1, 4 and other bit fields converted
    }
    return true;
}

// Writes the delivered rows, bottom row first, tightly packed from out: all
// of them, or the picked rows and columns.
void DecodeBmpRows(const std::uint8_t* bytes, const BmpDecoding& d, int bitsPerPixel, std::uint8_t* out,
                   const PicturePicks* picks = nullptr) {
    const BmpLayout& bmp = d.bmp;
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel / 8);
    const std::int64_t width = picks != nullptr ? static_cast<std::int64_t>(picks->columns.size()) : bmp.width;
    const std::int64_t height = picks != nullptr ? static_cast<std::int64_t>(picks->rows.size()) : bmp.height;
    const std::size_t outRowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    for (std::int64_t k = 0; k < height; ++k, out += outRowBytes) {
        const std::uint8_t* row = SourceRow(bytes, bmp, picks != nullptr ? picks->rows[k] : k);
        if (bmp.bits == 8 || d.standard16 || bmp.bits == 24 || d.standard32) {
            // delivered in the file's own depth
            if (picks != nullptr)
                PickPixels(row, picks->columns, bytesPerPixel, out);
            else
                std::copy(row, row + outRowBytes, out);
            if (d.standard16)  // bit 15 is not part of the picture
                for (std::size_t i = 1; i < outRowBytes; i += 2) out[i] &= 0x7F;
            continue;
        }
        std::uint8_t* pixel = out;
        for (std::int64_t j = 0; j < width; ++j, pixel += 4) {
            const std::int64_t x = picks != nullptr ? picks->columns[j] : j;
            if (bmp.bits == 1 || bmp.bits == 4) {
                const std::int64_t bit = x * bmp.bits;
                const int shift = 8 - bmp.bits - static_cast<int>(bit % 8);
                const unsigned index = (row[bit / 8] >> shift) & ((1u << bmp.bits) - 1);
                const std::uint8_t* entry = d.palette.data() + 4 * index;
                PutPixel32(pixel, entry[0], entry[1], entry[2]);
            } else {
                const std::uint32_t value = bmp.bits == 16 ? Read16(row + 2 * x) : Read32(row + 4 * x);
                PutPixel32(pixel, d.channels[2].Value(value), d.channels[1].Value(value), d.channels[0].Value(value));
            }
        }
    }
}

}  // namespace

bool ReadBmp(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error) {
    BmpDecoding d;
    if (!PrepareBmp(bytes, size, size, PaletteEntries::UpToLargestIndex, image, d, error)) return false;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * (image.bitsPerPixel / 8));
    DecodeBmpRows(bytes, d, image.bitsPerPixel, image.pixels.data());
    return true;
}

bool ReadBmpShape(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error) {
    BmpDecoding d;
    return PrepareBmp(bytes, size, size, PaletteEntries::All256, image, d, error);
}

bool ReadBmpHead(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize, DecodedImage& image,
                 std::uint64_t& rowsOffset, std::string& error) {
    rowsOffset = 0;
    BmpDecoding d;
    if (!PrepareBmp(bytes, size, fileSize, PaletteEntries::All256, image, d, error)) return false;
    const BmpLayout& bmp = d.bmp;
    const bool asStored = bmp.bits == 8 || bmp.bits == 24 || d.standard32;
    if (asStored && !bmp.topDown && bmp.rowBytes == static_cast<std::uint64_t>(bmp.width) * (bmp.bits / 8))
        rowsOffset = bmp.pixelOffset;
    return true;
}

bool WriteBmpControlImage(const std::uint8_t* bytes, std::size_t size, std::uint8_t* block, std::size_t blockBytes,
                          const PicturePicks* picks) {
    BmpDecoding d;
    DecodedImage image;
    std::string error;
    if (!PrepareBmp(bytes, size, size, PaletteEntries::All256, image, d, error)) return false;
    if (picks != nullptr) {
        if (!PicksInside(*picks, image.width, image.height)) return false;
        image.width = static_cast<std::int32_t>(picks->columns.size());
        image.height = static_cast<std::int32_t>(picks->rows.size());
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(image.width) * image.height * (image.bitsPerPixel / 8);
    std::uint8_t* pixels = WriteControlHeader(image, pixelBytes, block, blockBytes);
    if (pixels == nullptr) return false;
    DecodeBmpRows(bytes, d, image.bitsPerPixel, pixels, picks);
    return true;
}

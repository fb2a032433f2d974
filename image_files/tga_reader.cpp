// Our reader of TGA files: colour-mapped, true-colour and grey pictures,
// uncompressed or run-length encoded, in either corner order. Every field and
// every run is checked against the file's real length before it is used.

#include <algorithm>

#include "image_file.h"
#include "image_rows.h"

namespace {

constexpr std::size_t kTgaHeaderBytes = 18;

// Low byte first, and read byte by byte so that p needs no alignment: 0x80, 0x02 gives 640.
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// One pixel of the file as blue, green, red, alpha, from `depth` bits at p.
void PutTgaColour(const std::uint8_t* p, int depth, std::uint8_t* target) {
    switch (depth) {
        case 8: target[0] = target[1] = target[2] = p[0], target[3] = 255; break;
        case 15:
        case 16: {  // 5-5-5, the top bit not read
            const unsigned word = Read16(p);
            // Fills the low three bits with the top three of the five, so that the full range is
            // reached: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
            const auto expand = [](unsigned v) { return static_cast<std::uint8_t>(v << 3 | v >> 2); };
            target[0] = expand(word & 0x1F), target[1] = expand(word >> 5 & 0x1F), target[2] = expand(word >> 10 & 0x1F);
            target[3] = 255;
            break;
        }
        case 24: target[0] = p[0], target[1] = p[1], target[2] = p[2], target[3] = 255; break;
        // Reached with a depth of 32 only, as ReadTgaLayout lets through no other depth that is
        // not listed above.
        default: target[0] = p[0], target[1] = p[1], target[2] = p[2], target[3] = p[3]; break;
    }
}

struct TgaLayout {
    int type = 0;  // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length encoded
    std::int32_t width = 0, height = 0;
    int depth = 0;           // bits of a stored pixel (an index for colour-mapped files)
    bool topFirst = false, rightFirst = false;
    // mapFirst is the pixel index that the first stored entry answers to, not a position in the
    // file.
    std::size_t mapFirst = 0, mapLength = 0;
    int mapDepth = 0;
    std::size_t mapOffset = 0, pixelOffset = 0;
};

// Checks the header and that the colour map lies inside the file. The length of the pixel data is
// not checked here; ReadTga does that as it reads.
bool ReadTgaLayout(const std::uint8_t* bytes, std::size_t size, TgaLayout& tga, std::string& error) {
    if (size < kTgaHeaderBytes) return RefuseImage(error, "not a TGA file");
    const int mapType = bytes[1];
    tga.type = bytes[2];
    tga.mapFirst = Read16(bytes + 3);
    tga.mapLength = Read16(bytes + 5);
    tga.mapDepth = bytes[7];
    tga.width = Read16(bytes + 12);
    tga.height = Read16(bytes + 14);
    tga.depth = bytes[16];
    tga.topFirst = (bytes[17] & 0x20) != 0;
    tga.rightFirst = (bytes[17] & 0x10) != 0;
    // Clearing the 8 folds the encoded types onto the plain ones, so 10 becomes 2. Types 4 to 8
    // then fail the test on base, and larger ones fail on the limit of 11.
    const int base = tga.type & ~8;
    if (tga.type > 11 || base < 1 || base > 3 || mapType > 1) return RefuseImage(error, "not a TGA file");
    if (base == 1) {
        if (mapType != 1 || tga.depth != 8 || tga.mapLength == 0) return RefuseImage(error, "damaged TGA colour map");
        if (tga.mapDepth != 15 && tga.mapDepth != 16 && tga.mapDepth != 24 && tga.mapDepth != 32)
            return RefuseImage(error, "a TGA colour map depth we do not read");
    } else if (base == 2) {
        if (tga.depth != 15 && tga.depth != 16 && tga.depth != 24 && tga.depth != 32)
            return RefuseImage(error, "a TGA depth we do not read");
    } else if (tga.depth != 8) {
        return RefuseImage(error, "a TGA depth we do not read");
    }
    if (!ImageSizeAllowed(tga.width, tga.height)) return RefuseImage(error, "width or height out of range");
    tga.mapOffset = kTgaHeaderBytes + bytes[0];
    // True-colour and grey files may carry a map too, and it has to be stepped over. Entries take
    // whole bytes: 256 entries of 15 bits are 256 * 2 = 512 bytes, so with bytes[0] at 0 the
    // pixels start at 18 + 512 = 530.
    const std::size_t mapBytes = mapType == 1 ? tga.mapLength * ((tga.mapDepth + 7) / 8) : 0;
    if (tga.mapOffset + mapBytes > size) return RefuseImage(error, "TGA colour map past the end of the file");
    tga.pixelOffset = tga.mapOffset + mapBytes;
    return true;
}

}  // namespace

// TGA has no signature: a file is taken as TGA when its header is one we read.
bool IsTgaFile(const std::uint8_t* bytes, std::size_t size) {
    // The layout and the reason are thrown away; only the verdict counts here.
    TgaLayout tga;
    std::string error;
    return ReadTgaLayout(bytes, size, tga, error);
}

bool ReadTga(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    TgaLayout tga;
    if (!ReadTgaLayout(bytes, size, tga, error)) return false;
    const bool alpha = tga.depth == 32 || ((tga.type & ~8) == 1 && tga.mapDepth == 32);
    StartImage32(image, tga.width, tga.height, alpha, !shapeOnly);
    if (shapeOnly) return true;

    const bool mapped = (tga.type & ~8) == 1;
    const bool encoded = (tga.type & 8) != 0;
    const std::size_t pixelBytes = static_cast<std::size_t>((tga.depth + 7) / 8);
    const std::size_t mapEntryBytes = static_cast<std::size_t>((tga.mapDepth + 7) / 8);
    const std::size_t count = static_cast<std::size_t>(tga.width) * tga.height;
    std::size_t at = tga.pixelOffset;
    std::size_t runLeft = 0;      // pixels left in the current packet
    bool repeating = false;       // the packet repeats one stored pixel
    const std::uint8_t* stored = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        // A new pixel is read for each step of a plain file, at the start of a packet and
        // throughout a packet that does not repeat. Only inside a repeating packet does stored
        // stay as it is.
        if (!encoded || runLeft == 0 || !repeating) {
            if (encoded && runLeft == 0) {
                if (at >= size) return RefuseImage(error, "TGA pixels past the end of the file");
                repeating = (bytes[at] & 0x80) != 0;
                // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times,
                // while 0x02 is followed by 3 separate pixels.
                runLeft = (bytes[at] & 0x7F) + 1u;
                ++at;
            }
            // The test is repeated after a packet byte has been taken, since that byte may have
            // been the last one in the file.
            if (pixelBytes > size - std::min(at, size)) return RefuseImage(error, "TGA pixels past the end of the file");
            stored = bytes + at;
            at += pixelBytes;
        }
        if (encoded) --runLeft;
        // i runs through the picture in file order without regard to row ends, so a packet may
        // continue into the next row.
        const std::int32_t fileX = static_cast<std::int32_t>(i % tga.width);
        const std::int32_t fileY = static_cast<std::int32_t>(i / tga.width);
        // The file's corner order is undone here: in a width of 4 stored right first, fileX 0
        // lands at x 3.
        const std::int32_t x = tga.rightFirst ? tga.width - 1 - fileX : fileX;
        const std::int32_t yFromTop = tga.topFirst ? fileY : tga.height - 1 - fileY;
        std::uint8_t* target = Row32FromTop(image, yFromTop) + 4 * static_cast<std::size_t>(x);
        if (mapped) {
            const std::size_t index = stored[0];
            // The first test keeps the subtraction from wrapping. With mapFirst 16 and mapLength
            // 32, index 20 is entry 4, while 15 and 48 are refused.
            if (index < tga.mapFirst || index - tga.mapFirst >= tga.mapLength)
                return RefuseImage(error, "TGA colour index outside its map");
            PutTgaColour(bytes + tga.mapOffset + (index - tga.mapFirst) * mapEntryBytes, tga.mapDepth, target);
        } else {
            PutTgaColour(stored, tga.depth, target);
        }
    }
    return true;
}

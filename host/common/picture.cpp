/*
 * Moves pictures between files and frames in memory. Loading reads the whole file, lets the media
 * library decode it and then widens each pixel to one 32-bit word; saving encodes a PNG in memory
 * before anything is written. Scaling works on frames alone. Failures come back as false with a
 * message, and the loading functions put the path in front of the reader's reason.
 */
#include "picture.h"

// Pictures are decoded by the media library's readers (our own for BMP,
// PGM/PPM and TGA, the system's codecs for the rest); stb only writes PNG.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>

#include "image_file.h"
#include "output_file.h"
#include "utf8_path.h"

namespace {

// Names the file when it is missing, which the readers' reasons do not.
bool CheckReadable(const std::string& path, std::string& error) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        error = "cannot read picture " + path + ": no such file, or it cannot be opened";
        return false;
    }
    std::fclose(file);
    return true;
}

// Output callback for stb: context is the vector that collects the PNG. Appending keeps the pieces
// in order however many calls deliver them.
void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

// The whole file, for the readers.
bool ReadPictureBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        error = "cannot open picture " + path;
        return false;
    }
    std::uint8_t chunk[65536];
    for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        // Tested before the insert, so the vector never grows past INT32_MAX bytes.
        if (bytes.size() + read > static_cast<std::size_t>(INT32_MAX)) {
            std::fclose(file);
            error = "picture " + path + " is too large";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    std::fclose(file);
    return true;
}

}  // namespace

// The caller's frame is replaced only once the reader has succeeded; on failure it keeps its old
// content.
bool DecodePicture(const std::uint8_t* bytes, std::size_t size, Frame& frame, std::string& error) {
    DecodedImage image;
    if (!ReadImageFile(bytes, size, image, error)) return false;
    // A 32-bit picture without alpha (a BMP's reserved byte) is opaque unless
    // its writer put alpha there after all: some byte of it is not 0.
    bool reservedAlpha = false;
    // One nonzero byte decides for the whole picture: every pixel then keeps its own fourth byte,
    // zeros included. If all are 0, alpha is 255 throughout.
    if (image.bitsPerPixel == 32 && !image.alpha)
        for (std::size_t i = 3; i < image.pixels.size() && !reservedAlpha; i += 4) reservedAlpha = image.pixels[i] != 0;
    // Pixel i of the image becomes pixel i of the frame, so the decoded rows must be unpadded and
    // already bottom row first.
    frame = Frame(image.width, image.height);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(image.bitsPerPixel / 8);
    // Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 =
    // 255 and 16 gives 128 | 4 = 132, where a plain shift would stop at 248.
    const auto expand5 = [](unsigned v) { return static_cast<Pixel32>(v << 3 | v >> 2); };
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint8_t* p = image.pixels.data() + i * bytesPerPixel;
        Pixel32 blue, green, red, alpha = 255;
        switch (image.bitsPerPixel) {
            case 8: {
                // Palette entries take four bytes, blue first; the fourth is ignored and the pixel
                // stays opaque.
                const std::uint8_t* entry = image.palette.data() + 4 * p[0];
                blue = entry[0], green = entry[1], red = entry[2];
                break;
            }
            case 16: {
                // Low byte first, five bits a colour with blue lowest. The top bit is dropped:
                // 0x7C00 and 0xFC00 both give full red.
                const unsigned word = p[0] | p[1] << 8;
                blue = expand5(word & 0x1F), green = expand5(word >> 5 & 0x1F), red = expand5(word >> 10 & 0x1F);
                break;
            }
            default:
                blue = p[0], green = p[1], red = p[2];
                if (image.bitsPerPixel == 32 && (image.alpha || reservedAlpha)) alpha = p[3];
                break;
        }
        // Blue sits in the lowest byte and alpha in the highest, so opaque red is 0xFFFF0000.
        frame.pixels[i] = blue | green << 8 | red << 16 | alpha << 24;
    }
    return true;
}

bool LoadFrame(const std::string& path, Frame& frame, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadPictureBytes(path, bytes, error)) return false;
    if (!DecodePicture(bytes.data(), bytes.size(), frame, error)) {
        error = "cannot read picture " + path + ": " + error;
        return false;
    }
    return true;
}

// Saves the decoding but not the reading: the whole file is still loaded into memory first.
bool ProbePicture(const std::string& path, std::int32_t& columns, std::int32_t& rows, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadPictureBytes(path, bytes, error)) return false;
    if (!ProbeImageFile(bytes.data(), bytes.size(), columns, rows, error)) {
        error = "cannot read picture " + path + ": " + error;
        return false;
    }
    return true;
}

bool SaveFramePng(const std::string& path, const Frame& frame, std::string& error) {
    std::vector<unsigned char> rgba(frame.pixels.size() * 4);
    unsigned char* target = rgba.data();
    for (std::int32_t y = 0; y < frame.rows; ++y) {
        for (std::int32_t x = 0; x < frame.columns; ++x, target += 4) {
            // At counts rows from the top, which turns the frame's bottom-first rows into the
            // top-first order PNG needs.
            const Pixel32 pixel = frame.At(x, y);
            target[0] = static_cast<unsigned char>(pixel >> 16);
            target[1] = static_cast<unsigned char>(pixel >> 8);
            target[2] = static_cast<unsigned char>(pixel);
            target[3] = static_cast<unsigned char>(pixel >> 24);
        }
    }
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, frame.columns, frame.rows, 4, rgba.data(), frame.columns * 4)) {
        error = "cannot encode " + path;
        return false;
    }
    return WriteWholeFile(path, png.data(), png.size(), error);
}

// Both frames are walked in memory order, so no row flip is needed. The source must have at least
// one pixel if the target has any, since every target pixel reads one or more.
Frame ScaleFrame(const Frame& frame, std::int32_t columns, std::int32_t rows) {
    Frame scaled(columns, rows);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::int64_t y0 = static_cast<std::int64_t>(y) * frame.rows / rows;
        const std::int64_t y1 = std::max(y0 + 1, static_cast<std::int64_t>(y + 1) * frame.rows / rows);
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::int64_t x0 = static_cast<std::int64_t>(x) * frame.columns / columns;
            // Shrinking 5 columns to 2 gives the spans 0-1 and 2-4, which meet without gap or
            // overlap. Enlarging 2 to 5 makes some spans empty (x = 1 gives 0 to 0), so max widens
            // them to one pixel and keeps count above 0. The products are 64-bit because 32 bits
            // could overflow.
            const std::int64_t x1 = std::max(x0 + 1, static_cast<std::int64_t>(x + 1) * frame.columns / columns);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::int64_t sy = y0; sy < y1; ++sy)
                for (std::int64_t sx = x0; sx < x1; ++sx) {
                    const Pixel32 pixel = frame.pixels[static_cast<std::size_t>(sy) * frame.columns + sx];
                    for (int c = 0; c < 4; ++c) sum[c] += (pixel >> (8 * c)) & 0xFF;
                }
            const std::uint64_t count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
            Pixel32 average = 0;
            // Adding half the count rounds to nearest: a sum of 3 over 2 pixels gives 2, not 1.
            // Alpha is averaged like the colours.
            for (int c = 0; c < 4; ++c) average |= static_cast<Pixel32>((sum[c] + count / 2) / count) << (8 * c);
            scaled.pixels[static_cast<std::size_t>(y) * columns + x] = average;
        }
    }
    return scaled;
}

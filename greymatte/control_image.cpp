/*
 * Reads an image header in a raw block, finds the palette and pixels behind it, and turns palette
 * entries into control values. The view points into the caller's block, so the block must stay in
 * place while the view is used.
 */
#include "control_image.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

bool ViewControlImage(std::uint8_t* block, std::size_t blockBytes, ControlImageView& view) {
    view = ControlImageView();
    if (block == nullptr || blockBytes < kControlHeaderBytes) return false;
    view.width = static_cast<std::int32_t>(Read32(block + 4));
    view.height = static_cast<std::int32_t>(Read32(block + 8));
    view.bitsPerPixel = block[14] | block[15] << 8;
    std::uint32_t colours = Read32(block + 32);
    if (view.bitsPerPixel == 8 && colours == 0) {
        colours = 256;
        // The count is written back into the block too, so a later reading of the header finds
        // 256. This happens even if the size checks below then fail.
        std::memcpy(block + 32, &colours, sizeof colours);
    }
    view.colours = colours;
    if (view.width <= 0 || view.height <= 0) return false;
    view.drawable = view.bitsPerPixel == 8 || view.bitsPerPixel == 16 || view.bitsPerPixel == 24 ||
                    view.bitsPerPixel == 32;
    // True without drawable means a readable header only; palette and pixels have not been
    // located.
    if (!view.drawable) return true;

    // An 8-bit image of 100 x 50 with 256 colours needs 1024 palette bytes and 5000 pixel bytes
    // after the header.
    const std::uint64_t paletteBytes = static_cast<std::uint64_t>(colours) * 4;
    const std::uint64_t pixelBytes =
        static_cast<std::uint64_t>(view.width) * static_cast<std::uint64_t>(view.height) * (view.bitsPerPixel / 8);
    if (kControlHeaderBytes + paletteBytes + pixelBytes > blockBytes) return false;
    view.palette = block + kControlHeaderBytes;
    view.pixels = view.palette + paletteBytes;
    return true;
}

void PaletteControlValues(const ControlImageView& view, std::uint8_t (&values)[256]) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (i >= view.colours || view.palette == nullptr) {
            values[i] = 0;
            continue;
        }
        const std::uint8_t* entry = view.palette + 4 * i;
        // The largest of the first three bytes counts, so an entry of 10, 200, 30 gives 200; the
        // fourth byte is ignored.
        values[i] = std::max({entry[0], entry[1], entry[2]});
    }
}

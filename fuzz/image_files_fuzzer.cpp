// A picture file as the media library reads it for the matte: its format (the
// probe's size must be the decoded size), then its picture written into an
// image block of the size the plug-in allocates, and the plug-in's check of
// that block. BMP files go straight into the block, the others through a
// decoded picture, as the library does.

#include <cstdint>
#include <string>
#include <vector>

#include "control_image.h"
#include "fuzz_input.h"
#include "image_file.h"

namespace {

// Pictures beyond this many pixels are only probed: their blocks would take
// the fuzzer's memory, and the readers check sizes before they allocate.
constexpr std::int64_t kMaxFuzzPixels = 1 << 22;
constexpr std::size_t kBlockSpareBytes = 1120;

bool IsBmp(const std::vector<std::uint8_t>& bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::int32_t width = 0, height = 0;
    std::string error;
    if (!ProbeImageFile(bytes.data(), bytes.size(), width, height, error)) return 0;
    FUZZ_CHECK(ImageSizeAllowed(width, height));
    if (static_cast<std::int64_t>(width) * height > kMaxFuzzPixels) return 0;

    DecodedImage image;
    const bool bmp = IsBmp(bytes);
    const bool read = bmp ? ReadBmpShape(bytes.data(), bytes.size(), image, error)
                          : ReadImageFile(bytes.data(), bytes.size(), image, error);
    if (!read) return 0;
    FUZZ_CHECK(image.width == width && image.height == height);
    FUZZ_CHECK(image.bitsPerPixel == 8 || image.bitsPerPixel == 16 || image.bitsPerPixel == 24 ||
               image.bitsPerPixel == 32);
    if (!bmp)
        FUZZ_CHECK(image.pixels.size() ==
                   static_cast<std::size_t>(width) * height * static_cast<std::size_t>(image.bitsPerPixel / 8));

    // The block the plug-in allocates for the picture, exactly.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(width) * height * 4 + kBlockSpareBytes);
    const bool written = bmp ? WriteBmpControlImage(bytes.data(), bytes.size(), block.data(), block.size())
                             : WriteControlImage(image, block.data(), block.size());
    FUZZ_CHECK(written);
    ControlImageView view;
    FUZZ_CHECK(ViewControlImage(block.data(), block.size(), view));
    FUZZ_CHECK(view.width == width && view.height == height && view.drawable);
    if (view.bitsPerPixel == 8) {
        std::uint8_t values[256];
        PaletteControlValues(view, values);
    }
    return 0;
}

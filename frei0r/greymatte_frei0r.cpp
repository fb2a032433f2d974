// The greyscale matte for frei0r hosts. The control image is read with the
// same readers as our media-file library and kept while its path stays the
// same. Without a path, a black-to-white gradient from left to right serves,
// like the Windows plug-in's default image.
//
// frei0r frames have their top row first in memory, Windows frames their
// bottom row; the control image is turned over once when it is read, so that
// it drives the wipe as it looks on screen.

#include <cstdio>
#include <vector>

#include "control_image.h"
#include "frei0r_api.h"
#include "frei0r_transition.h"
#include "image_file.h"
#include "matte_render.h"

namespace {

constexpr std::size_t kLargestControlFile = std::size_t{256} << 20;

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + read > kLargestControlFile) {
            std::fclose(file);
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    std::fclose(file);
    return true;
}

DecodedImage DefaultGradient() {
    DecodedImage image;
    image.width = 256;
    image.height = 1;
    image.bitsPerPixel = 8;
    for (int i = 0; i < 256; ++i) {
        image.palette.insert(image.palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                                   static_cast<std::uint8_t>(i), 0});
        image.pixels.push_back(static_cast<std::uint8_t>(i));
    }
    return image;
}

void TurnOver(DecodedImage& image) {
    const std::size_t rowBytes = image.pixels.size() / static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> row(rowBytes);
    for (std::int32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = image.pixels.data() + top * rowBytes;
        std::uint8_t* b = image.pixels.data() + bottom * rowBytes;
        std::copy(a, a + rowBytes, row.begin());
        std::copy(b, b + rowBytes, a);
        std::copy(row.begin(), row.end(), b);
    }
}

// What the transition keeps: the control image, while its path stays the
// same, and what the bands of the frame in hand draw from.
struct MatteCache {
    bool loaded = false;
    std::string path;
    std::vector<std::uint8_t> block;  // the control image layout, header first
    ControlImageView view;
    bool ok = false;  // an unreadable file leaves the first input, until the path changes

    bool known = false;
    float time = 0.0f;
    bool whiteFirst = false, feathered = false;
    std::int32_t width = 0, height = 0;
    MatteFrame frame;
};

void LoadControl(MatteCache& cache, const std::string& path) {
    cache.loaded = true;
    cache.path = path;
    cache.ok = false;
    cache.known = false;
    cache.frame.draws = false;
    DecodedImage image;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (path.empty())
        image = DefaultGradient();
    else if (!ReadWholeFile(path, bytes) || !ReadImageFile(bytes.data(), bytes.size(), image, error))
        return;
    TurnOver(image);
    cache.block.resize(ControlImageBytes(image));
    cache.ok = WriteControlImage(image, cache.block.data(), cache.block.size()) &&
               ViewControlImage(cache.block.data(), cache.block.size(), cache.view);
}

// The cache brought up to this frame: the control image's columns, rows and
// weight keys that fall on the frame's worked out again when the image or the
// frame's size changes, the weights when the time or the order does.
void Update(MatteCache& cache, const Frei0rValues& values, float time, std::int32_t width, std::int32_t height) {
    if (!cache.loaded || cache.path != values.text[1]) LoadControl(cache, values.text[1]);
    if (!cache.ok) return;
    const bool whiteFirst = values.number[2] >= 0.5, feathered = values.number[3] >= 0.5;
    const bool sameSize = cache.known && cache.width == width && cache.height == height;
    if (sameSize && cache.time == time && cache.whiteFirst == whiteFirst && cache.feathered == feathered) return;
    // The Windows renderers read their direction oppositely: the feathered one
    // changes white first when it is set, the hard-edge one black first. Here
    // "White to black" means white first with either edge.
    float weights[256];
    if (feathered)
        FeatheredWeights(whiteFirst ? 1 : 0, time, weights);
    else
        HardEdgeWeights(whiteFirst ? 0 : 1, time, weights);
    if (!sameSize) {
        MatteFrameOf(FastestSimdLevel(), cache.view, height, width, weights, cache.frame);
        KeepMatteFrameKeys(cache.frame);
    } else if (cache.frame.draws) {
        SetMatteFrameWeights(cache.frame, weights);
    }
    cache.known = true;
    cache.time = time;
    cache.whiteFirst = whiteFirst;
    cache.feathered = feathered;
    cache.width = width;
    cache.height = height;
}

// The matte drawn over a copy of the first input. Every channel is blended
// alike, so the byte order needs no change.
bool RenderInto(const Frei0rValues& values, float time, const Pixel32* first, const Pixel32* second, Pixel32* out,
                std::int32_t width, std::int32_t firstRow, std::int32_t rows, std::int32_t height,
                RowStore /*store*/) {
    const MatteCache& cache = UpdatedCache<MatteCache>(
        values, [&](MatteCache& c) { Update(c, values, time, width, height); });
    return DrawOverFirstInput(first, second, out, width, rows, [&](Pixel32* band, const Pixel32* from) {
        DrawMatteRows(cache.frame, band, from, firstRow, rows);
    });
}

}  // namespace

extern const Frei0rTransition kTransition = {
    "greymatte",
    "A greyscale control image decides which pixels change first: black first or white first, with a feathered "
    "or a hard edge.",
    1,
    0,
    {{"Progress", F0R_PARAM_DOUBLE,
      "Where the transition stands, from 0 (the first input) to 1 (the second input); the change sweeps through "
      "the control image's brightness from one end to the other",
      0.0, nullptr},
     {"Control image", F0R_PARAM_STRING,
      "The picture file (BMP, PNG, JPEG, GIF, TGA, PGM or PPM), stretched over the frame, whose brightness at each "
      "pixel decides when that pixel changes; empty: a gradient from black at the left to white at the right",
      0.0, ""},
     {"White to black", F0R_PARAM_BOOL,
      "On: the pixels under the control image's white areas change first and those under its black areas last; "
      "off: black first and white last; the same with either edge",
      0.0, nullptr},
     {"Feathered", F0R_PARAM_BOOL,
      "On: a feathered edge, every pixel blending over half of the transition; off: a hard edge a few brightness "
      "steps wide that sweeps through the brightness range",
      1.0, nullptr}},
    Frei0rMixing::Mixes,
    RenderInto,
};

#pragma once
// The matte's optimised blend rows against the scalar reference: random frames
// and control values, weights of both renderers at times across and beyond 0
// to 1 in both directions, odd widths, rows that start anywhere, guard words
// around every row, every output word compared. Shared by the native tests and
// the Windows tests, where the 32-bit SSE2 code that ships runs.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checkasm.h"
#include "control_image_block.h"
#include "matte_reference.h"
#include "matte_render.h"
#include "test_frames.h"

// The matte's rows at one level: the blend rows and the control values.
struct MatteBlendRowKernel {
    const char* name;
    SimdLevel level;
};

inline bool MatteKernelRuns(const MatteBlendRowKernel& kernel) { return SimdLevelRuns(kernel.level); }

// The times and both renderers' weight tables: each entry one frame's weights.
struct MatteWeightCase {
    std::string what;
    float weights[256];
};

inline std::vector<MatteWeightCase> MatteWeightCases() {
    // Beyond 0 to 1 as a position past the duration gives; tiny and huge times too.
    const float times[] = {-0.75f, -1e-30f, 0.0f, 1e-30f, 1e-7f, 0.001f, 0.3f, 0.5f, 0.77f, 0.999f, 1.0f, 1.5f, 3.7f, 1e9f};
    std::vector<MatteWeightCase> cases;
    for (const float t : times)
        for (const std::int32_t direction : {0, 1, -1}) {
            char text[80];
            MatteWeightCase feathered, hard;
            std::snprintf(text, sizeof text, "feathered, t %.9g, direction %d", t, direction);
            feathered.what = text;
            FeatheredWeights(direction, t, feathered.weights);
            std::snprintf(text, sizeof text, "hard edge, t %.9g, direction %d", t, direction);
            hard.what = text;
            HardEdgeWeights(direction, t, hard.weights);
            cases.push_back(feathered);
            cases.push_back(hard);
        }
    // Any weight a renderer can form lies in 0 to 255: random ones, and the smallest floats.
    std::uint64_t state = 0x3A77E;
    MatteWeightCase random;
    random.what = "random weights 0 to 255";
    for (float& w : random.weights) w = static_cast<float>(NextRandom(state) >> 40) / 65793.0f;  // 0 to 255
    cases.push_back(random);
    MatteWeightCase tiny;
    tiny.what = "weights near 0 and near 255";
    for (int v = 0; v < 256; ++v) {
        std::uint32_t bits = static_cast<std::uint32_t>(v);  // denormals and the smallest normal floats
        if (v >= 128) {
            const float top = 255.0f;
            std::memcpy(&bits, &top, 4);
            bits -= static_cast<std::uint32_t>(v - 128);  // 255 and the floats just below
        }
        std::memcpy(&tiny.weights[v], &bits, 4);
    }
    cases.push_back(tiny);
    return cases;
}

// Row widths that meet every tail of the vector loops, and a frame's width.
inline const std::vector<std::int32_t>& MatteKernelWidths() {
    static const std::vector<std::int32_t> widths = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 17, 31, 33, 64, 67, 1921};
    return widths;
}

// One row of `columns` random pixels placed `shift` words after the harness's
// guard words, guard words after it too, blended by kernel and by the
// reference: empty when every word of both buffers agrees, else the first that
// differs, as the harness reports it.
inline std::string CompareMatteBlendRow(const MatteBlendRowKernel& kernel, const MatteWeightCase& weights,
                                        std::int32_t columns, std::size_t shift, std::uint64_t seed) {
    using namespace checkasm;
    const MatteWeightTable table = MakeMatteWeightTable(weights.weights);
    const std::size_t start = kGuardWords + shift;
    const std::size_t words = start + static_cast<std::size_t>(columns) + kGuardWords;
    const std::vector<Pixel32> in = RandomFrame(words, seed);
    std::vector<Pixel32> expected = in, actual = in;
    const std::vector<Pixel32> out = RandomFrame(words, seed + 1);
    std::vector<std::uint8_t> values(static_cast<std::size_t>(columns) + 1);
    std::uint64_t state = seed + 2;
    for (std::uint8_t& v : values) v = static_cast<std::uint8_t>(NextRandom(state));
    // The next row to fetch: these buffers again, which the fetches must leave alone.
    MatteNextRow next;
    next.in = actual.data();
    next.out = out.data();
    next.control = values.data();
    next.controlBytes = values.size();
    MatteBlendRowReference(expected.data() + start, out.data() + start, columns, values.data(), table, MatteNextRow{});
    MatteBlendRowAt(kernel.level)(actual.data() + start, out.data() + start, columns, values.data(), table, next);
    const std::size_t i = FirstDifferingWord(actual, expected);
    if (i == words) return {};
    const std::size_t x = i - start;
    const std::string value = x < static_cast<std::size_t>(columns) ? ", value " + std::to_string(values[x]) : "";
    return std::string(kernel.name) + ", " + weights.what + ", width " + std::to_string(columns) + ", shift " +
           std::to_string(shift) + ": " +
           DescribeDifference(i, actual, expected, in, static_cast<std::int32_t>(start), columns, 0,
                              ", Out " + Hex(out[i]) + value);
}

// Every weight case at every width and shift 0 to 3: the first difference, or empty.
inline std::string CompareMatteBlendRowEverywhere(const MatteBlendRowKernel& kernel) {
    std::uint64_t seed = 0x4D477E;
    for (const MatteWeightCase& weights : MatteWeightCases())
        for (const std::int32_t columns : MatteKernelWidths())
            for (std::size_t shift = 0; shift < 4; ++shift) {
                const std::string difference = CompareMatteBlendRow(kernel, weights, columns, shift, seed += 7);
                if (!difference.empty()) return difference;
            }
    return {};
}

// A control image block as the media library fills it, of random pixels.
inline std::vector<std::uint8_t> RandomMatteControlBlock(std::int32_t width, std::int32_t height, int bits,
                                                         std::uint32_t colours, std::uint64_t seed) {
    auto randomBytes = [&seed](std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(NextRandom(seed));
        return bytes;
    };
    const std::vector<std::uint8_t> palette = randomBytes(4 * static_cast<std::size_t>(colours));
    const std::vector<std::uint8_t> pixels = randomBytes(static_cast<std::size_t>(width) * height * (bits / 8));
    return ControlImageBlock(width, height, bits, colours, palette, pixels);
}

struct MatteFrameCase {
    std::int32_t controlWidth, controlHeight;
    int bits;
    std::uint32_t colours;  // 8 bits: palette entries (0 reads as 256)
    std::int32_t columns, rows;
};

inline const std::vector<MatteFrameCase>& MatteFrameCases() {
    static const std::vector<MatteFrameCase> cases = {
        {67, 13, 24, 0, 67, 13},  {67, 13, 32, 0, 67, 13}, {67, 13, 16, 0, 67, 13}, {67, 13, 8, 0, 67, 13},
        {31, 9, 8, 16, 67, 13},   {256, 16, 24, 0, 97, 41}, {640, 480, 32, 0, 321, 11}, {5, 3, 16, 0, 101, 29},
        {1, 1, 24, 0, 9, 9},      {7, 300, 8, 0, 33, 17},    {1921, 3, 24, 0, 1921, 3}, {1921, 3, 32, 0, 1921, 3},
        {1921, 3, 16, 0, 1921, 3}, {1921, 3, 8, 0, 1921, 3}, {30, 4, 24, 0, 30, 4},  {33, 2, 32, 0, 33, 2},
    };
    return cases;
}

// The frame pixel by pixel as the arithmetic is told, written apart from the
// renderers: the control pixel at (truncated row position, truncated column
// position), its largest of red, green and blue, the weight, BlendMatte.
inline void ReferenceMatteFrame(Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns,
                                const ControlImageView& control, const float (&weights)[256]) {
    const std::vector<std::int32_t> controlColumns = ControlColumns(control.width, columns);
    const std::vector<std::int32_t> controlRows = ControlRows(control.height, rows);
    const int bytes = control.bitsPerPixel / 8;
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::uint8_t* pixel =
                control.pixels + (static_cast<std::size_t>(controlRows[y]) * control.width + controlColumns[x]) * bytes;
            int blue = pixel[0], green = 0, red = 0;
            if (bytes == 1) {
                const std::uint8_t* entry = control.palette + 4 * pixel[0];
                blue = entry[0], green = entry[1], red = entry[2];
            } else if (bytes == 2) {
                const int word = pixel[0] | pixel[1] << 8;
                blue = (word & 0x1F) * 8, green = ((word >> 5) & 0x1F) * 8, red = ((word >> 10) & 0x1F) * 8;
            } else {
                green = pixel[1], red = pixel[2];
            }
            const int value = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
            Pixel32& target = in[static_cast<std::size_t>(y) * columns + x];
            target = BlendMatte(target, out[static_cast<std::size_t>(y) * columns + x], weights[value]);
        }
}

// A whole frame through the renderers' shared frame with kernel, and pixel by
// pixel as the arithmetic is told; In and Out `shift` words into their buffers.
inline std::string CompareMatteFrame(const MatteBlendRowKernel& kernel, const MatteFrameCase& c,
                                     const MatteWeightCase& weights, std::size_t shift, std::uint64_t seed) {
    std::vector<std::uint8_t> block = RandomMatteControlBlock(c.controlWidth, c.controlHeight, c.bits,
                                                              c.bits == 8 ? (c.colours ? c.colours : 256) : 0, seed);
    if (c.bits == 8 && c.colours == 0) std::memset(block.data() + 32, 0, 4);  // read as 256
    ControlImageView view;
    if (!ViewControlImage(block.data(), block.size(), view) || !view.drawable) return "control image refused";
    if (c.bits == 8 && c.colours != 0)  // every index within the palette
        for (std::size_t i = 0; i < static_cast<std::size_t>(c.controlWidth) * c.controlHeight; ++i)
            block[40 + 4 * c.colours + i] = static_cast<std::uint8_t>(block[40 + 4 * c.colours + i] % c.colours);
    using namespace checkasm;
    const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
    const std::size_t start = kGuardWords + shift;
    const std::vector<Pixel32> in = RandomFrame(start + pixels + kGuardWords, seed + 1);
    std::vector<Pixel32> expected = in, actual = in;
    const std::vector<Pixel32> out = RandomFrame(in.size(), seed + 2);
    ReferenceMatteFrame(expected.data() + start, out.data() + start, c.rows, c.columns, view, weights.weights);
    MatteRowsWith(kernel.level, actual.data() + start, out.data() + start, c.rows, c.columns, view, weights.weights,
                  RowCallbacks{});
    const std::size_t i = FirstDifferingWord(actual, expected);
    if (i == actual.size()) return {};
    char text[120];
    std::snprintf(text, sizeof text, "%d-bit %d x %d control on %d x %d, shift %u: ", c.bits, c.controlWidth,
                  c.controlHeight, c.columns, c.rows, static_cast<unsigned>(shift));
    return std::string(kernel.name) + ", " + weights.what + ", " + text +
           DescribeDifference(i, actual, expected, in, static_cast<std::int32_t>(start),
                              static_cast<std::int32_t>(pixels), c.columns);
}

inline std::string CompareMatteFrames(const MatteBlendRowKernel& kernel) {
    std::uint64_t seed = 0xF8A3E;
    const std::vector<MatteWeightCase> weights = MatteWeightCases();
    std::size_t w = 0;
    for (const MatteFrameCase& c : MatteFrameCases())
        for (int n = 0; n < 6; ++n) {
            w = (w + 5) % weights.size();
            const std::string difference = CompareMatteFrame(kernel, c, weights[w], n % 4, seed += 11);
            if (!difference.empty()) return difference;
        }
    return {};
}

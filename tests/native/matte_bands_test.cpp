// The matte drawn band by band against the whole frame drawn at once: every
// word, for control images of the frame's size and of others at every depth,
// bands that split the frame rows falling on one control row, keys formed as
// the rows go and kept with the frame, and every vector level.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "matte_kernel_cases.h"
#include "matte_render.h"
#include "test_frames.h"

namespace {

// The frame in bands of bandRows rows, or (bandRows 0) of 1, 2, 3, ... rows in
// turn, against MatteRowsWith at the same level. Empty when every word
// agrees, else the first that differs.
std::string CompareWithWholeFrame(const MatteFrameCase& c, const MatteWeightCase& weights, SimdLevel level,
                                  std::int32_t bandRows, bool keptKeys, std::uint64_t seed) {
    std::vector<std::uint8_t> block = RandomMatteControlBlock(c.controlWidth, c.controlHeight, c.bits,
                                                              c.bits == 8 ? (c.colours ? c.colours : 256) : 0, seed);
    if (c.bits == 8 && c.colours == 0) std::memset(block.data() + 32, 0, 4);  // read as 256
    ControlImageView view;
    if (!ViewControlImage(block.data(), block.size(), view) || !view.drawable) return "control image refused";
    const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
    const std::vector<Pixel32> in = RandomFrame(pixels, seed + 1), out = RandomFrame(pixels, seed + 2);
    std::vector<Pixel32> expected = in;
    MatteRowsWith(level, expected.data(), out.data(), c.rows, c.columns, view, weights.weights, RowCallbacks{});

    MatteFrame frame;
    if (!MatteFrameOf(level, view, c.rows, c.columns, weights.weights, frame)) return "draws nothing";
    if (keptKeys) KeepMatteFrameKeys(frame);
    std::vector<Pixel32> bands = in;
    bands.push_back(0xDEADBEEFu);
    for (std::int32_t y = 0, n = 1; y < c.rows; ++n) {
        const std::int32_t rows = std::min(bandRows > 0 ? bandRows : n, c.rows - y);
        const std::size_t at = static_cast<std::size_t>(y) * c.columns;
        DrawMatteRows(frame, bands.data() + at, out.data() + at, y, rows);
        y += rows;
    }
    if (bands.back() != 0xDEADBEEFu) return "a word after the frame changed";
    bands.pop_back();
    for (std::size_t i = 0; i < pixels; ++i)
        if (bands[i] != expected[i])
            return weights.what + ", pixel " + std::to_string(i % c.columns) + ", row " +
                   std::to_string(i / c.columns);
    return {};
}

TEST(MatteBandsTest, GiveTheWholeFrameForEverySplit) {
    const std::vector<MatteWeightCase> weights = MatteWeightCases();
    std::uint64_t seed = 0xBA4D5;
    std::size_t w = 0;
    for (const MatteFrameCase& c : MatteFrameCases())
        for (const SimdLevel level : kSimdLevels)
            for (const std::int32_t bandRows : {0, 1, 3, 8, c.rows})
                for (const bool keptKeys : {false, true}) {
                    w = (w + 7) % weights.size();
                    EXPECT_EQ(CompareWithWholeFrame(c, weights[w], level, bandRows, keptKeys, seed += 13), "")
                        << c.bits << "-bit " << c.controlWidth << " x " << c.controlHeight << " control on "
                        << c.columns << " x " << c.rows << ", " << SimdLevelName(level)
                        << (bandRows == 0 ? ", bands growing by a row" : ", bands of " + std::to_string(bandRows))
                        << (keptKeys ? ", keys kept with the frame" : "");
                }
}

}  // namespace

/*
 * Checks the dissolve, which takes each pixel or word whole from In or Out by comparing their
 * weights under a threshold, and never blends. Tables of single pixels and words pin that choice
 * at its edges; whole random frames then go through both renderers and are held against reference
 * functions, word by word. The renderers write their result over the In buffer, so the tests pass
 * a copy and keep the original to compare with. The last tests cover what feeds a render: the
 * threshold read from a keyframe block at a given time, and the recognition of the YU10 format.
 */
#include "dissolve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "call_log.h"
#include "dissolve_reference.h"
#include "keyframe_block.h"
#include "test_frames.h"

namespace {

struct PixelCase {
    const char* what;
    Pixel32 in, out;
    std::int32_t threshold;
    bool outWins;
};

class Dissolve32PixelTest : public ::testing::TestWithParam<PixelCase> {};

// Out wins when its weight times (255 - threshold) is strictly greater than In's weight times the
// threshold. A weight is alpha times (blue + 6 green + 3 red), and blue is PackPixel's first
// argument. At threshold 128, blue 127 against blue 129, both at alpha 1, gives 127 x 128 = 16256
// for In and 129 x 127 = 16383 for Out, so Out is taken.
TEST_P(Dissolve32PixelTest, TakesTheOutPixelWholeOnlyWhenItWeighsMore) {
    const PixelCase& c = GetParam();
    Pixel32 in = c.in;
    DissolveRows32(&in, &c.out, 1, 1, c.threshold, c.threshold, RowCallbacks{});
    EXPECT_EQ(in, c.outWins ? c.out : c.in) << c.what << ": in " << std::hex << c.in << " out " << c.out;
}

// The same pixels as RGBA words: red and blue exchanged.
Pixel32 Rgba(Pixel32 p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }

// The single-row function gets the same table, so it has to weigh the exchanged bytes correctly
// and hold thresholds outside 0..255 to the range by itself. A failure message prints the words as
// they were before the exchange.
TEST_P(Dissolve32PixelTest, RgbaWordsChooseAsTheWindowsWordsDo) {
    const PixelCase& c = GetParam();
    Pixel32 in = Rgba(c.in);
    const Pixel32 out = Rgba(c.out);
    DissolveRowRgba32Scalar(&in, &out, 1, c.threshold);
    EXPECT_EQ(in, c.outWins ? out : Rgba(c.in)) << c.what << ": in " << std::hex << c.in << " out " << c.out;
}

const Pixel32 kBright = PackPixel(200, 220, 240, 255);
const Pixel32 kDim = PackPixel(1, 0, 0, 1);  // keyed weight 1

// Threshold 0 cancels In's weight, so an Out of weight 1 wins and one of weight 0 only ties.
// Threshold 255 cancels Out's, so In stays even when black; at 254 Out still has a factor of 1,
// enough for kDim. The case at -5 needs the clamp: without it In's product would be negative, and
// a black Out with product 0 would win. Tests are named by index because gtest does not accept the
// spaces in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dissolve32PixelTest,
    ::testing::Values(
        PixelCase{"threshold 0 takes any weighted Out", kBright, kDim, 0, true},
        PixelCase{"threshold 0 leaves a black Out", kBright, PackPixel(0, 0, 0, 255), 0, false},
        PixelCase{"threshold 0 leaves a transparent Out", kBright, PackPixel(255, 255, 255, 0), 0, false},
        PixelCase{"threshold 255 keeps In", kDim, kBright, 255, false},
        PixelCase{"threshold 255 keeps even a black In", PackPixel(0, 0, 0, 255), kBright, 255, false},
        PixelCase{"black In gives way at 254", PackPixel(0, 0, 0, 255), kDim, 254, true},
        PixelCase{"transparent In gives way at 254", PackPixel(255, 255, 255, 0), kDim, 254, true},
        PixelCase{"both weightless keep In", PackPixel(9, 9, 9, 0), PackPixel(0, 0, 0, 7), 100, false},
        // 127 x 128 on both sides: equal products keep In; one more on the Out side wins.
        PixelCase{"equal products keep In", PackPixel(127, 0, 0, 1), PackPixel(128, 0, 0, 1), 128, false},
        PixelCase{"one more on the Out side", PackPixel(127, 0, 0, 1), PackPixel(129, 0, 0, 1), 128, true},
        // Red counts three times, green six times: w 3 against 6 at the middle.
        // Two of red weigh one of green, and six of blue: equal weights either way round.
        PixelCase{"red against green", PackPixel(0, 0, 2, 1), PackPixel(0, 1, 0, 1), 128, false},
        PixelCase{"green against red", PackPixel(0, 1, 0, 1), PackPixel(0, 0, 2, 1), 127, true},
        PixelCase{"blue against green", PackPixel(6, 0, 0, 1), PackPixel(0, 1, 0, 1), 128, false},
        PixelCase{"alpha scales the weight", PackPixel(10, 10, 10, 100), PackPixel(10, 10, 10, 101), 128, true},
        PixelCase{"largest products", PackPixel(255, 255, 255, 255), PackPixel(255, 255, 255, 255), 127, true},
        // Thresholds outside 0..255 are held to the nearer end.
        PixelCase{"below 0 acts as 0", kBright, PackPixel(0, 0, 0, 255), -5, false},
        PixelCase{"below 0 acts as 0, weighted Out", kBright, kDim, -2147483647 - 1, true},
        PixelCase{"above 255 acts as 255", PackPixel(0, 0, 0, 0), kBright, 2147483647, false}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return "case" + std::to_string(info.index); });

struct WordCase {
    const char* what;
    std::uint32_t in, out;
    std::int32_t threshold;
    bool outWins;
};

class DissolveYU10WordTest : public ::testing::TestWithParam<WordCase> {};

// The weight here is byte 0 plus byte 3, compared under the same threshold rule as for pixels.
TEST_P(DissolveYU10WordTest, WeighsTheOuterBytesOfTheWord) {
    const WordCase& c = GetParam();
    std::uint32_t in = c.in;
    // Two columns make exactly one YU10 word.
    DissolveRowsYU10(&in, &c.out, 1, 2, c.threshold, c.threshold, RowCallbacks{});
    EXPECT_EQ(in, c.outWins ? c.out : c.in) << c.what << ": in " << std::hex << c.in << " out " << c.out;
}

// In the middle-bytes case In weighs 0x10 and Out 0x11, so 16 x 128 = 2048 loses to 17 x 127 =
// 2159. In the no-alpha case Out has a zero byte 3 and still wins, which it could not if that byte
// scaled the weight as alpha does.
INSTANTIATE_TEST_SUITE_P(
    Cases, DissolveYU10WordTest,
    ::testing::Values(
        WordCase{"threshold 0 takes a weighted Out", 0xFF0000FFu, 0x00000001u, 0, true},
        WordCase{"threshold 0 leaves a weightless Out", 0xFF0000FFu, 0x00FFFF00u, 0, false},
        WordCase{"threshold 255 keeps In", 0x00000000u, 0xFF0000FFu, 255, false},
        WordCase{"the middle bytes do not count", 0x00FFFF10u, 0x00000011u, 128, true},
        WordCase{"no alpha: byte 3 is plain weight", 0x01000000u, 0x00000002u, 128, true},
        // 127 x 128 on both sides.
        WordCase{"equal products keep In", 0x7F000000u, 0x40000040u, 128, false},
        WordCase{"one more on the Out side", 0x7F000000u, 0x40000041u, 128, true}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return "case" + std::to_string(info.index); });

using Renderer = decltype(&DissolveRows32);

struct RendererCase {
    const char* name;
    Renderer render;
    bool yu10;
};

// The logging callbacks take no context argument here, so they reach this fixture's log through
// activeLog. It is set before each test and cleared afterwards, so that it does not outlive the
// log.
class DissolveRowsTest : public ::testing::TestWithParam<RendererCase> {
protected:
    void SetUp() override { activeLog = &log; }
    void TearDown() override { activeLog = nullptr; }

    std::uint32_t Expected(std::uint32_t in, std::uint32_t out, std::int32_t threshold) const {
        return GetParam().yu10 ? ReferenceDissolveYU10(in, out, threshold) : ReferenceDissolve32(in, out, threshold);
    }
    CallLog log;
};

TEST_P(DissolveRowsTest, EvenAndOddRowsUseTheirOwnThresholds) {
    // Odd columns: a "YU10" row is columns / 2 words, and the words after the
    // last row are never touched.
    const std::int32_t rows = 7, columns = 13;
    // 13 columns give 13 words for Rows32 and 13 / 2 = 6 for YU10.
    const std::int32_t words = DissolveWordsPerRow(columns, GetParam().yu10);
    const std::size_t frameWords = static_cast<std::size_t>(rows) * words;
    for (const auto& [even, odd] : {std::pair{0, 255}, std::pair{97, 180}, std::pair{255, 1}}) {
        // The 16 extra words lie past the last row and must come back unchanged.
        const std::vector<std::uint32_t> in = RandomFrame(frameWords + 16, 5), out = RandomFrame(frameWords + 16, 6);
        std::vector<std::uint32_t> frame = in;
        // Without a fresh log the counts of the three threshold pairs would add up.
        log = CallLog{};
        EXPECT_EQ(GetParam().render(frame.data(), out.data(), rows, columns, even, odd,
                                    RowCallbacks{LogProgress, LogAbort}),
                  1);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            const std::int32_t row = static_cast<std::int32_t>(i / words);
            const std::uint32_t expected = i < frameWords ? Expected(in[i], out[i], row % 2 ? odd : even) : in[i];
            ASSERT_EQ(frame[i], expected) << "word " << i << " (row " << row << "), thresholds " << even << "/"
                                          << odd << ": in " << std::hex << in[i] << " out " << out[i];
        }
        // One progress report and one abort poll are due per row, and the last report must be (7,
        // 7).
        EXPECT_EQ(log.progress.size(), static_cast<std::size_t>(rows));
        EXPECT_EQ(log.progress.back(), std::make_pair(rows, rows));
        EXPECT_EQ(log.abortCalls, rows);
    }
}

// A "YU10" row of one column has no whole word.
TEST(DissolveRowsYU10Test, ARowOfOneColumnHasNoWord) {
    // At threshold 0 this Out would replace the guard if even one word were processed.
    const std::uint32_t out = 0xFFFFFFFFu;
    std::uint32_t guard = 0;
    DissolveRowsYU10(&guard, &out, 1, 1, 0, 0, RowCallbacks{});
    EXPECT_EQ(guard, 0u);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DissolveRowsTest,
                         ::testing::Values(RendererCase{"Rows32", DissolveRows32, false},
                                           RendererCase{"RowsYU10", DissolveRowsYU10, true}),
                         [](const ::testing::TestParamInfo<RendererCase>& info) { return info.param.name; });

struct ThresholdCase {
    const char* what;
    // The first entry is the parameter the threshold comes from; later ones must not affect it.
    std::vector<WrittenParameter> parameters;
    float time;
    std::int32_t threshold;
};

class FieldThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

// The value gets 0.5 added and is then cut toward zero: 127.5 becomes 128, 200.499 becomes 200,
// and -10 becomes -9.5 and so -9.
TEST_P(FieldThresholdTest, RoundsTheKeyedValueHalfUp) {
    const ThresholdCase& c = GetParam();
    const std::vector<std::uint8_t> block = WriteKeyframeBlock(c.parameters);
    EXPECT_EQ(FieldThreshold(block.data(), block.size(), c.time), c.threshold) << c.what;
}

// Key times are in thousandths of the transition, so time 0.5 falls at 500 and gives 127.5.
const WrittenParameter kRamp{IntegerKey(0, 0), IntegerKey(1000, 255)};

// In the last case time 0 lies before the first key at 999. The line through the keys rises
// 2000000000 per thousandth, so it reaches about -2 x 10^12 there, and the result is held at the
// lowest int32.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldThresholdTest,
    ::testing::Values(
        ThresholdCase{"start", {kRamp}, 0.0f, 0},
        ThresholdCase{"127.5 gives 128", {kRamp}, 0.5f, 128},
        ThresholdCase{"12.75 gives 13", {kRamp}, 0.05f, 13},
        ThresholdCase{"end", {kRamp}, 1.0f, 255},
        ThresholdCase{"200.5 gives 201", {{IntegerKey(0, 200), IntegerKey(1000, 201)}}, 0.5f, 201},
        ThresholdCase{"200.499 gives 200", {{IntegerKey(0, 200), IntegerKey(1000, 201)}}, 0.499f, 200},
        ThresholdCase{"only parameter 1 counts", {kRamp, {IntegerKey(0, 99), IntegerKey(1000, 99)}}, 1.0f, 255},
        ThresholdCase{"negative values truncate toward zero", {{IntegerKey(0, -10), IntegerKey(1000, -10)}}, 0.5f,
                      -9},
        ThresholdCase{"no parameter 1 gives 0", {}, 0.5f, 0},
        ThresholdCase{"a parameter without keys gives 0", {{}}, 0.5f, 0},
        ThresholdCase{"values past int32 saturate", {{IntegerKey(0, 2147483647), IntegerKey(1000, 2147483647)}},
                      0.5f, 2147483647},
        ThresholdCase{"extrapolated far below", {{IntegerKey(999, 0), IntegerKey(1000, 2000000000)}}, 0.0f,
                      -2147483647 - 1}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return "case" + std::to_string(info.index); });

TEST(FieldThresholdWithoutBlockTest, GivesZero) {
    EXPECT_EQ(FieldThreshold(nullptr, 0, 0.5f), 0);
    // A null block gives 0 even when the size claims there are bytes to read.
    EXPECT_EQ(FieldThreshold(nullptr, 64, 0.5f), 0);
}

TEST(YU10FormatTest, ReadsTheCompressionWord) {
    std::uint8_t header[40] = {};
    EXPECT_FALSE(IsYU10Format(nullptr));
    EXPECT_FALSE(IsYU10Format(header));
    std::memcpy(header + 16, "YU10", 4);
    EXPECT_TRUE(IsYU10Format(header));
    // Only the last character differs, so a match on the first three is not enough.
    std::memcpy(header + 16, "YU11", 4);
    EXPECT_FALSE(IsYU10Format(header));
    std::memcpy(header + 12, "YU10", 4);  // only byte 16 on counts
    std::memset(header + 16, 0, 4);
    EXPECT_FALSE(IsYU10Format(header));
}

}  // namespace

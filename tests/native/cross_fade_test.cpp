/*
 * Checks the cross fade from the time down to the pixel: the weight a time gives, the blend of one
 * channel at that weight, whole rows in place, and a render whose even and odd rows have separate
 * times. Weights run from 0, all In, to 256, all Out. The row and render tests compute each
 * expected pixel with ReferenceCrossFade, while the channel test uses values worked by hand. The
 * render tests share a call log through activeLog, which must be set before a logging callback
 * runs.
 */
#include "cross_fade.h"

#include <gtest/gtest.h>

#include <vector>

#include "field_times.h"
#include "call_log.h"
#include "cross_fade_reference.h"
#include "test_frames.h"
#include "transition_record.h"

namespace {

struct WeightCase {
    float time;
    std::int32_t weight;
};

class CrossFadeWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(CrossFadeWeightTest, TruncatesTimeIn256ths) {
    EXPECT_EQ(CrossFadeWeight(GetParam().time), GetParam().weight);
}

// 255/256 gives exactly 255, so only a time of 1 or more reaches 256. Infinities, NaN and huge
// times have no defined conversion to an integer in C++, so they must be settled before the cast;
// NaN counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Times, CrossFadeWeightTest,
    ::testing::Values(WeightCase{0.0f, 0}, WeightCase{0.5f, 128}, WeightCase{FrameTime(9, 10, 0.0), 230},
                      WeightCase{FrameTime(9, 10, 0.5), 243}, WeightCase{0.125f, 32},
                      WeightCase{255.0f / 256.0f, 255}, WeightCase{1.0f, 256},
                      // Outside the transition: before it shows In, after it shows Out.
                      WeightCase{-0.5f, 0}, WeightCase{-1e30f, 0}, WeightCase{1.5f, 256},
                      WeightCase{1e30f, 256}, WeightCase{__builtin_inff(), 256},
                      WeightCase{-__builtin_inff(), 0}, WeightCase{__builtin_nanf(""), 0}));

struct ChannelCase {
    int in, out;
    std::int32_t weight;
    int expected;
};

class CrossFadeChannelTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(CrossFadeChannelTest, BlendsEveryChannelAlike) {
    const ChannelCase& c = GetParam();
    // The same values in all four channels: alpha is blended like the colours.
    Pixel32 in = PackPixel(c.in, c.in, c.in, c.in);
    const Pixel32 out = PackPixel(c.out, c.out, c.out, c.out);
    CrossFadeRow(&in, &out, 1, c.weight);
    EXPECT_EQ(in, PackPixel(c.expected, c.expected, c.expected, c.expected));
}

// Each result is (in * (256 - weight) + out * weight) / 256, rounded down: 0 and 255 at 128 give
// 127.5, so 127, and 255 to 0 at weight 255 leaves 255/256, so 0.
INSTANTIATE_TEST_SUITE_P(WorkedValues, CrossFadeChannelTest,
                         ::testing::Values(ChannelCase{0, 255, 128, 127}, ChannelCase{255, 0, 128, 127},
                                           ChannelCase{100, 200, 64, 125}, ChannelCase{200, 100, 64, 175},
                                           ChannelCase{0, 255, 255, 254}, ChannelCase{255, 0, 255, 0},
                                           ChannelCase{0, 255, 256, 255}, ChannelCase{255, 0, 256, 0},
                                           ChannelCase{37, 201, 0, 37}));

using RowKernel = void (*)(Pixel32*, const Pixel32*, std::int32_t, std::int32_t);

class CrossFadeRowTest : public ::testing::TestWithParam<RowKernel> {};

TEST_P(CrossFadeRowTest, MatchesTheChannelRuleForEveryWeightWidthAndAlignment) {
    const std::vector<Pixel32> in = RandomFrame(520, 1), out = RandomFrame(520, 2);
    for (std::int32_t weight = 0; weight <= 256; ++weight) {
        for (const auto& [start, width] : {std::pair{0, 509}, std::pair{1, 7}, std::pair{3, 1}, std::pair{2, 16}}) {
            std::vector<Pixel32> row = in;
            // Out starts one word further on than In, so the two rows never share an alignment,
            // and in[x] pairs with out[x + 1].
            GetParam()(row.data() + start, out.data() + start + 1, width, weight);
            for (std::size_t x = 0; x < row.size(); ++x) {
                // The loop covers the whole buffer, so a write before or after the row fails too.
                const bool inside = x >= static_cast<std::size_t>(start) && x < static_cast<std::size_t>(start + width);
                const Pixel32 expected = inside ? ReferenceCrossFade(in[x], out[x + 1], weight) : in[x];
                ASSERT_EQ(row[x], expected) << "weight " << weight << " width " << width << " pixel " << x;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, CrossFadeRowTest, ::testing::Values(&CrossFadeRow, &CrossFadeRowScalar));

class CrossFadeRenderTest : public ::testing::Test {
protected:
    void SetUp() override { activeLog = &log; }
    // The log dies with the fixture, so the global pointer must not outlive it.
    void TearDown() override { activeLog = nullptr; }
    CallLog log;
};

TEST_F(CrossFadeRenderTest, EvenAndOddRowsUseTheirOwnWeights) {
    const std::int32_t rows = 5, columns = 7;
    const std::vector<Pixel32> in = RandomFrame(rows * columns, 3), out = RandomFrame(rows * columns, 4);
    std::vector<Pixel32> frame = in;
    EXPECT_EQ(CrossFadeRender(frame.data(), out.data(), rows, columns, 0.125f, 0.0f,
                              RowCallbacks{LogProgress, LogAbort}),
              1);
    for (std::int32_t y = 0; y < rows; ++y) {
        // Time 0.125 gives 0.125 * 256 = 32 for rows 0, 2 and 4; time 0 leaves rows 1 and 3 as In.
        const std::int32_t weight = (y % 2 == 0) ? 32 : 0;
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * columns + x;
            ASSERT_EQ(frame[i], ReferenceCrossFade(in[i], out[i], weight)) << "row " << y << " column " << x;
        }
    }
    // One progress report and one abort check for each of the five rows.
    EXPECT_EQ(log.progress.size(), 5u);
    EXPECT_EQ(log.abortCalls, 5);
}

TEST_F(CrossFadeRenderTest, RunsWithoutCallbacks) {
    std::vector<Pixel32> frame = RandomFrame(12, 7);
    const std::vector<Pixel32> out = RandomFrame(12, 8);
    // Both times are 1, so every row has weight 256 and the frame must equal Out exactly.
    CrossFadeRender(frame.data(), out.data(), 3, 4, 1.0f, 1.0f, RowCallbacks{});
    EXPECT_EQ(frame, out);
}

}  // namespace

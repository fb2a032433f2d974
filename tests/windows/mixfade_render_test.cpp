// The cross fade rendered through ENTRYPOINT, as the host drives it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cross_fade_reference.h"
#include "guarded_images.h"
#include "plugin_fixture.h"
#include "render_test.h"
#include "test_frames.h"

namespace {

// Six rows give each field three, and the different column count makes swapped dimensions show up.
constexpr std::int32_t kRows = 6;
constexpr std::int32_t kColumns = 5;

class MixfadeRenderTest : public RenderTest {
protected:
    MixfadeRenderTest() : RenderTest("mixfade.tra") {}

    // Hides the base version to supply the standard size; tests of odd sizes pass their own.
    TransitionRecord RecordFor(Images& images, std::int32_t rows = kRows, std::int32_t columns = kColumns) {
        return RenderTest::RecordFor(images, rows, columns);
    }
};

struct TimeCase {
    // The test names use the index instead of this text, since gtest allows no spaces in them.
    const char* what;
    std::int32_t position, duration;
    std::uint32_t flags;
    // Weights run from 0, all In, to 256, all Out.
    std::int32_t evenWeight, oddWeight;
};

class MixfadeTimeTest : public MixfadeRenderTest, public ::testing::WithParamInterface<TimeCase> {};

// The render writes over the In image, so the expected pixel is computed from the saved original.
// Each row takes the weight of its field, and each one is reported once.
TEST_P(MixfadeTimeTest, BlendsEachFieldAtItsOwnWeight) {
    const TimeCase& c = GetParam();
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images);
    record.call.position = c.position;
    record.call.duration = c.duration;
    record.call.flags = c.flags;
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, c.flags | TRF_RENDERED);
    for (std::int32_t y = 0; y < kRows; ++y) {
        const std::int32_t weight = (y % 2 == 0) ? c.evenWeight : c.oddWeight;
        for (std::int32_t x = 0; x < kColumns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kColumns + x;
            ASSERT_EQ(images.in()[i], ReferenceCrossFade(images.originalIn(i), images.out[i], weight))
                << "row " << y << " column " << x;
        }
    }
    EXPECT_TRUE(images.GuardsIntact());
    EXPECT_EQ(fixture.log().progress.size(), static_cast<std::size_t>(kRows));
}

// The weight is position x 256 / duration, cut to a whole number: 9 of 10 gives 230.4, so 230. The
// later field adds half a frame: 9.5 of 10 gives 243.2, so 243, and 0.5 of 4 gives 32. A frame
// that is not interlaced uses its position without the half. Zero and negative durations give 0,
// and the largest position must end at 256 without wrapping when the half frame is added.
INSTANTIATE_TEST_SUITE_P(
    Times, MixfadeTimeTest,
    ::testing::Values(
        TimeCase{"start", 0, 10, 0, 0, 0},
        TimeCase{"half", 5, 10, 0, 128, 128},
        TimeCase{"ninth", 9, 10, 0, 230, 230},
        TimeCase{"odd rows later", 9, 10, TRF_INTERLACED, 230, 243},
        TimeCase{"even rows later", 9, 10, TRF_INTERLACED | TRF_FIELD_ORDER, 243, 230},
        TimeCase{"even rows later at the start", 0, 4, TRF_INTERLACED | TRF_FIELD_ORDER, 32, 0},
        TimeCase{"end", 10, 10, 0, 256, 256},
        TimeCase{"no duration", 5, 0, TRF_INTERLACED, 0, 0},
        // Outside the transition the frame holds its nearer end.
        TimeCase{"before the start", -3, 10, 0, 0, 0},
        TimeCase{"past the end", 15, 10, TRF_INTERLACED, 256, 256},
        TimeCase{"negative duration", 5, -10, 0, 0, 0},
        TimeCase{"extreme position", 2147483647, 1, TRF_INTERLACED, 256, 256},
        TimeCase{"rendered bit kept", 5, 10, TRF_RENDERED | 0x40000000u, 128, 128}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return "case" + std::to_string(info.index); });

// Rows and columns differ here: without rows there is nothing to report, but with rows and no
// columns each row is still reported. All of these renders succeed and mark the frame.
TEST_F(MixfadeRenderTest, SizesOfZeroOrLessTouchNoPixel) {
    struct Size { std::int32_t rows, columns; std::size_t progressCalls; };
    for (const Size s : {Size{0, kColumns, 0}, Size{-4, kColumns, 0}, Size{static_cast<std::int32_t>(0x80000000), 3, 0},
                         Size{kRows, 0, kRows}, Size{kRows, -9, kRows}}) {
        // The log collects across calls, so it is emptied for each size.
        fixture.log() = CallLog{};
        Images images(0, 0);
        TransitionRecord record = RecordFor(images, s.rows, s.columns);
        // At the end of the transition the weight is 256, so a pixel written by mistake would take
        // the Out value and show.
        record.call.position = 10;
        record.call.duration = 10;
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
        EXPECT_EQ(images.inBuffer, images.original) << s.rows << " x " << s.columns;
        EXPECT_EQ(fixture.log().progress.size(), s.progressCalls);
        EXPECT_EQ(record.call.flags, static_cast<std::uint32_t>(TRF_RENDERED));
    }
}

// The cross fade draws a row, reports it and then asks about an abort, so the row of the third
// query is already complete. The frame still counts as rendered.
TEST_F(MixfadeRenderTest, AbortOnTheThirdRowStopsAfterThatRow) {
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images);
    record.call.position = 10;
    record.call.duration = 10;
    fixture.log().abortAtCall = 3;
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_TRUE(record.call.flags & TRF_RENDERED);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{1, kRows}, {2, kRows}, {3, kRows}};
    EXPECT_EQ(fixture.log().progress, expected);
    EXPECT_EQ(fixture.log().abortCalls, 3);
    // Three rows of five: pixels 0 to 14 hold the Out image and 15 to 29 the original In image.
    for (std::int32_t i = 0; i < kRows * kColumns; ++i)
        ASSERT_EQ(images.in()[i], i < 3 * kColumns ? images.out[i] : images.originalIn(i)) << "pixel " << i;
}

// The callbacks are optional. Whatever keeps the library from being loaded, the render must still
// draw the full frame and succeed.
TEST_F(MixfadeRenderTest, RendersWhenTheHostOffersNoCallbacks) {
    const std::string missingDir = fixture.hostDir() + "no such folder\\";
    const std::string noLookupDir = fixture.hostDir() + "no_lookup\\";
    const std::string longDir = std::string(5000, 'x') + "\\";
    // 287 characters of directory leave just room for "callback.dll" and the NUL; 288 do not.
    const std::string longestDir = std::string(286, 'y') + "\\";
    // The longest directory that fits has 286 + 1 = 287 characters, which with 12 for the file
    // name and the NUL makes 300. This one makes 301.
    const std::string tooLongDir = std::string(287, 'y') + "\\";
    // The last entry is a host that gives no directory at all; the cast lets it share the list's
    // type.
    for (const char* hostDir : {missingDir.c_str(), noLookupDir.c_str(), longDir.c_str(), longestDir.c_str(),
                                tooLongDir.c_str(), static_cast<const char*>(nullptr)}) {
        Images images(kRows, kColumns);
        TransitionRecord record = RecordFor(images);
        record.call.hostDir = hostDir;
        record.call.position = 10;
        record.call.duration = 10;
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
        EXPECT_TRUE(record.call.flags & TRF_RENDERED);
        for (std::int32_t i = 0; i < kRows * kColumns; ++i) ASSERT_EQ(images.in()[i], images.out[i]);
    }
    // An empty log shows that none of these directories led to the recording callbacks.
    EXPECT_TRUE(fixture.log().progress.empty());

    // Our own library with nothing registered: every callback is absent.
    fixture.callbacks().ClearAll();
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images);
    record.call.position = 5;
    record.call.duration = 10;
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    // Position 5 of 10 gives weight 128, so this is a real blend and not a plain copy.
    EXPECT_EQ(images.in()[0], ReferenceCrossFade(images.originalIn(0), images.out[0], 128));
}

// The two callbacks are looked up independently, so each must work when the other is absent.
TEST_F(MixfadeRenderTest, OnlyProgressOrOnlyAbortIsOffered) {
    fixture.callbacks().Set("TestAbort", nullptr);
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(fixture.log().progress.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(fixture.log().abortCalls, 0);

    // Puts both callbacks back, so that afterwards only ProgressIndicate is missing.
    fixture.AnswerRenderCallbacks();
    fixture.callbacks().Set("ProgressIndicate", nullptr);
    fixture.log() = CallLog{};
    // Must follow the reset above, which would clear the abort request along with the counts.
    fixture.log().abortAtCall = 1;
    record = RecordFor(images);
    record.call.position = 10;
    record.call.duration = 10;
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_TRUE(fixture.log().progress.empty());
    // The single query shows that the abort stops the render even when no progress is reported.
    EXPECT_EQ(fixture.log().abortCalls, 1);
}

}  // namespace

// The luminance fade rendered through ENTRYPOINT, as the host drives it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "luma_fade_reference.h"
#include "render_test.h"
#include "movable_block.h"

namespace {

// Renders 6 by 5 pixel frames through the plug-in and compares the result pixel by pixel with
// ReferenceLumaFade. The plug-in blends into the In image itself, so the expected values come from
// the copy kept in Images and from the Out image. A test builds a record with a time and mostly a
// settings block, calls TR_RENDER and then checks pixels and flags. Byte 0 of the block picks the
// image whose brightness counts, byte 1 the direction, and the time becomes an offset from -255 to
// 255.
constexpr std::int32_t kRows = 6;
constexpr std::int32_t kColumns = 5;

class GlowfadeRenderTest : public RenderTest {
protected:
    GlowfadeRenderTest() : RenderTest("glowfade.tra") {}

    // A record over the images at position / duration with a stored block of
    // these bytes, which lives until the test ends.
    TransitionRecord StoredRecord(Images& images, const std::vector<std::uint8_t>& bytes, std::int32_t position,
                                  std::int32_t duration, std::int32_t rows = kRows) {
        TransitionRecord record = RecordFor(images, rows, kColumns);
        record.call.settings = Block(bytes);
        record.call.position = position;
        record.call.duration = duration;
        return record;
    }

    // Every pixel must be the plain rule's at this offset and these settings.
    static void ExpectFrame(Images& images, std::int32_t offset, std::int32_t direction, std::int32_t source) {
        for (std::int32_t i = 0; i < kRows * kColumns; ++i) {
            // Reads originalIn because in() already holds the blended result.
            const Pixel32 expected = ReferenceLumaFade(images.originalIn(i), images.out[i], offset, direction, source);
            ASSERT_EQ(images.in()[i], expected) << "first difference at row " << i / kColumns << " column "
                                                << i % kColumns << ": got " << std::hex << images.in()[i]
                                                << ", expected " << expected;
        }
        EXPECT_TRUE(images.GuardsIntact());
    }
};

TEST_F(GlowfadeRenderTest, ARenderBeforeAnySetupCreatesTheDefaults) {
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images, kRows, kColumns);
    record.call.position = 3;
    record.call.duration = 10;
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    HGLOBAL settings = static_cast<HGLOBAL>(record.call.settings);
    ASSERT_NE(settings, nullptr);
    Keep(settings);
    EXPECT_EQ(MovableBytes(settings), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(LockCount(settings), 0u);
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
    // The Out image's brightness, bright pixels first, at the offset of 3 / 10.
    ExpectFrame(images, -101, 1, 0);
}

struct StoredCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::int32_t position, duration;
    // The offset runs from -255 at the start through 0 at half time to 255 at the end. Between
    // these the expected values lie one nearer to zero than the exact line: 1 of 10 gives -203
    // where the line has -204, and 7 of 10 gives 101 where it has 102. A change to the arithmetic
    // has to keep these values.
    std::int32_t offset, direction, source;  // as the renderer must read them
};

class GlowfadeStoredTest : public GlowfadeRenderTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(GlowfadeStoredTest, RendersWithTheStoredChoicesAndLeavesTheBlock) {
    const StoredCase& c = GetParam();
    SCOPED_TRACE(c.what);
    Images images(kRows, kColumns);
    TransitionRecord record = StoredRecord(images, c.bytes, c.position, c.duration);
    HGLOBAL settings = static_cast<HGLOBAL>(record.call.settings);
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.settings, settings);
    // Bytes such as 0x80 must come back as they were: a render reads the block but does not turn
    // set bytes into 1.
    EXPECT_EQ(MovableBytes(settings), c.bytes);
    EXPECT_EQ(LockCount(settings), 0u);
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
    ExpectFrame(images, c.offset, c.direction, c.source);
}

// A nonzero byte 0 means source 1, the In image; a nonzero byte 1 means direction 1, bright pixels
// first. The block {1} has no second byte, so the direction falls back to its default 1 while the
// source is still read as 1. An empty block gives both defaults, source 0 and direction 1. Tests
// are named by index because the descriptions hold spaces and commas, which GoogleTest does not
// take in names.
INSTANTIATE_TEST_SUITE_P(
    Blocks, GlowfadeStoredTest,
    ::testing::Values(
        StoredCase{"defaults", {0, 1, 0, 0}, 5, 10, 0, 1, 0},
        StoredCase{"In image, dark first", {1, 0, 0, 0}, 7, 10, 101, 0, 1},
        StoredCase{"Out image, dark first", {0, 0, 0, 0}, 1, 10, -203, 0, 0},
        StoredCase{"In image, bright first, at the end", {1, 1, 0, 0}, 10, 10, 255, 1, 1},
        StoredCase{"at the start", {1, 1, 0, 0}, 0, 10, -255, 1, 1},
        StoredCase{"bytes of 0x80 and above count as set", {0x80, 0xFF, 0, 0}, 5, 10, 0, 1, 1},
        StoredCase{"reserved bytes play no part", {0, 0, 0xFF, 0xFF}, 5, 10, 0, 0, 0},
        // Stored blocks of another size: only the bytes the block holds are
        // read, and what it lacks reads as the default.
        StoredCase{"a longer block", {1, 0, 0, 0, 7, 7, 7, 7}, 5, 10, 0, 0, 1},
        StoredCase{"one byte", {1}, 5, 10, 0, 1, 1},
        StoredCase{"no bytes: cannot be locked", {}, 5, 10, 0, 1, 0},
        // Times outside the transition hold the nearer end; no duration is the start.
        StoredCase{"before the start", {0, 1, 0, 0}, -4, 10, -255, 1, 0},
        StoredCase{"past the end", {0, 1, 0, 0}, 40, 10, 255, 1, 0},
        StoredCase{"no duration", {0, 1, 0, 0}, 5, 0, -255, 1, 0}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(GlowfadeRenderTest, TheWholeFrameAtOneTimeWhateverTheInterlaceAndSourceCount) {
    // An interlaced frame is still drawn whole at a single time: 5 of 10 gives offset 0 in each
    // row.
    for (const std::uint32_t flags : {TRF_INTERLACED, TRF_INTERLACED | TRF_FIELD_ORDER, TRF_RENDERED | 0x40000000u}) {
        Images images(kRows, kColumns);
        TransitionRecord record = StoredRecord(images, {0, 1, 0, 0}, 5, 10);
        // Zero sources does not stop this renderer; the frame must still come out fully blended.
        record.call.sourceCount = 0;
        record.call.flags = flags;
        ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
        // TRF_RENDERED is added to the flags; the bits already there, such as 0x40000000, stay.
        EXPECT_EQ(record.call.flags, flags | TRF_RENDERED);
        ExpectFrame(images, 0, 1, 0);
    }
}

TEST_F(GlowfadeRenderTest, ReportsRowsFromZeroAndStopsBeforeTheAbortedRow) {
    struct Case {
        // Number of the abort test that says stop, counted from 1; 0 lets the render finish.
        int abortOnTest;
        std::int32_t rowsBlended;
    };
    for (const Case c : {Case{0, kRows}, Case{1, 0}, Case{3, 2}}) {
        fixture.log() = CallLog{};
        fixture.log().abortAtCall = c.abortOnTest;
        Images images(kRows, kColumns);
        TransitionRecord record = StoredRecord(images, {0, 1, 0, 0}, 10, 10);
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
        EXPECT_EQ(record.call.flags, TRF_RENDERED) << "also after an abort";
        std::vector<std::pair<std::int32_t, std::int32_t>> expected;
        // A row is reported before its abort test: with the stop on test 3, rows 0, 1 and 2 are
        // reported, but just rows 0 and 1, the first 10 pixels, are blended.
        const std::int32_t reported = c.abortOnTest ? c.abortOnTest : kRows;
        for (std::int32_t row = 0; row < reported; ++row) expected.emplace_back(row, kRows);
        EXPECT_EQ(fixture.log().progress, expected);
        for (std::int32_t i = 0; i < kRows * kColumns; ++i) {
            const Pixel32 blended = ReferenceLumaFade(images.originalIn(i), images.out[i], 255, 1, 0);
            ASSERT_EQ(images.in()[i], i < c.rowsBlended * kColumns ? blended : images.originalIn(i))
                << "abort on test " << c.abortOnTest << ", pixel " << i;
        }
        // Holds for the aborted rounds too, so the early exit has to unlock the block.
        EXPECT_EQ(LockCount(static_cast<HGLOBAL>(record.call.settings)), 0u);
    }
}

TEST_F(GlowfadeRenderTest, RowsOfZeroCallNoCallbackButCountAsRendered) {
    Images images(0, kColumns);
    TransitionRecord record = StoredRecord(images, {0, 1, 0, 0}, 10, 10, 0);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(images.inBuffer, images.original);
    EXPECT_TRUE(fixture.log().progress.empty());
    EXPECT_EQ(fixture.log().abortCalls, 0);
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
}

}  // namespace

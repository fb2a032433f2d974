// The threshold dissolve through ENTRYPOINT, as the host drives it: setup
// through the key-frame editor, and renders of 32-bit and "YU10" frames.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dissolve_reference.h"
#include "guarded_images.h"
#include "keyframe_block.h"
#include "message_box_watch.h"
#include "movable_block.h"
#include "recording_editor.h"
#include "render_test.h"

namespace {

// Nine columns are odd, so halving them for "YU10" leaves one over and gives 4 words. Six rows
// give each field three.
constexpr std::int32_t kRows = 6;
constexpr std::int32_t kColumns = 9;

// Key positions run from 0 to 1000 over the transition whatever its duration, so frame 5 of 10
// falls at 500, where this ramp gives 127.5, expected as 128.
const WrittenParameter kRamp{IntegerKey(0, 0), IntegerKey(1000, 255)};

// Both end keys hold the same value, so position, duration and field flags have no influence on
// the threshold.
WrittenParameter Constant(std::int32_t threshold) { return {IntegerKey(0, threshold), IntegerKey(1000, threshold)}; }

// A frame format header as the host hands it: a BITMAPINFOHEADER.
BITMAPINFOHEADER FormatWithCompression(DWORD compression) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biCompression = compression;
    return header;
}
const BITMAPINFOHEADER kYU10Format = FormatWithCompression(0x30315559);

class ScatterTest : public RenderTest {
protected:
    ScatterTest() : RenderTest("scatter.tra") {}

    using RenderTest::Block;
    // The using-declaration above is needed because this overload would otherwise hide the base's.
    // The inner call passes finished bytes and so picks the base overload instead of calling
    // itself.
    HGLOBAL Block(const std::vector<WrittenParameter>& parameters) { return Block(WriteKeyframeBlock(parameters)); }

    // Hides the base's RecordFor, hence the qualified call inside. With a duration of 10, one
    // frame is 100 key units.
    TransitionRecord RecordFor(Images& images, HGLOBAL settings, std::int32_t rows = kRows,
                               std::int32_t columns = kColumns) {
        TransitionRecord record = RenderTest::RecordFor(images, rows, columns);
        record.call.duration = 10;
        record.call.settings = settings;
        return record;
    }

    // Every word against the stated test at its row's threshold; the first
    // word that differs is named with both values.
    static void ExpectDissolved(const Images& images, std::int32_t rows, std::int32_t words, std::int32_t even,
                                std::int32_t odd, bool yu10) {
        for (std::int32_t y = 0; y < rows; ++y) {
            const std::int32_t threshold = y % 2 ? odd : even;
            for (std::int32_t x = 0; x < words; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * words + x;
                // The render writes its result over In, so the expected word must come from the
                // saved original, not from the buffer under test.
                const Pixel32 in = images.originalIn(i), out = images.out[i];
                const Pixel32 expected =
                    yu10 ? ReferenceDissolveYU10(in, out, threshold) : ReferenceDissolve32(in, out, threshold);
                ASSERT_EQ(images.inBuffer[Images::kGuard + i], expected)
                    << "row " << y << " word " << x << " at threshold " << threshold << ": in " << std::hex << in
                    << " out " << out;
            }
        }
        EXPECT_TRUE(images.GuardsIntact());
    }

};

// --- Setup -----------------------------------------------------------------


TEST_F(ScatterTest, SetupHandsTheEditorItsParameterTable) {
    editorCall = EditorCall{};
    fixture.callbacks().Set("SetParamsDialog", CallbackAddress(&RecordingSetParamsDialog));
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    record.call.settings = nullptr;
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);

    ASSERT_EQ(editorCall.calls, 1);
    EXPECT_EQ(editorCall.paramCount, 1);
    // The table has six slots though one parameter is used; the five spare ones must hold zeros
    // and empty names.
    const std::vector<std::int32_t> zeros(6, 0);
    EXPECT_EQ(editorCall.minimums, zeros);
    EXPECT_EQ(editorCall.maximums, (std::vector<std::int32_t>{255, 0, 0, 0, 0, 0}));
    EXPECT_EQ(editorCall.startValues, zeros);
    EXPECT_EQ(editorCall.endValues, (std::vector<std::int32_t>{255, 0, 0, 0, 0, 0}));
    EXPECT_EQ(editorCall.flagWords, zeros);
    EXPECT_EQ(editorCall.names, (std::vector<std::string>{"Threshold", "", "", "", "", ""}));
    EXPECT_FALSE(editorCall.creditLine.empty());
    EXPECT_EQ(editorCall.editorTitle, "Scatter transition");
    // The editor gets the address of the record's settings field, not its value, so it can store a
    // new block there.
    EXPECT_EQ(editorCall.settingsSlot, &record.call.settings);
    EXPECT_EQ(record.call.settings, nullptr);
}

TEST_F(ScatterTest, SetupWithoutTheEditorChangesNothing) {
    fixture.callbacks().ClearAll();
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    const TransitionRecord before = record;
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);

    // Nor without a callback library at all.
    const std::string missingDir = fixture.hostDir() + "no such folder\\";
    record.call.hostDir = missingDir.c_str();
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    EXPECT_EQ(record.call.settings, nullptr);
}

TEST_F(ScatterTest, TheEditorsBlockDrivesTheRender) {
    // Our editor keys "Threshold" from 0 at the start to 255 at the end.
    TransitionRecord setup = MakeCallRecord(fixture.hostDir().c_str());
    ASSERT_EQ(fixture.Call(TR_SETUP, setup), 0);
    ASSERT_NE(setup.call.settings, nullptr);
    const HGLOBAL ramp = Keep(static_cast<HGLOBAL>(setup.call.settings));
    EXPECT_EQ(MovableBytes(ramp), WriteKeyframeBlock({kRamp}));

    struct Frame { std::int32_t position, threshold; };
    // Positions 0, 5 and 10 of 10 fall at keys 0, 500 and 1000, giving 0, 127.5 rounded to 128,
    // and 255. Each needs fresh images because a render overwrites In.
    for (const Frame f : {Frame{0, 0}, Frame{5, 128}, Frame{10, 255}}) {
        Images images(kRows, kColumns);
        TransitionRecord record = RecordFor(images, ramp);
        record.call.position = f.position;
        ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
        ExpectDissolved(images, kRows, kColumns, f.threshold, f.threshold, false);
    }

    // A key list handed to the editor shapes the next block: up to 255 at the
    // middle and back to 0. The block it replaces is the editor's to free.
    fixture.callbacks().SetEditorKeys("Threshold", {{0, 0}, {500, 255}, {1000, 0}});
    ASSERT_EQ(fixture.Call(TR_SETUP, setup), 0);
    // The editor has freed the first block by now, so the test must give up its claim on that
    // handle.
    Forget(ramp);
    const HGLOBAL rise = Keep(static_cast<HGLOBAL>(setup.call.settings));
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images, rise);
    // The middle tells the blocks apart: the new peak gives 255 at key 500, the old ramp only 128.
    record.call.position = 5;
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    ExpectDissolved(images, kRows, kColumns, 255, 255, false);
}

// --- Thresholds ------------------------------------------------------------

struct ThresholdCase {
    const char* what;
    // Held as raw bytes rather than keys, so a case can carry a block that is too short or whose
    // counts don't match its contents.
    std::vector<std::uint8_t> block;
    std::int32_t position, duration;
    std::uint32_t flags;
    // Expected thresholds for rows 0, 2, 4 and for rows 1, 3, 5. They differ only in cases with
    // TRF_INTERLACED set.
    std::int32_t even, odd;
};

// Googletest finds this overload by argument-dependent lookup and prints the case's name instead
// of dumping its bytes.
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.what; }

class ScatterThresholdTest : public ScatterTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ScatterThresholdTest, EachFieldAtItsOwnThreshold) {
    const ThresholdCase& c = GetParam();
    SCOPED_TRACE(c.what);
    Images images(kRows, kColumns);
    // Black and transparent pixels on either side, and at threshold 128 a pair of equal products.
    images.out[1] = PackPixel(0, 0, 0, 255);
    images.out[2] = PackPixel(255, 255, 255, 0);
    images.SetIn(3, PackPixel(0, 0, 0, 255));
    images.SetIn(4, PackPixel(255, 255, 255, 0));
    images.SetIn(5, 0);
    images.out[5] = 0;
    // At threshold 128 In weighs 127 * 128 and Out 128 * 127, both 16256, and a tie keeps In.
    // These special pixels all lie in row 0, so the even threshold applies.
    images.SetIn(6, PackPixel(127, 0, 0, 1));
    images.out[6] = PackPixel(128, 0, 0, 1);
    HGLOBAL settings = Block(c.block);
    TransitionRecord record = RecordFor(images, settings);
    record.call.position = c.position;
    record.call.duration = c.duration;
    record.call.flags = c.flags;
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    // The render must add its own bit and keep the others; the case passing 0x40000000 would
    // expose a plain assignment.
    EXPECT_EQ(record.call.flags, c.flags | TRF_RENDERED);
    ExpectDissolved(images, kRows, kColumns, c.even, c.odd, false);
    EXPECT_EQ(fixture.log().progress.size(), static_cast<std::size_t>(kRows));
    // The block is read, never written, and left unlocked.
    EXPECT_EQ(MovableBytes(settings), c.block);
    EXPECT_EQ(LockCount(settings), 0u);
}

std::vector<std::uint8_t> Keys(const std::vector<WrittenParameter>& parameters) {
    return WriteKeyframeBlock(parameters);
}

// Takes the block by value, so the caller's bytes stay unchanged. The offset is not checked: four
// bytes must remain from there on. In the cases below, offset 4 holds the parameter count and
// offset 8 the first parameter's key count.
std::vector<std::uint8_t> WithWord(std::vector<std::uint8_t> block, std::size_t offset, std::int32_t value) {
    std::memcpy(block.data() + offset, &value, sizeof value);
    return block;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ScatterThresholdTest,
    ::testing::Values(
        ThresholdCase{"threshold 0", Keys({Constant(0)}), 3, 10, 0, 0, 0},
        ThresholdCase{"threshold 255", Keys({Constant(255)}), 3, 10, 0, 255, 255},
        ThresholdCase{"127.5 gives 128", Keys({kRamp}), 5, 10, 0, 128, 128},
        ThresholdCase{"odd rows later", Keys({kRamp}), 0, 10, TRF_INTERLACED, 0, 13},
        ThresholdCase{"even rows later", Keys({kRamp}), 0, 10, TRF_INTERLACED | TRF_FIELD_ORDER, 13, 0},
        ThresholdCase{"field order alone does nothing", Keys({kRamp}), 0, 10, TRF_FIELD_ORDER, 0, 0},
        ThresholdCase{"200.5 gives 201", Keys({{IntegerKey(0, 200), IntegerKey(1000, 201)}}), 5, 10, 0, 201, 201},
        ThresholdCase{"rendered bit kept", Keys({kRamp}), 10, 10, TRF_RENDERED | 0x40000000u, 255, 255},
        ThresholdCase{"no duration is the start", Keys({kRamp}), 7, 0, TRF_INTERLACED, 0, 0},
        // Blocks the evaluation cannot read: threshold 0.
        ThresholdCase{"no parameter", Keys({}), 5, 10, 0, 0, 0},
        ThresholdCase{"parameter without keys", Keys({{}}), 5, 10, 0, 0, 0},
        ThresholdCase{"key count past the block", WithWord(Keys({kRamp}), 8, 3), 5, 10, 0, 0, 0},
        ThresholdCase{"huge key count", WithWord(Keys({kRamp}), 8, 0x7FFFFFFF), 5, 10, 0, 0, 0},
        ThresholdCase{"count larger than the block holds", WithWord(Keys({}), 4, 40), 5, 10, 0, 0, 0},
        ThresholdCase{"shorter than the header", {1, 2, 3, 4}, 5, 10, 0, 0, 0},
        // Readable but broken keys get the nearest key's value.
        ThresholdCase{"one key", Keys({{IntegerKey(0, 77)}}), 5, 10, 0, 77, 77},
        ThresholdCase{"no key at the end", Keys({{IntegerKey(0, 0), IntegerKey(400, 90)}}), 9, 10, 0, 90, 90},
        // Thresholds beyond the editor's bounds act as the nearer end.
        ThresholdCase{"above 255", Keys({Constant(100000)}), 5, 10, 0, 255, 255},
        ThresholdCase{"below 0", Keys({Constant(-7)}), 5, 10, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return "case" + std::to_string(info.index); });

// A block that cannot be locked still counts as settings: the frame is rendered and marked,
// whereas a null handle leaves it untouched.
TEST_F(ScatterTest, ABlockThatCannotBeLockedRendersAtThresholdZero) {
    // A movable block of no bytes has no memory to lock.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    Keep(empty);
    ASSERT_EQ(GlobalLock(empty), nullptr);
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images, empty);
    record.call.position = 5;
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_TRUE(record.call.flags & TRF_RENDERED);
    ExpectDissolved(images, kRows, kColumns, 0, 0, false);
}

// The expected winners fit a comparison of In's weight times the threshold with Out's weight times
// 255 minus the threshold, Out winning only when strictly greater. So a weightless Out never wins,
// and at 255 none does, its factor being 0.
TEST_F(ScatterTest, ExtremeThresholdsAgainstBlackAndTransparentPixels) {
    // One row of In/Out pairs, and whether Out wins at thresholds 0, 128, 254 and 255.
    struct Pair { Pixel32 in, out; bool outWins[4]; };
    const Pixel32 bright = PackPixel(200, 220, 240, 255), dim = PackPixel(1, 0, 0, 1);
    // dim has the smallest weight above zero: against a weightless In it wins up to 254, where its
    // factor is still 1, and loses at 255. In the last pair 129 * 127 = 16383 narrowly beats 127 *
    // 128 = 16256 at threshold 128.
    const std::vector<Pair> pairs = {
        {bright, dim, {true, false, false, false}},
        {bright, PackPixel(0, 0, 0, 255), {false, false, false, false}},        // black Out
        {bright, PackPixel(255, 255, 255, 0), {false, false, false, false}},    // transparent Out
        {PackPixel(0, 0, 0, 255), dim, {true, true, true, false}},              // black In
        {PackPixel(255, 255, 255, 0), dim, {true, true, true, false}},          // transparent In
        {PackPixel(0, 0, 0, 9), PackPixel(9, 9, 9, 0), {false, false, false, false}},  // both weightless
        {PackPixel(127, 0, 0, 1), PackPixel(128, 0, 0, 1), {true, false, false, false}},  // equal at 128
        {PackPixel(127, 0, 0, 1), PackPixel(129, 0, 0, 1), {true, true, false, false}},
    };
    const std::int32_t thresholds[4] = {0, 128, 254, 255};
    const std::int32_t columns = static_cast<std::int32_t>(pairs.size());
    for (int t = 0; t < 4; ++t) {
        Images images(1, columns);
        for (std::int32_t x = 0; x < columns; ++x) {
            images.SetIn(x, pairs[x].in);
            images.out[x] = pairs[x].out;
        }
        TransitionRecord record = RecordFor(images, Block({Constant(thresholds[t])}), 1, columns);
        ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
        for (std::int32_t x = 0; x < columns; ++x)
            EXPECT_EQ(images.in()[x], pairs[x].outWins[t] ? pairs[x].out : pairs[x].in)
                << "pair " << x << " at threshold " << thresholds[t];
        EXPECT_TRUE(images.GuardsIntact());
    }
}

// --- "YU10" frames ------------------------------------------------------------

TEST_F(ScatterTest, YU10FramesWeighWholeWordsOfColumnsHalved) {
    // 7 columns are 3 words a row; a render that took 7 or 4 would reach into the guard.
    const std::int32_t rows = 5, columns = 7, words = 3;
    // Runs without fields, then with each field order. At position 0 the later field stands at
    // threshold 13 and the other at 0; TRF_FIELD_ORDER swaps which rows are later.
    for (const std::uint32_t flags : {0u, TRF_INTERLACED, TRF_INTERLACED | TRF_FIELD_ORDER}) {
        Images images(rows, words);
        TransitionRecord record = RecordFor(images, Block({kRamp}), rows, columns);
        record.call.flags = flags;
        record.call.frameFormat = &kYU10Format;
        ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
        EXPECT_TRUE(record.call.flags & TRF_RENDERED);
        // Compared for equality rather than bit by bit, since both interlaced cases contain
        // TRF_INTERLACED.
        const bool oddLater = flags == TRF_INTERLACED, evenLater = flags == (TRF_INTERLACED | TRF_FIELD_ORDER);
        ExpectDissolved(images, rows, words, evenLater ? 13 : 0, oddLater ? 13 : 0, true);
        EXPECT_EQ(fixture.log().progress.back(), std::make_pair(rows, rows));
    }
}

TEST_F(ScatterTest, OtherFormatsAreThirtyTwoBitFrames) {
    // The second code differs from the "YU10" one only in its lowest byte, so a partial comparison
    // would be caught.
    const BITMAPINFOHEADER plain = FormatWithCompression(BI_RGB), other = FormatWithCompression(0x30315558);
    // The cast gives the braced list one element type; with a bare nullptr the compiler could not
    // deduce it.
    for (const BITMAPINFOHEADER* format : {&plain, &other, static_cast<const BITMAPINFOHEADER*>(nullptr)}) {
        Images images(kRows, kColumns);
        TransitionRecord record = RecordFor(images, Block({Constant(90)}));
        record.call.frameFormat = format;
        ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
        ExpectDissolved(images, kRows, kColumns, 90, 90, false);
    }
}

// --- Row loop and refusals -------------------------------------------------

TEST_F(ScatterTest, AbortOnTheThirdCallFinishesThatRowAndStops) {
    for (const BITMAPINFOHEADER* format : {static_cast<const BITMAPINFOHEADER*>(nullptr), &kYU10Format}) {
        // The log gathers over calls, so it is cleared for each format before the abort point is
        // set.
        fixture.log() = CallLog{};
        fixture.log().abortAtCall = 3;
        const std::int32_t words = format ? kColumns / 2 : kColumns;
        Images images(kRows, words);
        // At threshold 0 every Out word outweighs the weightless In words.
        for (Pixel32& out : images.out) out = 0xFF0101FFu;
        for (std::int32_t i = 0; i < kRows * words; ++i) images.SetIn(i, 0);
        TransitionRecord record = RecordFor(images, Block({Constant(0)}));
        record.call.frameFormat = format;
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
        EXPECT_TRUE(record.call.flags & TRF_RENDERED);
        // Rows are counted from 1 and reported once finished, so an abort at the third call leaves
        // three complete rows.
        const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{1, kRows}, {2, kRows}, {3, kRows}};
        EXPECT_EQ(fixture.log().progress, expected);
        EXPECT_EQ(fixture.log().abortCalls, 3);
        // The first 27 words, or 12 for "YU10", now hold Out; the rest must still be the zeros set
        // above.
        for (std::int32_t i = 0; i < kRows * words; ++i)
            ASSERT_EQ(images.in()[i], i < 3 * words ? images.out[i] : 0u) << "word " << i;
        EXPECT_TRUE(images.GuardsIntact());
    }
}

// Without a settings handle the render still returns 0, but sets no rendered bit, reports no
// progress and leaves the frame alone.
TEST_F(ScatterTest, WithoutSettingsNothingIsRendered) {
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images, nullptr);
    record.call.position = 5;
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, 0u);
    EXPECT_EQ(images.inBuffer, images.original);
    EXPECT_TRUE(fixture.log().progress.empty());
}

// No rows means no progress calls, and no columns means one call per row with nothing written;
// both still count as rendered. The impossibly large sizes are refused, with neither progress nor
// the rendered bit.
TEST_F(ScatterTest, AnySizeTouchesNothingOutsideTheImages) {
    struct Size {
        std::int32_t rows, columns;
        const BITMAPINFOHEADER* format;
        std::size_t progressCalls;
        bool rendered;
    };
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not yield one.
    const std::int32_t most = 0x7FFFFFFF, least = -most - 1;
    // For "YU10" one column is 1 / 2 = 0 words, and -1 / 2 is 0 too, where a shift would give -1.
    // The last size halves to 0x40000 * 0x20000 = 2^35 words, whose low 32 bits are zero, so a
    // wrapped product would pass for an empty frame.
    for (const Size s : {Size{0, kColumns, nullptr, 0, true}, Size{-4, kColumns, nullptr, 0, true},
                         Size{least, 3, nullptr, 0, true}, Size{kRows, 0, nullptr, kRows, true},
                         Size{kRows, -9, nullptr, kRows, true}, Size{kRows, least, nullptr, kRows, true},
                         Size{3, 1, &kYU10Format, 3, true}, Size{3, -1, &kYU10Format, 3, true},
                         // Frames larger than the address space come from a damaged record.
                         Size{most, most, nullptr, 0, false}, Size{0x40000, 0x40000, &kYU10Format, 0, false}}) {
        fixture.log() = CallLog{};
        // There are no pixels here, only guards, so a write anywhere in the buffer shows in the
        // comparison.
        Images images(0, 0);
        TransitionRecord record = RecordFor(images, Block({Constant(0)}), s.rows, s.columns);
        record.call.frameFormat = s.format;
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
        EXPECT_EQ(images.inBuffer, images.original) << s.rows << " x " << s.columns;
        EXPECT_EQ(fixture.log().progress.size(), s.progressCalls) << s.rows << " x " << s.columns;
        EXPECT_EQ(record.call.flags, s.rendered ? TRF_RENDERED : 0u) << s.rows << " x " << s.columns;
    }
}

TEST_F(ScatterTest, RendersWithoutCallbacks) {
    fixture.callbacks().ClearAll();
    Images images(kRows, kColumns);
    TransitionRecord record = RecordFor(images, Block({Constant(40)}));
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_TRUE(record.call.flags & TRF_RENDERED);
    ExpectDissolved(images, kRows, kColumns, 40, 40, false);
    EXPECT_TRUE(fixture.log().progress.empty());
}

}  // namespace

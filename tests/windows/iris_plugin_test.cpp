// The iris through ENTRYPOINT, as the host drives it: setup hands the editor
// its table, render reads the key-frame block and draws both fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "import_patch.h"
#include "iris_cases.h"
#include "keyframe_block.h"
#include "recording_editor.h"
#include "render_test.h"
#include "test_frames.h"

namespace {

// Each value the even field's at time 0 and the odd field's from time 0.5 on,
// for a frame at position 0 of 1 with the odd rows half a frame later.
std::vector<std::uint8_t> FieldBlock(const IrisParams& even, const IrisParams& odd, int count = kIrisParamCount) {
    // Both arrays keep one fixed order: centre X, centre Y, radius, blend, eccentricity, angle.
    // The plug-in finds a parameter by its place in the block, so this order must match the table
    // checked in the setup test below.
    const float e[] = {even.centerX, even.centerY, even.radius, even.blend, even.eccentricity, even.angle};
    const float o[] = {odd.centerX, odd.centerY, odd.radius, odd.blend, odd.eccentricity, odd.angle};
    std::vector<WrittenParameter> parameters;
    // Keys sit at thousandths of the transition. The key at 500 equals the one at 1000, so the odd
    // field's value holds from the middle on, while a time between 0 and 500 would give a mix of
    // both fields. A count below six cuts the list short from the end.
    for (int k = 0; k < count; ++k) parameters.push_back({FloatKey(0, e[k]), FloatKey(500, o[k]), FloatKey(1000, o[k])});
    return WriteKeyframeBlock(parameters);
}
// With both bits the odd rows are drawn half a frame after the even ones; TRF_INTERLACED alone
// reverses that, as the Flags table below shows. The cross fade's time table expects the opposite
// order for the same bits, so don't carry cases over unchanged.
constexpr std::uint32_t kOddRowsLater = TRF_INTERLACED | TRF_FIELD_ORDER;

// Loads the iris and builds records whose two fields land exactly on the keys FieldBlock writes.
class IrisPluginTest : public RenderTest {
protected:
    IrisPluginTest() : RenderTest("iris.tra") {}

    // Position 0 of 1 puts the even rows at time 0 and the odd rows at (0 + 0.5) / 1 = 0.5, which
    // is key 500. Tests that need other times overwrite position, duration and flags afterwards.
    // The record points into both vectors, so they must outlive the call and must not be resized.
    TransitionRecord RecordFor(std::vector<Pixel32>& in, const std::vector<Pixel32>& out, std::int32_t rows,
                               std::int32_t columns, HGLOBAL settings) {
        TransitionRecord record = RenderTest::RecordFor(in.data(), out.data(), rows, columns);
        record.call.settings = settings;
        record.call.position = 0;
        record.call.duration = 1;
        record.call.flags = kOddRowsLater;
        return record;
    }
};

// ---- The worked examples, each field's values from the block.

class IrisPluginExampleTest : public IrisPluginTest, public ::testing::WithParamInterface<IrisExampleCase> {};

// The render draws over the In image, so the vector passed as input is also the result that is
// compared. The flags must come back with only TRF_RENDERED added, and the settings block must be
// unlocked again.
TEST_P(IrisPluginExampleTest, RendersTheKnownPixels) {
    const IrisExampleCase& c = GetParam();
    std::vector<Pixel32> in = FilledFrame(c, c.in);
    const std::vector<Pixel32> out = FilledFrame(c, c.out);
    const HGLOBAL block = Block(FieldBlock(c.even, c.odd));
    TransitionRecord record = RecordFor(in, out, c.rows, c.columns, block);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, kOddRowsLater | TRF_RENDERED);
    EXPECT_EQ(IrisExampleMismatch(c, in), "");
    EXPECT_EQ(LockCount(block), 0u);
}

// The suite gets its test names from the case itself, so the names have to be unique within the
// table.
INSTANTIATE_TEST_SUITE_P(Examples, IrisPluginExampleTest, ::testing::ValuesIn(IrisExampleCases()),
                         [](const ::testing::TestParamInfo<IrisExampleCase>& info) {
                             return IrisExampleTestName(info.param);
                         });

// ---- Field times: 2 x 200 frame, radiusPx 1 around a centre column 200 x t
// that moves with the time; row 0 shows the even field's centre, row 1 the
// odd field's centre and its two neighbours.

struct TimesCase {
    // Without TRF_INTERLACED the field order bit has no effect: both fields are then sampled in
    // the middle of the frame, at 0.35 here.
    std::uint32_t flags;
    std::int32_t evenColumn, oddColumn;
};

class IrisPluginTimesTest : public IrisPluginTest, public ::testing::WithParamInterface<TimesCase> {};

// The centre row is 1 of the 2 rows. Row 0 lies one row away from it, so a circle of radius 1
// reaches it in a single column, while row 1 shows three.
TEST_P(IrisPluginTimesTest, EachFieldAtItsTime) {
    const TimesCase& c = GetParam();
    std::vector<Pixel32> in(400, 0);
    const std::vector<Pixel32> out(400, 1);
    // Centre X runs from -50 to 50, in percent of the width from the middle. At key time 300 it is
    // -20, giving column 100 - 40 = 60; at 349 it is -15.1, giving 100 - 30.2 = 69.8, cut to 69.
    // The block stops after the radius, so blend, eccentricity and angle are zero.
    const HGLOBAL block = Block(WriteKeyframeBlock({{FloatKey(0, -50), FloatKey(1000, 50)},
                                                    {FloatKey(0, 0), FloatKey(1000, 0)},
                                                    {FloatKey(0, 0.5f), FloatKey(1000, 0.5f)}}));
    TransitionRecord record = RecordFor(in, out, 2, 200, block);
    // Position 3 of 10 gives 0.3 for the earlier field and 3.5 / 10 = 0.35 for the later one.
    record.call.position = 3;
    record.call.duration = 10;
    record.call.flags = c.flags;
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    std::vector<Pixel32> expected(400, 0);
    expected[c.evenColumn] = 1;
    // Index 200 is the first pixel of row 1, the odd field.
    for (int dx = -1; dx <= 1; ++dx) expected[200 + c.oddColumn + dx] = 1;
    EXPECT_EQ(in, expected);
}

// 0.3 quantises to 300 (column 60), 0.35 to 349 (column 69).
INSTANTIATE_TEST_SUITE_P(Flags, IrisPluginTimesTest,
                         ::testing::Values(TimesCase{TRF_INTERLACED | TRF_FIELD_ORDER, 60, 69},
                                           TimesCase{TRF_INTERLACED, 69, 60}, TimesCase{0, 69, 69},
                                           TimesCase{TRF_FIELD_ORDER, 69, 69}));

// ---- Settings.

int lockCalls = 0;
// Takes the place of GlobalLock in the plug-in's import table, so it must keep that function's
// signature and WINAPI convention.
LPVOID WINAPI FailingLock(HGLOBAL) {
    ++lockCalls;
    return nullptr;
}

// A render without readable settings still succeeds and marks the frame as rendered, but leaves
// its pixels as they were. The two halves reach that result through a null handle and through a
// lock that fails.
TEST_F(IrisPluginTest, NoSettingsOrOnesThatCannotBeLockedLeaveTheFrame) {
    std::vector<Pixel32> in = RandomFrame(100, 3);
    const std::vector<Pixel32> original = in;
    const std::vector<Pixel32> out = RandomFrame(100, 4);
    TransitionRecord record = RecordFor(in, out, 10, 10, nullptr);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, kOddRowsLater | TRF_RENDERED);
    EXPECT_EQ(in, original);

    lockCalls = 0;
    // The patch is made in the plug-in's module, so the test's own handling of blocks does not add
    // to lockCalls.
    ImportPatch patch(fixture.plugin().module(), "KERNEL32.dll", "GlobalLock", reinterpret_cast<void*>(&FailingLock));
    ASSERT_TRUE(patch.ok());
    // A radius of 100 would cover the whole 10 x 10 frame, so an unchanged frame shows that no
    // values were used.
    const IrisParams wide = IrisAt(0, 0, 100, 0, 0, 0);
    const HGLOBAL block = Block(FieldBlock(wide, wide));
    // A fresh record is needed because the first render has already set TRF_RENDERED in the old
    // one.
    record = RecordFor(in, out, 10, 10, block);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    // One call means the plug-in did ask for the lock and did not try again after the failure.
    EXPECT_EQ(lockCalls, 1);
    EXPECT_EQ(record.call.flags, kOddRowsLater | TRF_RENDERED);
    EXPECT_EQ(in, original);
}

TEST_F(IrisPluginTest, ABlockOfThreeParametersLeavesTheRestZero) {
    const IrisParams circle = IrisAt(0, 0, 10, 0, 0, 0);
    const HGLOBAL block = Block(FieldBlock(circle, circle, 3));
    std::vector<Pixel32> in(10000, 0);
    const std::vector<Pixel32> out(10000, 1);
    TransitionRecord record = RecordFor(in, out, 100, 100, block);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    // No blend and no angle: the span path, without reports; a circle of 14 pixels.
    EXPECT_TRUE(fixture.log().progress.empty());
    // The centre is row 50, column 50. Column 64 = 50 + 14 is the last one inside the circle and
    // 65 the first one outside.
    EXPECT_EQ(in[50 * 100 + 64], 1u);
    EXPECT_EQ(in[50 * 100 + 65], 0u);
    EXPECT_EQ(in[36 * 100 + 50], 1u);
    // This pixel is 13 rows and 10 columns from the centre: 169 + 100 = 269 is more than 14 x 14 =
    // 196, so it stays outside, though a square of the same size would hold it.
    EXPECT_EQ(in[37 * 100 + 40], 0u);
}

// ---- Damaged blocks and odd records: nothing outside the In image is written.

TEST_F(IrisPluginTest, DamagedValuesAndOddRecordsStayInsideTheImages) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The values cover NaN, infinities, floats near the largest finite one, a centre and radius
    // far outside the frame, and an ellipse squeezed almost flat. They reach the plug-in through
    // the block as a host's settings would.
    const IrisParams damaged[] = {
        IrisAt(nan, nan, nan, nan, nan, nan),
        IrisAt(inf, -inf, inf, inf, -inf, inf),
        IrisAt(3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f),
        IrisAt(0, 0, 3.4e38f, -3.4e38f, -3.4e38f, 45),
        IrisAt(1e7f, 0, 1e7f, 0, 0, 0),
        IrisAt(0, 0, 50, 0, 99.7f, 30),
    };
    struct Shape { std::int32_t rows, columns, position, duration; };
    // Besides a plain frame, the shapes have a zero and a negative duration, a single row, a
    // single column, and sizes of zero or less, for which the In image has no pixels at all.
    const Shape shapes[] = {{12, 9, 3, 10}, {12, 9, 3, 0}, {12, 9, 3, -7}, {1, 9, 0, 1}, {12, 1, 0, 1},
                            {0, 9, 0, 1}, {12, 0, 0, 1}, {-12, 9, 0, 1}};
    constexpr std::size_t kGuard = 64;
    for (const IrisParams& p : damaged) {
        // The damaged set is the key at 0 and an ordinary iris the key at 500. Position 3 of 10
        // falls between them, so the bad values also pass through the interpolation.
        const HGLOBAL block = Block(FieldBlock(p, IrisAt(0, 0, 30, 5, 10, 10)));
        for (const Shape& shape : shapes) {
            // The sizes are checked before the cast, since a negative row count would turn into a
            // huge size_t.
            const std::size_t pixels =
                shape.rows > 0 && shape.columns > 0 ? static_cast<std::size_t>(shape.rows) * shape.columns : 0;
            // Guard pixels lie before and after the image: 12 x 9 gives 108 + 2 x 64 = 236 pixels.
            // With no image pixels the buffer is guards alone, and nothing in it may change.
            std::vector<Pixel32> buffer = RandomFrame(pixels + 2 * kGuard, 9);
            const std::vector<Pixel32> original = buffer;
            const std::vector<Pixel32> out = RandomFrame(pixels + 1, 10);  // never empty: a real pointer
            TransitionRecord record = RecordFor(buffer, out, shape.rows, shape.columns, block);
            // RecordFor pointed the record at the start of the buffer, so the image is moved here
            // past the front guard.
            record.call.inImage = buffer.data() + kGuard;
            record.call.position = shape.position;
            record.call.duration = shape.duration;
            // This bit alone makes the odd rows the earlier ones, so at position 0 of 1 they read
            // the damaged key itself.
            record.call.flags = TRF_INTERLACED;
            EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
            EXPECT_EQ(record.call.flags, TRF_INTERLACED | TRF_RENDERED);
            // Only the guards are compared. What damaged values draw inside the image is left
            // open.
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kGuard, original.begin()) &&
                        std::equal(buffer.end() - kGuard, buffer.end(), original.end() - kGuard))
                << p.centerX << " " << shape.rows << " x " << shape.columns;
            EXPECT_EQ(LockCount(block), 0u);
        }
    }
}

// ---- Progress, abort and the callback library.

// 10 x 10, radiusPx 2 around (5, 5), turned: even rows 4 and 6, odd rows 3, 5, 7.
const IrisParams kTurned = IrisAt(0, 0, 20, 0, 0, 1);

// The progress callback receives just two numbers, so the block to watch and the counts seen have
// to be globals.
HGLOBAL progressBlock = nullptr;
std::vector<UINT> lockCountsSeen;
// Samples the lock count in the middle of a render, which a check after the call could not see.
std::int32_t __stdcall WatchLockDuringRender(std::int32_t, std::int32_t) {
    lockCountsSeen.push_back(LockCount(progressBlock));
    return 0;
}

// The circle covers rows 3 to 7, so five reports and five abort queries are expected. The angle of
// 1 sends this iris down the pixel path; the span path, used without blend and angle, reports
// nothing.
TEST_F(IrisPluginTest, ReportsEveryRowOfThePixelPathWithTheSettingsUnlocked) {
    const HGLOBAL block = Block(FieldBlock(kTurned, kTurned));
    std::vector<Pixel32> in = RandomFrame(100, 5);
    const std::vector<Pixel32> out = RandomFrame(100, 6);
    TransitionRecord record = RecordFor(in, out, 10, 10, block);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{-3, 6}, {-1, 6}, {-1, 6}, {3, 6}, {7, 6}};
    EXPECT_EQ(fixture.log().progress, expected);
    EXPECT_EQ(fixture.log().abortCalls, 5);

    // The lock count shows: one lock of ours reads as 1.
    GlobalLock(block);
    // Without this check, a LockCount that read 0 in every case would let the comparison below
    // pass for the wrong reason.
    ASSERT_EQ(LockCount(block), 1u);
    GlobalUnlock(block);
    progressBlock = block;
    lockCountsSeen.clear();
    // Replaces the recording callback for the second render, so these reports go to lockCountsSeen
    // and not to the log.
    fixture.callbacks().Set("ProgressIndicate", CallbackAddress(&WatchLockDuringRender));
    fixture.Call(TR_RENDER, record);
    EXPECT_EQ(lockCountsSeen, std::vector<UINT>(5, 0u));
}

// The iris reports and asks about an abort before it draws a row, so stopping at the first query
// leaves every pixel as it was after one report. The cross fade asks after the row, which is why
// its abort test expects drawn rows.
TEST_F(IrisPluginTest, AbortBeforeTheFirstRowStillMarksTheFrameRendered) {
    const HGLOBAL block = Block(FieldBlock(kTurned, kTurned));
    std::vector<Pixel32> in = RandomFrame(100, 5);
    const std::vector<Pixel32> original = in;
    const std::vector<Pixel32> out = RandomFrame(100, 6);
    TransitionRecord record = RecordFor(in, out, 10, 10, block);
    // The bit goes in already set, so the comparison below shows that an aborted render does not
    // clear it.
    record.call.flags |= TRF_RENDERED;
    fixture.log().abortAtCall = 1;
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, kOddRowsLater | TRF_RENDERED);
    EXPECT_EQ(in, original);
    EXPECT_EQ(fixture.log().progress.size(), 1u);
}

// Counts the plug-in's loads and releases of libraries.
int loads = 0, frees = 0;
// The counting functions forward to these pointers, which must be filled before the patches go in,
// or the plug-in's next load or release would call through null.
decltype(&LoadLibraryA) realLoadLibrary;
decltype(&FreeLibrary) realFreeLibrary;
HMODULE WINAPI CountLoad(LPCSTR path) { ++loads; return realLoadLibrary(path); }
BOOL WINAPI CountFree(HMODULE module) { ++frees; return realFreeLibrary(module); }

TEST_F(IrisPluginTest, RenderGivesTheCallbackLibraryBackAndSetupKeepsIt) {
    realLoadLibrary = &LoadLibraryA;
    realFreeLibrary = &FreeLibrary;
    ImportPatch load(fixture.plugin().module(), "KERNEL32.dll", "LoadLibraryA", reinterpret_cast<void*>(&CountLoad));
    ImportPatch free(fixture.plugin().module(), "KERNEL32.dll", "FreeLibrary", reinterpret_cast<void*>(&CountFree));
    ASSERT_TRUE(load.ok() && free.ok());
    const IrisParams circle = IrisAt(0, 0, 10, 0, 0, 0);
    const HGLOBAL block = Block(FieldBlock(circle, circle));
    std::vector<Pixel32> in(100, 0);
    const std::vector<Pixel32> out(100, 1);
    // A render with no settings draws nothing but still has to pair its load with a release. The
    // cast gives both list elements the same type, which the loop's list needs.
    for (HGLOBAL settings : {static_cast<HGLOBAL>(nullptr), block}) {
        loads = frees = 0;
        TransitionRecord record = RecordFor(in, out, 10, 10, settings);
        fixture.Call(TR_RENDER, record);
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(frees, 1);
    }
    loads = frees = 0;
    TransitionRecord record = RecordFor(in, out, 10, 10, nullptr);
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    // Setup loads the library once and does not release it, unlike a render, so the counts must
    // differ here.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(frees, 0);
}

// ---- Setup hands the editor its table.

TEST_F(IrisPluginTest, SetupHandsTheEditorTheSixParameterTable) {
    // The recording editor writes to globals shared between tests, so they are reset before the
    // call.
    editorCall = EditorCall{};
    const HGLOBAL block = Block(FieldBlock(kTurned, kTurned));
    // The recording editor puts this block into the settings slot it is given, which the last
    // check reads back from the record.
    editorLeavesBlock = block;
    fixture.callbacks().Set("SetParamsDialog", CallbackAddress(&RecordingSetParamsDialog));
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);

    const EditorCall& c = editorCall;
    // Fatal on purpose: without exactly one call the recorded table below would mean nothing.
    ASSERT_EQ(c.calls, 1);
    EXPECT_EQ(c.paramCount, 6);
    // These lists run parallel, one entry per parameter in the order of the names. By default the
    // iris opens from radius 0 at (-30, 30) to radius 50 at the centre.
    EXPECT_EQ(c.minimums, (std::vector<std::int32_t>{-150, -150, 0, 0, 0, 0}));
    EXPECT_EQ(c.maximums, (std::vector<std::int32_t>{150, 150, 200, 150, 100, 360}));
    EXPECT_EQ(c.startValues, (std::vector<std::int32_t>{-30, 30, 0, 0, 0, 0}));
    EXPECT_EQ(c.endValues, (std::vector<std::int32_t>{0, 0, 50, 0, 0, 0}));
    EXPECT_EQ(c.flagWords, (std::vector<std::int32_t>{0x240, 0x280, 0x200, 0x200, 0x200, 0x200}));
    EXPECT_EQ(c.names,
              (std::vector<std::string>{"Center, X", "Center Y", "Radius", "Blend", "Eccentricity", "Angle"}));
    EXPECT_FALSE(c.creditLine.empty());
    EXPECT_EQ(c.editorTitle, "Iris transition");
    // The editor gets the address of the record's own field, not a copy of the handle, so what it
    // stores there reaches the host.
    EXPECT_EQ(c.settingsSlot, &record.call.settings);
    EXPECT_EQ(record.call.settings, block);
}

TEST_F(IrisPluginTest, SetupWithoutTheEditorDoesNothing) {
    fixture.callbacks().Set("SetParamsDialog", nullptr);
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    // The whole record is compared byte for byte, so a write to any field would show, not just one
    // to the settings.
    const TransitionRecord before = record;
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

}  // namespace

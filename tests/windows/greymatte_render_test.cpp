// The matte rendered through ENTRYPOINT with our kvfile.dll reading the
// control images, as the host drives it; and the library's own calls.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "greymatte_test_files.h"
#include "import_patch.h"
#include "kvfile_counters.h"
#include "matte_reference.h"
#include "matte_render.h"
#include "matte_settings.h"
#include "message_box_watch.h"
#include "plugin_fixture.h"
#include "test_frames.h"

namespace {

// Renders small random frames through the plug-in and checks the In image, which the render
// overwrites, against weights worked out by hand or against an untouched copy. A render test fills
// a Frames, wraps it with RecordFor, calls TR_RENDER through the fixture, then checks pixels and
// the library's open counters. SetUp notes those counters, so a loop that checks each render
// separately must note them again. Two derived fixtures patch the plug-in's imports, to spoil the
// library's answers or fail one GlobalAlloc, and steer their replacements through globals. The
// KvfileLibraryTest cases call the library without rendering.
constexpr char kMediaLibrary[] = "kvfile.dll";

// What the library counts of its opens.
struct OpenCounts {
    // Files open now, and opens since counting began. Both are -1 when a counter could not be
    // found.
    std::int32_t open, total;
};
OpenCounts CountOpens() {
    // GetModuleHandleA only finds a module that is already loaded and adds no reference, so
    // counting neither loads the library nor keeps it in memory.
    HMODULE library = GetModuleHandleA(kMediaLibrary);
    auto openFiles = reinterpret_cast<KvfileOpenCountFn>(
        reinterpret_cast<void*>(GetProcAddress(library, kKvfileOpenFilesName)));
    auto totalOpens = reinterpret_cast<KvfileOpenCountFn>(
        reinterpret_cast<void*>(GetProcAddress(library, kKvfileTotalOpensName)));
    // The -1 is what SetUp's ASSERT_GE catches; real counts start at 0.
    if (openFiles == nullptr || totalOpens == nullptr) return {-1, -1};
    return {openFiles(), totalOpens()};
}

// The pixels of one render. The render blends out into in, so original keeps what in held before
// and is what the expected pixels are computed from.
struct Frames {
    std::vector<Pixel32> in, original, out;
    Frames(std::int32_t rows, std::int32_t columns, std::uint64_t seed = 21) {
        // Widened before multiplying, so the product is formed in std::size_t and not in 32 signed
        // bits.
        const std::size_t pixels = static_cast<std::size_t>(rows) * columns;
        in = RandomFrame(pixels, seed);
        original = in;
        // Another seed than the In image, so that a pixel taken from the wrong image shows up as a
        // difference.
        out = RandomFrame(pixels, seed + 1);
    }
};

class GreymatteRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
        fixture.AnswerRenderCallbacks();
        // The total keeps growing from test to test, so ExpectOpensBalanced compares with this
        // snapshot and not with zero.
        before = CountOpens();
        ASSERT_GE(before.open, 0) << "kvfile.dll is loaded with the plug-in";
    }
    void TearDown() override {
        // Frees the settings the tests made as well as the block a render created, which the test
        // adds to the list itself. A block must be in the list only once.
        for (HGLOBAL block : blocks) GlobalFree(block);
    }

    // Makes a settings block that the fixture owns: the test passes it on but must not free it.
    HGLOBAL Settings(int feathered, int direction, const std::string& path) {
        HGLOBAL block = NewMatteSettings(feathered, direction, path);
        blocks.push_back(block);
        return block;
    }

    // The record only points into frames, so frames must outlive the call and its vectors must not
    // be resized. The default position 1 of duration 2 is t 0.5. Passing null settings makes the
    // render create its own.
    TransitionRecord RecordFor(Frames& frames, std::int32_t rows, std::int32_t columns, HGLOBAL settings,
                               std::int32_t position = 1, std::int32_t duration = 2) {
        TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
        record.call.settings = settings;
        record.call.inImage = frames.in.data();
        record.call.outImage = frames.out.data();
        record.call.rows = rows;
        record.call.columns = columns;
        record.call.position = position;
        record.call.duration = duration;
        return record;
    }

    // Every file the render opened is closed again.
    void ExpectOpensBalanced(std::int32_t opened) {
        const OpenCounts after = CountOpens();
        // Checked against zero and not against the snapshot: nothing may stay open at all,
        // whichever render opened it.
        EXPECT_EQ(after.open, 0);
        // The number of opens is checked too, because a balance of 0 would also hold if the render
        // had never touched the file.
        EXPECT_EQ(after.total - before.total, opened);
    }

    PluginFixture fixture{"greymatte.tra"};
    OpenCounts before{};
    // Settings blocks that TearDown frees.
    std::vector<HGLOBAL> blocks;
};

// Each pixel blended with its expected weight; says where the first difference is.
void ExpectBlended(const Frames& frames, std::int32_t columns, const std::function<float(int, int)>& weight) {
    for (std::size_t i = 0; i < frames.in.size(); ++i) {
        // Pixels lie row after row from row 0: with 8 columns, index 19 is row 2, column 3.
        const int y = static_cast<int>(i / columns), x = static_cast<int>(i % columns);
        const Pixel32 expected = BlendMatte(frames.original[i], frames.out[i], weight(y, x));
        // ASSERT in a helper leaves only the helper, so one wrong pixel gives one message and the
        // calling test goes on to its other checks.
        ASSERT_EQ(frames.in[i], expected) << "first difference at row " << y << ", column " << x << ": got "
                                          << std::hex << frames.in[i] << ", expected " << expected;
    }
}

TEST_F(GreymatteRenderTest, FirstRenderCreatesTheDefaultsAndWipesAlongTheGradient) {
    Frames frames(3, 8);
    TransitionRecord record = RecordFor(frames, 3, 8, nullptr);
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
    ASSERT_NE(record.call.settings, nullptr);
    // The render created this block and left it in the record; from here the fixture frees it.
    blocks.push_back(static_cast<HGLOBAL>(record.call.settings));
    EXPECT_GE(GlobalSize(record.call.settings), kMatteSettingsBytes);
    const auto* settings = static_cast<const MatteSettings*>(GlobalLock(record.call.settings));
    EXPECT_EQ(settings->feathered, 1);
    EXPECT_EQ(settings->matteDirection, 0);
    // The module's directory (the test program's, where the plug-in lies) and the name directly behind it.
    EXPECT_EQ(std::string(settings->controlImagePath), fixture.hostDir() + "blk2whte.bmp");
    GlobalUnlock(record.call.settings);
    // The test's own lock was released on the line before, so a count left here could only come
    // from a lock the plug-in did not release.
    EXPECT_EQ(GlobalFlags(record.call.settings) & GMEM_LOCKCOUNT, 0u) << "unlocked before the call returns";

    // The 256 columns of the gradient, black to white, onto 8: column j is grey 32 j.
    // At t 0.5 going from black to white the weight is 255 minus the grey.
    ExpectBlended(frames, 8, [](int, int x) { return 255.0f - 32 * x; });
    ExpectOpensBalanced(1);
    // One progress report for each of the 3 rows.
    EXPECT_EQ(fixture.log().progress.size(), 3u);
}

// One control image, the frame it is stretched onto and the weight expected at each row and column
// of the frame. Since the values start with the bottom row, row 0 in weight is the bottom row too.
struct ImageCase {
    const char* what;
    std::int32_t width, height;
    std::vector<int> values;  // bottom row first, as the file keeps them
    std::int32_t rows, columns;
    int feathered, direction;
    std::int32_t position, duration;
    std::function<float(int, int)> weight;
};

class GreymatteImageTest : public GreymatteRenderTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(GreymatteImageTest, BlendsByTheControlPixelThatFallsOnEachPixel) {
    const ImageCase& c = GetParam();
    const std::string path = TempFilePath("greymatte_case.bmp");
    ASSERT_TRUE(WriteGreyBmp(path, c.width, c.height, c.values));
    // The frame has the case's own rows and columns, which may differ from the picture's; that
    // difference is what most of the cases are about.
    Frames frames(c.rows, c.columns);
    TransitionRecord record =
        RecordFor(frames, c.rows, c.columns, Settings(c.feathered, c.direction, path), c.position, c.duration);
    ASSERT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
    ExpectBlended(frames, c.columns, c.weight);
    ExpectOpensBalanced(1);
    DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Images, GreymatteImageTest,
    ::testing::Values(
        // Feathered at t 0.5, white to black: the weight is the grey itself.
        ImageCase{"the frame's size", 3, 2, {10, 20, 30, 40, 50, 60}, 2, 3, 1, 1, 1, 2,
                  [](int y, int x) { return 10.0f + 10 * x + 30 * y; }},
        ImageCase{"2 x 2 onto 4 x 4", 2, 2, {10, 20, 30, 40}, 4, 4, 1, 1, 1, 2,
                  [](int y, int x) { return 10.0f + 10 * (x / 2) + 20 * (y / 2); }},
        ImageCase{"8 x 6 onto 4 x 3", 8, 6, [] {
                      std::vector<int> v;
                      // Values 0 to 235 in steps of 5, so each source pixel is unique and its
                      // value tells its index. Every second row and column is taken: frame row 1,
                      // column 3 falls on index 16 + 6 = 22, grey 110.
                      for (int i = 0; i < 48; ++i) v.push_back(i * 5);
                      return v;
                  }(),
                  3, 4, 1, -1, 1, 2, [](int y, int x) { return 5.0f * (16 * y + 2 * x); }},
        // Larger than the frame in both sides at uneven steps: the library
        // delivers only the columns 0, 2, 4 and the rows 0, 2 that the frame takes.
        ImageCase{"7 x 5 onto 3 x 2", 7, 5, [] {
                      std::vector<int> v;
                      // The value encodes its own column and row. Frame row 1, column 2 falls on
                      // source row 2, column 4: 5 + 28 + 60 = 93, the same as 5 + 14 * 2 + 60 * 1.
                      // The largest value is 167, so none wraps past 255.
                      for (int y = 0; y < 5; ++y)
                          for (int x = 0; x < 7; ++x) v.push_back(5 + 7 * x + 30 * y);
                      return v;
                  }(),
                  2, 3, 1, 1, 1, 2, [](int y, int x) { return 5.0f + 14 * x + 60 * y; }},
        // Hard edge at t 0 going from black to white: the brightest change first.
        ImageCase{"hard edge at the start", 5, 1, {255, 254, 253, 252, 0}, 2, 5, 0, 0, 0, 10,
                  [](int, int x) { return x == 0 ? 128.0f : x <= 2 ? 64.0f : 0.0f; }},
        // A duration of 0 renders the start.
        ImageCase{"duration 0", 2, 1, {0, 255}, 1, 2, 0, 0, 3, 0,
                  [](int, int x) { return x == 1 ? 128.0f : 0.0f; }}));

TEST_F(GreymatteRenderTest, FilesThatCannotBeReadLeaveTheInImage) {
    const std::string text = TempFilePath("greymatte_not_an_image.bmp");
    ASSERT_TRUE(WriteTextFile(text, "BM but nothing else of a picture"));
    // A missing file never counts as opened. The text file starts like a bitmap, so it is opened
    // once, found unusable and has to be closed again.
    const struct {
        std::string path;
        std::int32_t opens;
    } cases[] = {{TempFilePath("greymatte_missing.bmp"), 0}, {text, 1}};
    for (const auto& c : cases) {
        // Noted anew in each round, or the second round would also count the opens of the first.
        before = CountOpens();
        fixture.log().progress.clear();
        Frames frames(4, 4);
        TransitionRecord record = RecordFor(frames, 4, 4, Settings(1, 0, c.path));
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
        EXPECT_EQ(record.call.flags, TRF_RENDERED);
        EXPECT_TRUE(frames.in == frames.original) << c.path;
        // No report was made, so the render gave up before the first row and did not merely draw
        // rows that changed nothing.
        EXPECT_TRUE(fixture.log().progress.empty());
        ExpectOpensBalanced(c.opens);
    }
    DeleteFileA(text.c_str());
}

// Hostile control images (the fuzz targets' regression corpus) that the media
// library refuses: the frame keeps its In image and the file is closed.
TEST_F(GreymatteRenderTest, HostileControlImagesLeaveTheInImage) {
    // The files differ in format and extension but share the expected outcome: opened once,
    // refused, closed, and still reported to the host as rendered.
    for (const char* name : {"bmp_width_0.bmp", "jpeg_fill_byte_before_huffman_table_of_4080_symbols.jpg",
                             "pgm_16_bits_behind_comment_ending_in_carriage_return.pgm",
                             "ppm_header_number_too_long.ppm", "pgm_no_rows_or_columns.pgm"}) {
        const std::string path = std::string(TEST_SOURCE_DIR) + "/fuzz/regression/image_files/" + name;
        before = CountOpens();
        Frames frames(4, 4);
        TransitionRecord record = RecordFor(frames, 4, 4, Settings(1, 0, path));
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0) << name;
        EXPECT_EQ(record.call.flags, TRF_RENDERED) << name;
        EXPECT_TRUE(frames.in == frames.original) << name;
        ExpectOpensBalanced(1);
    }
}

// A run-length encoded grey TGA of a few megabytes that claims 23000 x 23000
// pixels, more than a 32-bit process can hold decoded: refused like a damaged
// file, not a crash.
TEST_F(GreymatteRenderTest, APictureTooLargeForMemoryLeavesTheInImage) {
    const std::int32_t side = 23000;
    std::vector<std::uint8_t> tga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     side & 0xFF, side >> 8, side & 0xFF, side >> 8, 8, 0};
    // Rounded up so that the packets cover the claimed size: 529,000,000 pixels need 4,132,813
    // packets of 128, about 8 MB of file. The data is therefore not short, and only the decoded
    // size stands in the way.
    const std::uint64_t packets = (static_cast<std::uint64_t>(side) * side + 127) / 128;
    for (std::uint64_t p = 0; p < packets; ++p) tga.insert(tga.end(), {0xFF, 0x80});  // 128 grey pixels
    const std::string path = TempFilePath("greymatte_huge.tga");
    ASSERT_TRUE(WriteFileBytes(path, tga));
    Frames frames(4, 4);
    TransitionRecord record = RecordFor(frames, 4, 4, Settings(1, 0, path));
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
    EXPECT_TRUE(frames.in == frames.original);
    ExpectOpensBalanced(1);
    DeleteFileA(path.c_str());
}

TEST_F(GreymatteRenderTest, DamagedSettingsNameNoFile) {
    HGLOBAL unterminated = Settings(1, 0, "");
    auto* settings = static_cast<MatteSettings*>(GlobalLock(unterminated));
    const std::string gradient = fixture.hostDir() + "blk2whte.bmp";
    // A real file's path with no NUL behind it in the field: not cut into that path.
    std::memset(settings->controlImagePath, 'x', kControlPathBytes);
    // Copies the path without its NUL, so the field reads as the path followed by x up to its last
    // byte. Reading on for a terminator would leave the field.
    std::memcpy(settings->controlImagePath, gradient.c_str(), gradient.size());
    GlobalUnlock(unterminated);
    // Eight bytes are fewer than the settings take, so reading the path field would run past the
    // block.
    HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    blocks.push_back(tiny);
    for (HGLOBAL block : {unterminated, tiny}) {
        Frames frames(2, 2);
        TransitionRecord record = RecordFor(frames, 2, 2, block);
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
        // The damaged block stays in the record; it is not replaced by fresh defaults as a null
        // handle is.
        EXPECT_EQ(record.call.settings, block);
        EXPECT_EQ(record.call.flags, TRF_RENDERED);
        EXPECT_TRUE(frames.in == frames.original);
    }
    // Covers both rounds together, since the snapshot is still the one from SetUp: neither block
    // led to an open.
    ExpectOpensBalanced(0);
}

TEST_F(GreymatteRenderTest, AbortKeepsTheRestAndClosesTheFile) {
    Frames frames(4, 3);
    fixture.log().abortAtCall = 2;  // stop before row 1
    // Position 2 of duration 2 is the end of the transition, where every pixel that is drawn has
    // weight 255, whatever its grey.
    TransitionRecord record = RecordFor(frames, 4, 3, Settings(1, 0, fixture.hostDir() + "blk2whte.bmp"), 2, 2);
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
    // Progress is reported before a row is drawn, as row and row count. The second call aborts, so
    // row 0 is drawn and row 1 is announced but not drawn.
    const std::vector<std::pair<std::int32_t, std::int32_t>> reported = {{0, 4}, {1, 4}};
    EXPECT_EQ(fixture.log().progress, reported);
    // Weight 0 stands for the rows that were never drawn: they must still hold the In image.
    ExpectBlended(frames, 3, [](int y, int) { return y == 0 ? 255.0f : 0.0f; });
    ExpectOpensBalanced(1);
}

TEST_F(GreymatteRenderTest, NoRowsStillOpensAndClosesTheFile) {
    // One real pixel although the call says 0 rows: the record gets valid pointers, and a stray
    // write to the first pixel would be seen.
    Frames frames(1, 1);
    TransitionRecord record = RecordFor(frames, 0, 5, Settings(0, 0, fixture.hostDir() + "blk2whte.bmp"));
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    EXPECT_TRUE(fixture.log().progress.empty());
    EXPECT_TRUE(frames.in == frames.original);
    ExpectOpensBalanced(1);
}

// The library's answers made hostile, to show that the plug-in checks them.
std::function<void(std::uint8_t*)> spoilFormat, spoilImage;
// The functions the plug-in's imports pointed to before patching. The replacements call them
// without a null check, so the test sets them before it renders.
decltype(&FILE_GetOrigVideoFormat) realGetFormat;
decltype(&FILE_ReadFrame) realReadFrame;
// Lets the real function answer first, then damages the block and returns the real result, so the
// plug-in is told of success and has only the contents to go by. Signature and calling convention
// must match the import, because under __stdcall the callee clears the stack.
std::int32_t __stdcall SpoiledGetFormat(std::uint32_t a, std::uint32_t b, void* format, void* scratch) {
    const std::int32_t result = realGetFormat(a, b, format, scratch);
    if (spoilFormat) spoilFormat(static_cast<std::uint8_t*>(format));
    return result;
}
std::int32_t __stdcall SpoiledReadFrame(std::uint32_t a, std::uint32_t b, std::int32_t columns, std::int32_t rows,
                                        std::int32_t first, std::int32_t count, void* image, void* format) {
    const std::int32_t result = realReadFrame(a, b, columns, rows, first, count, image, format);
    // An empty function leaves the answer as it is.
    if (spoilImage) spoilImage(static_cast<std::uint8_t*>(image));
    return result;
}

// Copies bytes because p need not be aligned for a 32-bit write.
void Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Damage to one answer of the library; a null function leaves the other untouched. In both blocks
// width is at byte 4, height at 8 and depth at 14, and the image's palette count is at 32.
struct HostileCase {
    const char* what;
    std::function<void(std::uint8_t*)> format, image;
};

class GreymatteHostileTest : public GreymatteRenderTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(GreymatteHostileTest, LeavesTheInImageAndClosesTheFile) {
    HMODULE plugin = fixture.plugin().module();
    // Only the plug-in's import table is patched, so calls the test program makes itself still go
    // straight to the library.
    ImportPatch format(plugin, kMediaLibrary, "FILE_GetOrigVideoFormat", reinterpret_cast<void*>(&SpoiledGetFormat));
    ImportPatch read(plugin, kMediaLibrary, "FILE_ReadFrame", reinterpret_cast<void*>(&SpoiledReadFrame));
    ASSERT_TRUE(format.ok() && read.ok());
    realGetFormat = reinterpret_cast<decltype(realGetFormat)>(format.original());
    realReadFrame = reinterpret_cast<decltype(realReadFrame)>(read.original());
    spoilFormat = GetParam().format;
    spoilImage = GetParam().image;

    Frames frames(4, 4);
    TransitionRecord record = RecordFor(frames, 4, 4, Settings(1, 0, fixture.hostDir() + "blk2whte.bmp"));
    EXPECT_EQ(fixture.Call(TR_RENDER, record), 0);
    // Emptied right after the call; from then on the replacements pass the library's answers
    // through unchanged.
    spoilFormat = spoilImage = nullptr;
    EXPECT_EQ(record.call.flags, TRF_RENDERED);
    EXPECT_TRUE(frames.in == frames.original) << GetParam().what;
    // The answer has to be refused before the first row, not noticed halfway through the drawing.
    EXPECT_TRUE(fixture.log().progress.empty()) << GetParam().what;
    ExpectOpensBalanced(1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GreymatteHostileTest,
    ::testing::Values(
        HostileCase{"a format too large for 32-bit sizes", [](std::uint8_t* f) { Put32(f + 4, 0x7FFFFFFF); Put32(f + 8, 0x7FFFFFFF); }, nullptr},
        HostileCase{"a format of negative height", [](std::uint8_t* f) { Put32(f + 8, 0xFFFFFFFF); }, nullptr},
        HostileCase{"an image wider than its block", nullptr, [](std::uint8_t* i) { Put32(i + 4, 100000); }},
        HostileCase{"a palette larger than the block", nullptr, [](std::uint8_t* i) { Put32(i + 32, 0x10000000); }},
        HostileCase{"a depth the renderers do not draw", nullptr, [](std::uint8_t* i) { i[14] = 4; }}));

// GlobalAlloc failing on one chosen call.
int allocCalls = 0;
// Counted from 1, so 0 lets every allocation through.
int failOnCall = 0;
HGLOBAL WINAPI FailingGlobalAlloc(UINT flags, SIZE_T bytes) {
    if (++allocCalls == failOnCall) return nullptr;
    // This call goes through the test program's own import, which is not patched, so it reaches
    // the real GlobalAlloc and does not recurse.
    return GlobalAlloc(flags, bytes);
}

class GreymatteMemoryTest : public GreymatteRenderTest {
protected:
    void SetUp() override {
        // Skipping here returns before the plug-in is set up or patched, and the test body does
        // not run; TearDown then finds no blocks to free.
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
        GreymatteRenderTest::SetUp();
        patch = std::make_unique<ImportPatch>(fixture.plugin().module(), "KERNEL32.dll", "GlobalAlloc",
                                              reinterpret_cast<void*>(&FailingGlobalAlloc));
        ASSERT_TRUE(patch->ok());
    }

    // Renders with the failing call-th allocation; expects a warning box with text and caption.
    SeenBox RenderExpectingBox(TransitionRecord& record, int failing, std::int32_t result, const char* text,
                               const char* caption) {
        // Counting starts anew for each render, so failing is the number of the allocation within
        // this render.
        allocCalls = 0;
        failOnCall = failing;
        // Must be watching before the call: a message box is modal, so the render does not return
        // while it is open.
        MessageBoxWatch watch;
        EXPECT_EQ(fixture.Call(TR_RENDER, record), result);
        const SeenBox box = watch.Result();
        EXPECT_TRUE(box.found);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, caption);
        EXPECT_TRUE(box.hasIcon);
        return box;
    }

    // Created in SetUp, once the plug-in is known to have loaded. As a member of the derived class
    // it is destroyed before the fixture that holds the plug-in.
    std::unique_ptr<ImportPatch> patch;
};

TEST_F(GreymatteMemoryTest, BlocksForTheImageThatCannotBeHad) {
    for (int failing : {1, 2}) {  // the format block, the image block
        before = CountOpens();
        Frames frames(2, 2);
        TransitionRecord record = RecordFor(frames, 2, 2, Settings(1, 0, fixture.hostDir() + "blk2whte.bmp"));
        const SeenBox box =
            RenderExpectingBox(record, failing, 0, "Not enough Ram to complete this operation.", "KERVO Library");
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(record.call.flags, TRF_RENDERED);
        EXPECT_TRUE(frames.in == frames.original);
        // The file is opened before either block is allocated, so both failures must still close
        // it.
        ExpectOpensBalanced(1);
    }
}

TEST_F(GreymatteMemoryTest, SettingsThatCannotBeCreated) {
    Frames frames(2, 2);
    // With null settings the first allocation is the one for the defaults, where in the test above
    // it was the format block. This failure is reported to the host: result 1 and no TRF_RENDERED
    // flag, and no file is opened.
    TransitionRecord record = RecordFor(frames, 2, 2, nullptr);
    RenderExpectingBox(record, 1, 1, "Not enough RAM to Complete operation.", "Image transition Plug-in");
    EXPECT_EQ(record.call.settings, nullptr);
    EXPECT_EQ(record.call.flags, 0u);
    EXPECT_TRUE(frames.in == frames.original);
    ExpectOpensBalanced(0);
}

// The library's own calls, as any caller makes them.
TEST(KvfileLibraryTest, OpensOnlyWithTheRightTagAndDeliversTheControlImage) {
    PluginLibrary plugin(ProgramDirectory() + "greymatte.tra");  // attaches the readers
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    std::string path = ProgramDirectory() + "blk2whte.bmp";
    std::vector<char> name(path.begin(), path.end());
    // The library expects the NUL of the name and four tag bytes behind it; left at zero, they
    // count as no tag.
    name.resize(name.size() + 1 + 4, '\0');
    std::uint32_t a = 0, b = 0;
    EXPECT_EQ(FILE_OpenFileForRead(&a, &b, name.data(), "bmp"), 0) << "no tag";
    WriteMediaNameTag(name.data());
    // Flips one bit in the last tag byte; the same XOR below restores it, so the open that
    // succeeds differs from the refused one by that bit alone.
    name[name.size() - 1] ^= 1;
    EXPECT_EQ(FILE_OpenFileForRead(&a, &b, name.data(), "bmp"), 0) << "a wrong tag";
    name[name.size() - 1] ^= 1;
    ASSERT_EQ(FILE_OpenFileForRead(&a, &b, name.data(), "bmp"), 1);
    EXPECT_EQ(FILE_DoesHaveVideo(a, b), 1);

    std::vector<std::uint8_t> format(kMediaFormatBlockBytes), scratch(kMediaFormatScratchBytes);
    ASSERT_EQ(FILE_GetOrigVideoFormat(a, b, format.data(), scratch.data()), 1);
    std::int32_t size[3];
    std::memcpy(size, format.data(), sizeof size);
    EXPECT_EQ(size[1], 256);
    EXPECT_EQ(size[2], 16);
    std::vector<std::uint8_t> image(256 * 16 * 4 + kMediaFormatBlockBytes);
    // Asks for 32 bits per pixel, yet the image comes back with its own depth of 8, so a caller
    // must read the depth from the delivered header.
    format[14] = 32;
    // The frame is larger than the picture in both sides, and the rows still come at the picture's
    // own width of 256.
    ASSERT_EQ(FILE_ReadFrame(a, b, 720, 486, 0, 1, image.data(), format.data()), 1);
    EXPECT_EQ(image[14], 8);
    std::uint32_t colours;
    std::memcpy(&colours, image.data() + 32, 4);
    EXPECT_EQ(colours, 256u);
    // Row 0 from byte 1064: the gradient from black on the left to white on the right.
    EXPECT_EQ(image[1064], 0);
    EXPECT_EQ(image[1064 + 255], 255);
    // Palette entries of 4 bytes start at byte 40, so this is the third byte of entry 128. The 256
    // entries end at 40 + 1024 = 1064, where the pixels begin.
    EXPECT_EQ(image[40 + 4 * 128 + 2], 128) << "the palette is grey";
    EXPECT_EQ(FILE_CloseMediaFile(a, b), 1);
    EXPECT_EQ(FILE_CloseMediaFile(a, b), 0) << "closed only once";
    EXPECT_EQ(FILE_DoesHaveVideo(a, b), 0);

    char filter[kMediaFilterBytes];
    // Filled with a non-zero byte, so the terminators the next checks rely on have to come from
    // the library and not from a cleared buffer.
    std::memset(filter, 0x7F, sizeof filter);
    EXPECT_EQ(FILE_MakeFilesFilter(1, filter), 1);
    EXPECT_EQ(std::string(filter), "Image files");
    // The filter is a list of strings: the description, its NUL, then the patterns, so the search
    // starts one byte behind the first NUL.
    EXPECT_NE(std::string(filter + std::strlen(filter) + 1).find("*.png"), std::string::npos);
}

// The delivered rows of an 8-bit file through the library's calls, as the
// plug-in makes them; empty when a call fails.
std::vector<std::uint8_t> DeliveredIndices(const std::string& path, std::int32_t width, std::int32_t height) {
    std::vector<char> name(path.begin(), path.end());
    name.resize(name.size() + 1 + 4, '\0');
    WriteMediaNameTag(name.data());
    std::uint32_t a = 0, b = 0;
    if (FILE_OpenFileForRead(&a, &b, name.data(), "bmp") == 0) return {};
    std::vector<std::uint8_t> format(kMediaFormatBlockBytes), scratch(kMediaFormatScratchBytes);
    // Four bytes for each pixel plus the header block, ample for the one byte per pixel that is
    // read out below.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * 4 + kMediaFormatBlockBytes);
    std::vector<std::uint8_t> indices;
    if (FILE_GetOrigVideoFormat(a, b, format.data(), scratch.data()) != 0 &&
        FILE_ReadFrame(a, b, width, height, 0, 1, image.data(), format.data()) != 0)
        indices.assign(image.begin() + 1064, image.begin() + 1064 + static_cast<std::size_t>(width) * height);
    // Reached whether or not the reads succeeded, so a failed read does not leave the file open
    // for the next round.
    FILE_CloseMediaFile(a, b);
    return indices;
}

// The library keeps the memory of a closed file for the next open: files of
// sizes around the points where that memory grows, one after another under
// one name, each rewritten with other pixels, come out whole and as written.
TEST(KvfileLibraryTest, DeliversEachFileWholeAsItIsNow) {
    PluginLibrary plugin(ProgramDirectory() + "greymatte.tra");  // attaches the readers
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    const std::string path = TempFilePath("kvfile_sizes.bmp");
    // A multiple of 4, so bitmap rows need no padding and the delivered bytes can be compared with
    // the indices in one piece.
    constexpr std::int32_t kWidth = 1024;
    constexpr std::size_t kMiB = 1u << 20;
    std::uint64_t seed = 5;
    // Grows past 1 MiB and 2 MiB, then shrinks again, so a small file also follows a large one
    // whose bytes could still be in the kept memory.
    for (const std::size_t fileBytes : {std::size_t{3000}, kMiB - 1, kMiB, kMiB + 1, 2 * kMiB + 5, kMiB, std::size_t{3000}}) {
        // The second version has the same name and size as the first, so only its pixels can show
        // that the file was read again.
        for (int version = 0; version < 2; ++version) {
            // 1078 bytes of headers and palette precede the pixels. A file of 3000 bytes leaves
            // 1922, enough for one row of 1024; the rest is filled up below to reach the exact
            // size.
            const std::int32_t height = static_cast<std::int32_t>((fileBytes - 1078) / kWidth);
            // The palette stays all zero because only the indices are compared, never colours.
            std::vector<std::uint8_t> palette(1024), indices(static_cast<std::size_t>(kWidth) * height);
            for (std::uint8_t& index : indices) index = static_cast<std::uint8_t>(NextRandom(seed));
            std::vector<std::uint8_t> file = Bmp8Bytes(kWidth, height, palette, indices);
            file.resize(fileBytes, 0x5A);  // bytes behind the pixels, which no reader takes
            ASSERT_TRUE(WriteFileBytes(path, file));
            EXPECT_TRUE(DeliveredIndices(path, kWidth, height) == indices)
                << fileBytes << " bytes, version " << version;
        }
    }
    DeleteFileA(path.c_str());
}

}  // namespace

// The matte renderers, their weights and blend, the control-image view and
// the nearest-neighbour mapping.

#include "matte_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "call_log.h"
#include "control_image_block.h"
#include "field_times.h"
#include "matte_reference.h"
#include "test_frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 24-bit grey control image with the given values, row after row.
Bytes GreyBlock(std::int32_t width, std::int32_t height, const std::vector<int>& values) {
    // Each value fills all three colour bytes, so the largest channel is the value itself. The
    // rows are joined with no padding, even where width x 3 is not a multiple of 4.
    Bytes pixels;
    for (int v : values) pixels.insert(pixels.end(), 3, static_cast<std::uint8_t>(v));
    return ControlImageBlock(width, height, 24, 0, {}, pixels);
}

// The view points into the block (its palette starts at byte 40 of it), so the block must outlive
// the view. Taking a non-const reference keeps a temporary from being passed. The check is an
// EXPECT because ASSERT macros only compile in functions that return void.
ControlImageView View(Bytes& block) {
    ControlImageView view;
    EXPECT_TRUE(ViewControlImage(block.data(), block.size(), view));
    return view;
}

// The bits are compared because a decimal literal could hide a neighbouring float. Lying above
// 1/255 matters: at weight 255 a falling byte goes a hair past its target and truncates one lower,
// as 200 towards 100 gives 99.
TEST(MatteBlendTest, ScaleIsTheFloatJustAboveOneIn255) {
    std::uint32_t bits;
    std::memcpy(&bits, &kBlendScale, 4);
    EXPECT_EQ(bits, 0x3B808081u);
    EXPECT_GT(static_cast<double>(kBlendScale), 1.0 / 255.0);
}

// p is the In byte and q the Out byte. The result is p + (q - p) x weight x scale with the
// fraction dropped, so weight 0 keeps In and 255 gives Out or, when falling, sometimes one less.
struct BlendCase {
    int p, q;
    float weight;
    int expected;
};

class MatteBlendBytesTest : public ::testing::TestWithParam<BlendCase> {};

// The byte under test moves through all four positions while the others hold 0x5A in both images.
// Equal bytes blend to themselves at any weight, so a changed neighbour means that a carry or
// borrow crossed between channels.
TEST_P(MatteBlendBytesTest, EveryByteAlphaIncluded) {
    const BlendCase& c = GetParam();
    for (int byte = 0; byte < 4; ++byte) {
        const int shift = 8 * byte;
        const Pixel32 in = (0x5A5A5A5Au & ~(0xFFu << shift)) | static_cast<Pixel32>(c.p) << shift;
        const Pixel32 out = (0x5A5A5A5Au & ~(0xFFu << shift)) | static_cast<Pixel32>(c.q) << shift;
        const Pixel32 result = BlendMatte(in, out, c.weight);
        EXPECT_EQ(Channel(result, byte), c.expected) << "byte " << byte;
        for (int other = 0; other < 4; ++other) {
            if (other != byte) {
                EXPECT_EQ(Channel(result, other), 0x5A);
            }
        }
    }
}

// Falling values show the truncation: 255 to 0 at weight 128 is just under 127 and gives 126,
// while 0 to 255 is just over 128 and gives 128. For 1 to 0 at weight 255 the result is a hair
// below zero and must become 0, not wrap to 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatteBlendBytesTest,
    ::testing::Values(BlendCase{200, 100, 255.0f, 99},  // the scale lies above 1/255
                      BlendCase{100, 200, 255.0f, 200}, BlendCase{255, 0, 255.0f, 0}, BlendCase{1, 0, 255.0f, 0},
                      BlendCase{0, 255, 255.0f, 255}, BlendCase{77, 77, 255.0f, 77}, BlendCase{200, 100, 0.0f, 200},
                      BlendCase{0, 255, 128.0f, 128}, BlendCase{255, 0, 128.0f, 126},
                      BlendCase{10, 20, 127.5f, 15}, BlendCase{20, 10, 127.5f, 14}));

// The feather base is t x 510 and the threshold is t x 255, truncated and kept to 8 bits. At 3 of
// 10 that gives 153 and 76.5, which becomes 76.
struct TimeCase {
    std::int32_t position, duration;
    float featherBase;
    std::int32_t threshold;
};

class MatteTimeTest : public ::testing::TestWithParam<TimeCase> {};

// The float is compared exactly, with no tolerance, because a base slightly off a whole number
// would move the point where a weight leaves 0.
TEST_P(MatteTimeTest, FeatherBaseAndThreshold) {
    const TimeCase& c = GetParam();
    const float t = FrameTime(c.position, c.duration, 0.0);
    EXPECT_EQ(FeatherBase(t), c.featherBase);
    EXPECT_EQ(EdgeThreshold(t), c.threshold);
}

// At 20 of 10 the time is 2, so the threshold is 510, whose low 8 bits are 254. The feather base
// does not wrap and reaches 1020.
INSTANTIATE_TEST_SUITE_P(Times, MatteTimeTest,
                         ::testing::Values(TimeCase{0, 10, 0.0f, 0}, TimeCase{3, 10, 153.0f, 76},
                                           TimeCase{1, 2, 255.0f, 127}, TimeCase{10, 10, 510.0f, 255},
                                           // A duration of 0 is the start.
                                           TimeCase{5, 0, 0.0f, 0},
                                           // Past the end the threshold wraps through its low 8 bits.
                                           TimeCase{20, 10, 1020.0f, 254}));

// Converting NaN, infinity or any float outside the integer's range is undefined in C++, so the
// result for them has to be chosen explicitly. It is 0 here.
TEST(MatteTimeTest, ThresholdOfTimesBeyondAnyInteger) {
    EXPECT_EQ(EdgeThreshold(__builtin_nanf("")), 0);
    EXPECT_EQ(EdgeThreshold(__builtin_inff()), 0);
    EXPECT_EQ(EdgeThreshold(-0.5f / 255.0f), 0);    // truncates to 0
    EXPECT_EQ(EdgeThreshold(-1.5f / 255.0f), 255);  // truncates to -1, whose low 8 bits are 255
}

// The weight is base - (255 - v), held to 0 to 255. A value v therefore starts to change when the
// base reaches 255 - v and is finished 255 later, which is half of the base's run from 0 to 510.
TEST(FeatherWeightTest, RampsLastHalfTheTransition) {
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(FeatherWeight(FeatherBase(0.0f), v), 0.0f) << v;
        EXPECT_EQ(FeatherWeight(FeatherBase(0.5f), v), static_cast<float>(v)) << v;
        EXPECT_EQ(FeatherWeight(FeatherBase(1.0f), v), 255.0f) << v;
    }
    // 153 - (255 - 110) is 8, and 153 - (255 - 101) is -1, held at 0.
    EXPECT_EQ(FeatherWeight(153.0f, 110), 8.0f);
    EXPECT_EQ(FeatherWeight(153.0f, 101), 0.0f);
    // Value 102 sits exactly on the start of its ramp, 153 - 153. Any rounding residue above 153
    // in the base would show here as a small weight instead of 0.
    EXPECT_EQ(FeatherWeight(FeatherBase(FrameTime(3, 10, 0.0)), 102), 0.0f);
    // A NaN time must still give a weight within range, since an ordinary comparison with NaN is
    // false and could let it through a clamp.
    EXPECT_EQ(FeatherWeight(__builtin_nanf(""), 200), 0.0f);
    EXPECT_EQ(FeatherWeight(__builtin_inff(), 0), 255.0f);
}

struct EdgeCase {
    std::int32_t threshold;
    std::vector<std::pair<int, std::int32_t>> weights;  // orderValue, weight
};

class EdgeWeightTest : public ::testing::TestWithParam<EdgeCase> {};

// The weight depends only on v - T: 255 at -3 or less, 192 at -2 and -1, 128 at 0, 64 at 1 and 2,
// and 0 from 3 up. Lower values therefore change first.
TEST_P(EdgeWeightTest, FiveStepsAroundTheThreshold) {
    for (const auto& [v, weight] : GetParam().weights)
        EXPECT_EQ(EdgeWeight(GetParam().threshold, v), weight) << "T " << GetParam().threshold << ", v " << v;
}

// Thresholds 0 and 255 cut the five steps off at the ends of the range. At T 0 value 0 already has
// weight 128, and at T 255 value 255 still has only 128, so a hard edge neither starts as pure In
// nor ends as pure Out.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, EdgeWeightTest,
    ::testing::Values(EdgeCase{0, {{0, 128}, {1, 64}, {2, 64}, {3, 0}, {255, 0}}},
                      EdgeCase{255, {{255, 128}, {254, 192}, {253, 192}, {252, 255}, {0, 255}}},
                      EdgeCase{76, {{73, 255}, {74, 192}, {75, 192}, {76, 128}, {77, 64}, {78, 64}, {79, 0}}},
                      EdgeCase{1, {{0, 192}, {1, 128}, {3, 64}, {4, 0}}}));

// Entry j is the control index for frame position j, j x size / frame rounded down. For 2 onto 4
// the step is 0.5, so 0, 0.5, 1 and 1.5 give 0, 0, 1, 1. A frame size of 0 gives an empty list.
TEST(ControlMappingTest, NearestNeighbour) {
    EXPECT_EQ(ControlColumns(2, 4), (std::vector<std::int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(ControlRows(2, 4), (std::vector<std::int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(ControlColumns(5, 5), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    const std::vector<std::int32_t> halved = ControlColumns(640, 320);
    ASSERT_EQ(halved.size(), 320u);
    for (std::size_t j = 0; j < halved.size(); ++j) ASSERT_EQ(halved[j], static_cast<std::int32_t>(2 * j)) << j;
    EXPECT_TRUE(ControlRows(7, 0).empty());
}

TEST(ControlMappingTest, NeverStepsOutsideTheImage) {
    // Rounded steps that accumulate to the image's size or beyond are held inside it.
    for (std::int32_t size : {3, 7, 100, 480, 1080, 4099})
        for (std::int32_t frame : {1, 9, 333, 1920, 5000, 70001}) {
            // These indices select control pixels, so a single one equal to size would read past a
            // row or past the last row. Long frames such as 70001 give rounding errors the most
            // steps to build up.
            for (std::int32_t i : ControlColumns(size, frame)) ASSERT_TRUE(i >= 0 && i < size) << size << "/" << frame;
            for (std::int32_t i : ControlRows(size, frame)) ASSERT_TRUE(i >= 0 && i < size) << size << "/" << frame;
        }
}

// The pixels start at 40 + 4 x paletteEntries: 1064 for 256 entries, 104 for 16 and 48 for 2. An
// 8-bit image with a colour count of 0 has the full 256 entries, while the other depths take the
// count as it stands.
struct ViewCase {
    const char* what;
    int bits;
    std::uint32_t colours;
    std::size_t paletteEntries;
    std::size_t pixelStart;
};

class ControlViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ControlViewTest, PixelRowsFollowThePalette) {
    const ViewCase& c = GetParam();
    Bytes block = ControlImageBlock(3, 2, c.bits, c.colours, Bytes(4 * c.paletteEntries), Bytes(3 * 2 * (c.bits / 8)));
    ControlImageView view;
    ASSERT_TRUE(ViewControlImage(block.data(), block.size(), view)) << c.what;
    EXPECT_TRUE(view.drawable);
    EXPECT_EQ(view.palette, block.data() + 40);
    EXPECT_EQ(view.pixels - block.data(), static_cast<std::ptrdiff_t>(c.pixelStart)) << c.what;
    // Byte 32 of the header holds the colour count. After the view is made, an 8-bit count of 0
    // reads as 256 in the block itself, so viewing can change the caller's block.
    std::uint32_t written;
    std::memcpy(&written, block.data() + 32, 4);
    EXPECT_EQ(written, c.paletteEntries == 256 && c.bits == 8 ? 256u : c.colours);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ControlViewTest,
                         ::testing::Values(ViewCase{"8 bits, 0 colours used", 8, 0, 256, 1064},
                                           ViewCase{"8 bits, 16 colours", 8, 16, 16, 104},
                                           ViewCase{"16 bits", 16, 0, 0, 40}, ViewCase{"24 bits", 24, 0, 0, 40},
                                           ViewCase{"32 bits", 32, 0, 0, 40},
                                           ViewCase{"24 bits with a palette", 24, 2, 2, 48}));

struct BadViewCase {
    const char* what;
    std::int32_t width, height;
    int bits;
    std::uint32_t colours;
};

class HostileControlViewTest : public ::testing::TestWithParam<BadViewCase> {};

// Each block has the 40-byte header and 64 bytes behind it, with no palette supplied. A header
// asking for more, as 4 x 5 pixels of 4 bytes do with 80, has to be refused before any pixel is
// read.
TEST_P(HostileControlViewTest, HeadersThatDoNotFitTheBlockAreRefused) {
    const BadViewCase& c = GetParam();
    Bytes block = ControlImageBlock(c.width, c.height, c.bits, c.colours, {}, Bytes(64));
    ControlImageView view;
    EXPECT_FALSE(ViewControlImage(block.data(), block.size(), view)) << c.what;
}

// The colour counts are chosen to wrap in 32 bits: 0x40000000 x 4 becomes 0, which would look like
// no palette, and 0xFFFFFFFF x 4 becomes -4, which would place the pixels inside the header. The
// sizes must be worked out in wider arithmetic.
INSTANTIATE_TEST_SUITE_P(Headers, HostileControlViewTest,
                         ::testing::Values(BadViewCase{"zero width", 0, 4, 32, 0},
                                           BadViewCase{"negative height", 4, -4, 32, 0},
                                           BadViewCase{"rows beyond the block", 4, 5, 32, 0},
                                           BadViewCase{"sizes that overflow 32 bits", 0x10000, 0x10001, 32, 0},
                                           BadViewCase{"8 bits with the full palette missing", 4, 4, 8, 0},
                                           BadViewCase{"colour count past the block", 2, 2, 8, 0x40000000},
                                           BadViewCase{"colour count that overflows", 2, 2, 24, 0xFFFFFFFF}));

// One byte less than the 40-byte header is refused, as is a null block of size 0. A 4-bit image
// that fits its block is accepted but marked not drawable, so callers have to look at both the
// return value and the flag.
TEST(ControlViewTest, ShortBlocksAndOtherDepths) {
    ControlImageView view;
    Bytes header(39);
    EXPECT_FALSE(ViewControlImage(header.data(), header.size(), view));
    EXPECT_FALSE(ViewControlImage(nullptr, 0, view));
    Bytes fourBits = ControlImageBlock(4, 4, 4, 16, Bytes(64), Bytes(8));
    ASSERT_TRUE(ViewControlImage(fourBits.data(), fourBits.size(), view));
    EXPECT_FALSE(view.drawable);
}

class MatteRowsTest : public ::testing::Test {
protected:
    // activeLog is shared by every test in the program, so it is set for each test and cleared
    // before callLog is destroyed with the fixture.
    void SetUp() override { activeLog = &callLog; }
    void TearDown() override { activeLog = nullptr; }
    // What the renderer reported through the callbacks.
    CallLog callLog;
};

using Renderer = std::int32_t (*)(Pixel32*, const Pixel32*, std::int32_t, std::int32_t, std::int32_t, float,
                                  const ControlImageView&, const RowCallbacks&);

// Renders a frame and checks every pixel against the weight it should have had.
void ExpectWeights(Renderer render, std::int32_t rows, std::int32_t columns, std::int32_t direction, float t,
                   Bytes& block, const std::vector<float>& weights) {
    // The renderer writes its result over In, so a copy is kept to work out the expected pixels.
    // weights holds one entry per pixel, row after row, and must have rows x columns of them. A
    // failed ASSERT leaves only this helper, and the calling test goes on to its next call.
    const std::size_t pixels = static_cast<std::size_t>(rows) * columns;
    std::vector<Pixel32> in = RandomFrame(pixels, 5);
    const std::vector<Pixel32> original = in;
    const std::vector<Pixel32> out = RandomFrame(pixels, 6);
    ASSERT_EQ(render(in.data(), out.data(), rows, columns, direction, t, View(block), RowCallbacks{}), 1);
    for (std::size_t i = 0; i < pixels; ++i) {
        const Pixel32 expected = BlendMatte(original[i], out[i], weights[i]);
        ASSERT_EQ(in[i], expected) << "first difference at pixel " << i << " (row " << i / columns << ", column "
                                   << i % columns << "): got " << std::hex << in[i] << ", expected " << expected;
    }
}

// At t 0.5 the feather base is 255, which makes each weight equal to its order value. At t 0 and 1
// all weights are 0 or 255 whatever the direction, so the -128 call shows only that such a
// direction is accepted.
TEST_F(MatteRowsTest, FeatheredEdgesAtStartMiddleAndEnd) {
    Bytes block = GreyBlock(4, 1, {0, 100, 254, 255});
    // At t 0.5 with direction 0 the weight is 255 - brightness: black takes Out, white keeps In.
    ExpectWeights(FeatheredMatteRows, 1, 4, 0, 0.5f, block, {255, 155, 1, 0});
    ExpectWeights(FeatheredMatteRows, 1, 4, 1, 0.5f, block, {0, 100, 254, 255});
    ExpectWeights(FeatheredMatteRows, 1, 4, 0, 0.0f, block, {0, 0, 0, 0});
    ExpectWeights(FeatheredMatteRows, 1, 4, -128, 1.0f, block, {255, 255, 255, 255});
}

TEST_F(MatteRowsTest, HardEdgeAtStartAndEnd) {
    Bytes block = GreyBlock(6, 1, {255, 254, 253, 252, 0, 1});
    // Direction 0 orders by 255 - brightness: the brightest change first.
    ExpectWeights(HardMatteRows, 1, 6, 0, 0.0f, block, {128, 64, 64, 0, 0, 0});
    // At t 1 the threshold is 255. Brightness 0 has order value 255 and gets 128, brightness 1 has
    // 254 and gets 192, and the four bright pixels lie at least 3 below and get 255.
    ExpectWeights(HardMatteRows, 1, 6, 0, 1.0f, block, {255, 255, 255, 255, 128, 192});
    ExpectWeights(HardMatteRows, 1, 6, 1, 0.0f, block, {0, 0, 0, 0, 128, 64});
}

// At weight 0 the blend adds nothing to p, so In must come back exactly, with no rounding, even
// when the 3 x 3 control image is stretched over 7 rows of 5.
TEST_F(MatteRowsTest, InImageStaysBitForBitAtTheStart) {
    Bytes block = GreyBlock(3, 3, {0, 40, 80, 120, 160, 200, 240, 250, 255});
    std::vector<Pixel32> in = RandomFrame(7 * 5, 9);
    const std::vector<Pixel32> original = in;
    const std::vector<Pixel32> out = RandomFrame(7 * 5, 10);
    ASSERT_EQ(FeatheredMatteRows(in.data(), out.data(), 7, 5, 0, 0.0f, View(block), RowCallbacks{}), 1);
    EXPECT_TRUE(in == original);
}

// Palette entries and pixels are stored blue, green, red. The palette's size divided by 4 becomes
// the colour count, so an empty palette gives 0.
struct DepthCase {
    const char* what;
    int bits;
    Bytes palette;
    Bytes pixel;
    int controlValue;
};

class ControlValueTest : public MatteRowsTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ControlValueTest, LargestOfRedGreenBlue) {
    const DepthCase& c = GetParam();
    Bytes block = ControlImageBlock(1, 1, c.bits, static_cast<std::uint32_t>(c.palette.size() / 4), c.palette, c.pixel);
    // Feathered at t 0.5, direction set: the weight is the control value itself.
    ExpectWeights(FeatheredMatteRows, 2, 3, 1, 0.5f, block, std::vector<float>(6, static_cast<float>(c.controlValue)));
    // The added half puts t x 255 in the middle of its whole number, so float rounding cannot drop
    // the threshold to the value below. Weight 128 then appears only if the control value equals T
    // exactly.
    ExpectWeights(HardMatteRows, 1, 1, 1, (c.controlValue + 0.5f) / 255.0f, block, {128});  // T is the value
}

// A 16-bit pixel has 5-bit fields shifted left by 3, so white is 31 x 8 = 248 and not 255. Bytes
// A0 02 are 0x02A0, whose green field is 21, giving 168. An index past the palette counts as 0
// instead of reading whatever follows.
INSTANTIATE_TEST_SUITE_P(
    Depths, ControlValueTest,
    ::testing::Values(DepthCase{"8-bit palette entry 10/200/30", 8, {30, 200, 10, 0}, {0}, 200},
                      DepthCase{"8-bit red is byte 2", 8, {0, 0, 0, 0, 1, 2, 250, 9}, {1}, 250},
                      DepthCase{"8-bit index beyond the palette", 8, {90, 90, 90, 0}, {7}, 0},
                      DepthCase{"16-bit white", 16, {}, {0xFF, 0x7F}, 248},
                      DepthCase{"16-bit bit 15 not read", 16, {}, {0x00, 0x80}, 0},
                      DepthCase{"16-bit green field", 16, {}, {0xA0, 0x02}, 168},
                      DepthCase{"24-bit grey 200", 24, {}, {200, 200, 200}, 200},
                      DepthCase{"24-bit blue", 24, {}, {201, 3, 4}, 201},
                      DepthCase{"32-bit grey 200, byte 3 not read", 32, {}, {200, 200, 200, 255}, 200}));

TEST_F(MatteRowsTest, TwoByTwoImageOntoFourByFour) {
    // Rows in memory: 10, 20 / 30, 40; each covers a 2 x 2 quarter of the frame.
    Bytes block = GreyBlock(2, 2, {10, 20, 30, 40});
    std::vector<float> weights;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) weights.push_back(static_cast<float>(10 + 10 * (x / 2) + 20 * (y / 2)));
    ExpectWeights(FeatheredMatteRows, 4, 4, 1, 0.5f, block, weights);
}

// With no rows the frame pointers may be null. An undrawable control image leaves In alone. Both
// return 1, the same as a finished frame, so the return value does not show that anything was
// drawn.
TEST_F(MatteRowsTest, NothingToDrawCallsNothing) {
    Bytes block = GreyBlock(1, 1, {0});
    EXPECT_EQ(
        FeatheredMatteRows(nullptr, nullptr, 0, 5, 0, 0.5f, View(block), RowCallbacks{LogProgress, LogAbort}), 1);
    Bytes fourBits = ControlImageBlock(2, 2, 4, 16, Bytes(64), Bytes(2));
    ControlImageView view;
    ASSERT_TRUE(ViewControlImage(fourBits.data(), fourBits.size(), view));
    std::vector<Pixel32> in = RandomFrame(4, 3);
    const std::vector<Pixel32> original = in;
    EXPECT_EQ(HardMatteRows(in.data(), in.data(), 2, 2, 0, 0.5f, view, RowCallbacks{LogProgress, LogAbort}), 1);
    EXPECT_TRUE(in == original);
    EXPECT_TRUE(callLog.progress.empty());
    EXPECT_EQ(callLog.abortCalls, 0);
}

// The 256 x 1 control image lies over a 256 x 256 frame, so column v has control value v on every
// row. In is rebuilt for each p because the renderer overwrites it.
TEST_F(MatteRowsTest, EveryByteBlendsAsTheBlendFormulaSays) {
    // All 256 control values along the columns, every Out byte down the rows,
    // every In byte in turn: each (p, q, weight) at two times.
    std::vector<int> values(256);
    for (int v = 0; v < 256; ++v) values[v] = v;
    Bytes block = GreyBlock(256, 1, values);
    const ControlImageView view = View(block);
    std::vector<Pixel32> out(256 * 256);
    for (int q = 0; q < 256; ++q)
        for (int v = 0; v < 256; ++v) out[q * 256 + v] = 0x01010101u * static_cast<Pixel32>(q);
    // The two times reach both ends of the clamp. At 0.3 the base is about 153 and values up to
    // 102 get weight 0; at 0.77 it is about 392.7 and values from 118 up get 255.
    for (const float t : {0.3f, 0.77f}) {
        const float base = FeatherBase(t);
        for (int p = 0; p < 256; ++p) {
            std::vector<Pixel32> in(256 * 256, 0x01010101u * static_cast<Pixel32>(p));
            ASSERT_EQ(FeatheredMatteRows(in.data(), out.data(), 256, 256, 1, t, view, RowCallbacks{}), 1);
            for (int q = 0; q < 256; ++q)
                for (int v = 0; v < 256; ++v) {
                    const Pixel32 expected = BlendMatte(0x01010101u * p, out[q * 256 + v], FeatherWeight(base, v));
                    ASSERT_EQ(in[q * 256 + v], expected) << "t " << t << ", p " << p << ", q " << q << ", v " << v;
                }
        }
    }
}

// The same image is shrunk to 5 rows of 7 and stretched to 301 rows of 203. Only the return values
// are checked here, so wrong pixels would not fail this test.
TEST_F(MatteRowsTest, LargerControlImageIsSampledNotOverrun) {
    // A control image larger than the frame, exactly as large as its block:
    // the sanitizer build catches any read past it.
    const std::int32_t width = 37, height = 23;
    std::vector<int> values;
    for (int i = 0; i < width * height; ++i) values.push_back(i % 256);
    Bytes block = GreyBlock(width, height, values);
    std::vector<Pixel32> in = RandomFrame(5 * 7, 1), out = RandomFrame(5 * 7, 2);
    EXPECT_EQ(FeatheredMatteRows(in.data(), out.data(), 5, 7, 1, 0.3f, View(block), RowCallbacks{}), 1);
    std::vector<Pixel32> bigIn = RandomFrame(301 * 203, 1), bigOut = RandomFrame(301 * 203, 2);
    EXPECT_EQ(HardMatteRows(bigIn.data(), bigOut.data(), 301, 203, 0, 0.7f, View(block), RowCallbacks{}), 1);
}

}  // namespace

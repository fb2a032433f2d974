/*
 * Pins the luminance fade from the time of a frame down to single bytes. A time becomes an offset
 * from -255 to 255, the offset and a pixel's brightness become a weight from 0 to 255, and the
 * weight blends the Out pixel into the In pixel in place. Worked tables cover these steps one at a
 * time, then whole frames are compared with the plain reference functions. The last tests cover
 * reading and writing the stored settings, including blocks too short to hold them.
 */
#include "luma_fade.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "field_times.h"
#include "luma_fade_reference.h"
#include "luma_fade_settings.h"
#include "test_frames.h"

namespace {

struct OffsetCase {
    float t;
    std::int32_t offset;
};

class LumaFadeOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(LumaFadeOffsetTest, TruncatesTheShiftOfTheFrame) { EXPECT_EQ(LumaFadeOffset(GetParam().t), GetParam().offset); }

// The offsets follow 510 * t - 255, truncated towards zero. For t = 0.1 exact arithmetic gives
// -204, but the nearest float is slightly larger, so the value lies just above -204 and becomes
// -203. For 0.7 the float is slightly smaller, so 102 becomes 101.
INSTANTIATE_TEST_SUITE_P(
    Times, LumaFadeOffsetTest,
    ::testing::Values(OffsetCase{0.0f, -255}, OffsetCase{1.0f, 255}, OffsetCase{0.5f, 0},
                      // The floats nearest 0.1, 0.3 and 0.7 lie above, above and below them.
                      OffsetCase{FrameTime(1, 10, 0.0), -203}, OffsetCase{FrameTime(3, 10, 0.0), -101},
                      OffsetCase{FrameTime(7, 10, 0.0), 101},
                      // Outside the transition: the nearer end; NaN: the start.
                      OffsetCase{-0.5f, -255}, OffsetCase{2.0f, 255}, OffsetCase{1e30f, 255},
                      OffsetCase{-__builtin_inff(), -255}, OffsetCase{__builtin_nanf(""), -255}));

TEST(LumaFadeOffsetRangeTest, AgreesWithThePlainRuleForEveryFrameTime) {
    for (std::int32_t duration = 1; duration <= 120; ++duration)
        for (std::int32_t position = 0; position <= duration; ++position) {
            // Covers the frame positions of transitions 1 to 120 frames long, both ends included,
            // because the truncation can change by one with the tiniest error in t.
            const float t = FrameTime(position, duration, 0.0);
            ASSERT_EQ(LumaFadeOffset(t), ReferenceLumaFadeOffset(t)) << position << " / " << duration;
        }
}

struct WeightCase {
    const char* what;
    Pixel32 in, out;
    // A nonzero source takes the brightness from the In pixel, zero from the Out pixel. A nonzero
    // direction lets bright pixels go first, zero dark ones.
    std::int32_t offset, direction, source, weight;
};

class LumaFadeWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(LumaFadeWeightTest, SchedulesEachPixelByItsBrightness) {
    const WeightCase& c = GetParam();
    EXPECT_EQ(LumaFadeWeight(c.in, c.out, c.offset, c.direction, c.source), c.weight) << c.what;
}

// Both have full alpha, so black would count as bright if alpha were taken into the maximum.
constexpr Pixel32 kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// The weight is brightness plus offset, held within 0 to 255, with 255 - brightness used instead
// when direction is 0. A brightness of 200 at offset 0 thus gives 200, or 55 reversed. White at
// -254 gives 1, and black gets there only at offset 1. PackPixel takes blue, green, red, then
// alpha.
INSTANTIATE_TEST_SUITE_P(
    Schedules, LumaFadeWeightTest,
    ::testing::Values(
        // The defaults: the Out image's brightness, bright pixels first.
        WeightCase{"white starts at once", kBlack, kWhite, -254, 1, 0, 1},
        WeightCase{"white done at half time", kBlack, kWhite, 0, 1, 0, 255},
        WeightCase{"black waits until half time", kWhite, kBlack, 0, 1, 0, 0},
        WeightCase{"black just after half time", kWhite, kBlack, 1, 1, 0, 1},
        WeightCase{"black short of the end", kWhite, kBlack, 254, 1, 0, 254},
        WeightCase{"black at the end", kWhite, kBlack, 255, 1, 0, 255},
        // Dark pixels first.
        WeightCase{"reversed: black starts at once", kWhite, kBlack, -254, 0, 0, 1},
        WeightCase{"reversed: white waits", kBlack, kWhite, 0, 0, 0, 0},
        WeightCase{"reversed: grey at half time", 0, PackPixel(0, 200, 0, 0), 0, 0, 0, 55},
        // The In image's brightness.
        WeightCase{"In drives", PackPixel(0, 0, 128, 0), kWhite, 0, 1, 1, 128},
        WeightCase{"In drives, reversed", PackPixel(0, 0, 128, 0), kWhite, 0, 0, 1, 127},
        // The largest of red, green and blue alone: alpha and the other bytes take no part.
        WeightCase{"blue largest", 0, PackPixel(200, 10, 30, 0), 0, 1, 0, 200},
        WeightCase{"green largest", 0, PackPixel(0, 200, 199, 77), 0, 1, 0, 200},
        WeightCase{"red largest", 0, PackPixel(199, 0, 200, 255), 0, 1, 0, 200},
        WeightCase{"opaque black", 0, kBlack, 0, 1, 0, 0},
        // Settings bytes widened with their sign: 0x80 and 0xFF count as set.
        WeightCase{"direction byte 0x80", 0, PackPixel(0, 200, 0, 0), 0, -128, 0, 200},
        WeightCase{"source byte 0xFF", PackPixel(0, 0, 128, 0), kWhite, 0, 1, -1, 128}),
    [](const ::testing::TestParamInfo<WeightCase>& info) { return "case" + std::to_string(info.index); });

struct PixelCase {
    const char* what;
    Pixel32 in, out;
    std::int32_t offset, direction, source;
    Pixel32 expected;
};

class LumaFadePixelTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(LumaFadePixelTest, BlendsAllFourBytesAtTheWeight) {
    const PixelCase& c = GetParam();
    // LumaFadeRow writes its result over the In pixel, so it works on a copy of the constant test
    // parameter.
    Pixel32 pixel = c.in;
    LumaFadeRow(&pixel, &c.out, 1, c.offset, c.direction, c.source);
    EXPECT_EQ(pixel, c.expected) << c.what << ": got " << std::hex << pixel << ", expected " << c.expected;
}

// Each byte becomes p + (((q - p) * weight) >> 8), with the shift rounding down even for negative
// differences. That makes weight 255 uneven: from 10 to 20, 2550 / 256 rounds down to 9 and gives
// 19, while from 20 to 10, -2550 / 256 rounds down to -10 and reaches 10. The same formula applies
// to alpha, so 255 at weight 200 over 0 gives 199.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, LumaFadePixelTest,
    ::testing::Values(
        // At t = 1 the weight is 255, not 256: the Out image is approached, not copied.
        PixelCase{"end, In 0 and Out 255", 0x00000000u, 0xFFFFFFFFu, 255, 1, 0, 0xFEFEFEFEu},
        PixelCase{"end, In 255 and Out 0", 0xFFFFFFFFu, 0x00000000u, 255, 1, 0, 0x00000000u},
        PixelCase{"weight 255, p < q gives q - 1", PackPixel(10, 10, 10, 10), PackPixel(20, 20, 20, 20), 255, 1, 0,
                  PackPixel(19, 19, 19, 19)},
        PixelCase{"weight 255, p >= q gives q", PackPixel(20, 20, 20, 20), PackPixel(10, 10, 10, 10), 255, 1, 0,
                  PackPixel(10, 10, 10, 10)},
        PixelCase{"half time: weight 200", 0, PackPixel(50, 200, 100, 255), 0, 1, 0, PackPixel(39, 156, 78, 199)},
        PixelCase{"half time reversed: weight 55", 0, PackPixel(50, 200, 100, 255), 0, 0, 0,
                  PackPixel(10, 42, 21, 54)},
        PixelCase{"In drives: weight 128", PackPixel(0, 0, 128, 0), 0xFFFFFFFFu, 0, 1, 1,
                  PackPixel(127, 127, 191, 127)},
        PixelCase{"start keeps In", 0x12345678u, 0xFFFFFFFFu, -255, 1, 0, 0x12345678u}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return "case" + std::to_string(info.index); });

TEST(LumaFadeRowsTest, MatchesThePlainRuleForEverySettingAndTime) {
    // 23 columns is a multiple of neither 4 nor 8, so code that handles pixels in such groups also
    // has to deal with a remainder in each row.
    const std::int32_t rows = 9, columns = 23;
    const std::vector<Pixel32> in = RandomFrame(rows * columns, 21), out = RandomFrame(rows * columns, 22);
    for (const std::int32_t direction : {0, 1, -128})
        for (const std::int32_t source : {0, 1, -1})
            for (std::int32_t position = 0; position <= 10; ++position) {
                const float t = FrameTime(position, 10, 0.0);
                // Worked out by the reference, not by LumaFadeOffset, so a wrong offset inside
                // LumaFadeRows shows up as differing pixels.
                const std::int32_t offset = ReferenceLumaFadeOffset(t);
                // A fresh copy for each setting, because the rows are blended in place and a
                // second pass would start from already faded pixels.
                std::vector<Pixel32> frame = in;
                EXPECT_EQ(LumaFadeRows(frame.data(), out.data(), rows, columns, t, direction, source, RowCallbacks{}),
                          rows);
                for (std::size_t i = 0; i < frame.size(); ++i) {
                    const Pixel32 expected = ReferenceLumaFade(in[i], out[i], offset, direction, source);
                    ASSERT_EQ(frame[i], expected) << "direction " << direction << " source " << source << " t " << t
                                                  << ": first difference at pixel " << i << ", got " << std::hex
                                                  << frame[i] << ", expected " << expected;
                }
            }
}

// At time 0 the offset is -255, so even a brightness of 255 has weight 0 in either direction, and
// adding nothing leaves the In bytes as they were.
TEST(LumaFadeRowsTest, TheStartKeepsTheInImageBitForBit) {
    const std::vector<Pixel32> in = RandomFrame(640, 23), out = RandomFrame(640, 24);
    for (const std::int32_t direction : {0, 1})
        for (const std::int32_t source : {0, 1}) {
            std::vector<Pixel32> frame = in;
            LumaFadeRows(frame.data(), out.data(), 20, 32, 0.0f, direction, source, RowCallbacks{});
            EXPECT_EQ(frame, in);
        }
}

// A block of exactly the given bytes on the heap, so that a read past it fails
// under AddressSanitizer.
std::unique_ptr<std::int8_t[]> StoredBlock(std::vector<std::int8_t> bytes) {
    // A zero size gives a valid pointer to an array with no elements, so even reading the first
    // byte of an empty block is caught. The caller must keep the returned owner alive while using
    // the pointer.
    auto block = std::make_unique<std::int8_t[]>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) block[i] = bytes[i];
    return block;
}

struct StoredCase {
    std::vector<std::int8_t> bytes;
    std::int8_t source, direction;
};

TEST(LumaFadeSettingsTest, ReadsOnlyTheBytesTheBlockHolds) {
    // Byte 0 is the source and byte 1 the direction, returned as stored: -128 and -1 come back
    // unchanged, not reduced to 1. Bytes after those two do not matter. The defaults are source 0
    // and direction 1, filled in separately, so a block holding just {1} reads as source 1,
    // direction 1.
    for (const StoredCase& c : {StoredCase{{0, 1, 0, 0}, 0, 1}, StoredCase{{1, 0, 0, 0}, 1, 0},
                                StoredCase{{-128, -1, 7, 7}, -128, -1}, StoredCase{{0, 0, 0, 0, 9, 9}, 0, 0},
                                // Short blocks: what is missing reads as the default.
                                StoredCase{{1, 0}, 1, 0}, StoredCase{{1}, 1, 1}, StoredCase{{}, 0, 1}}) {
        const auto block = StoredBlock(c.bytes);
        const LumaFadeSettings settings = ReadLumaFadeSettings(block.get(), c.bytes.size());
        EXPECT_EQ(settings.lumaSource, c.source) << c.bytes.size() << " bytes";
        EXPECT_EQ(settings.fadeDirection, c.direction) << c.bytes.size() << " bytes";
    }
    // A null block gives both defaults even though the size claims four bytes.
    const LumaFadeSettings none = ReadLumaFadeSettings(nullptr, 4);
    EXPECT_EQ(none.lumaSource, 0);
    EXPECT_EQ(none.fadeDirection, 1);
}

TEST(LumaFadeSettingsTest, WritesBytesZeroAndOneAsFarAsTheBlockReaches) {
    const LumaFadeSettings chosen = {1, 0, {0, 0}};
    for (std::size_t size = 0; size <= 6; ++size) {
        // 0x55 is neither 0 nor 1, so a byte that was written can be told from one left alone.
        std::vector<std::int8_t> before(size, 0x55);
        const auto block = StoredBlock(before);
        WriteLumaFadeSettings(chosen, block.get(), size);
        for (std::size_t i = 0; i < size; ++i) {
            // Only the first two bytes may change, even though the settings value has two more
            // zero bytes after them. With size 1 just the source is written, and with size 0
            // nothing is.
            const std::int8_t expected = i == 0 ? 1 : i == 1 ? 0 : 0x55;
            EXPECT_EQ(block[i], expected) << "byte " << i << " of " << size;
        }
    }
    WriteLumaFadeSettings(chosen, nullptr, 4);  // nothing to write into
}

}  // namespace

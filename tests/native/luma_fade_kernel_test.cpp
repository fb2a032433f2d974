// The luminance fade's vector row kernels write exactly the reference's words:
// random rows of many widths, odd ones among them, starting at every alignment
// of the In and the Out row, for every shift of the frame and every setting.
// Every output word and the guard words around the row are compared, and the
// Out row must stay as it was. Built natively and for Windows, where the
// 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "luma_fade.h"
#include "test_frames.h"

namespace {

// One row's settings: the frame's shift and the two settings bytes, widened
// with their sign.
struct LumaRowSettings {
    std::int32_t fadeOffset, fadeDirection, lumaSource;
};

// Every shift with each choice of direction and source once; the settings
// bytes 0x80 and 0xFF and 0x7F as set at the shifts around the ends and the
// middle; shifts past -255 and 255, which hold the weights at their ends.
const std::vector<LumaRowSettings>& SettingsTable() {
    static const std::vector<LumaRowSettings> table = [] {
        std::vector<LumaRowSettings> settings;
        for (std::int32_t offset = -255; offset <= 255; ++offset) {
            settings.push_back({offset, 1, 0});
            settings.push_back({offset, 0, 1});
        }
        for (const std::int32_t direction : {0, 1, -128, 127})
            for (const std::int32_t source : {0, 1, -128, -1})
                for (const std::int32_t offset : {-1000, -256, -255, -254, -128, -1, 0, 1, 128, 254, 255, 256, 1000})
                    settings.push_back({offset, direction, source});
        return settings;
    }();
    return table;
}

// A row kernel in the one-parameter form of the shared checker: parameter is
// an index into SettingsTable().
using RowKernel = void (*)(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter);

template <LumaFadeRowFn kRow>
void RowAt(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    const LumaRowSettings& s = SettingsTable()[static_cast<std::size_t>(parameter)];
    kRow(in, out, count, s.fadeOffset, s.fadeDirection, s.lumaSource);
}

struct RowKernelCase {
    const char* name;
    RowKernel reference;
    RowKernel optimised;
    bool (*available)();
};

void PrintTo(const RowKernelCase& c, std::ostream* os) { *os << c.name; }

bool Always() { return true; }

const std::vector<RowKernelCase>& KernelTable() {
    static const std::vector<RowKernelCase> table = {
        {"LumaFadeRow", RowAt<LumaFadeRowReference>, RowAt<LumaFadeRow>, Always},
#if defined(__SSE2__)
        {"LumaFadeRowSse2", RowAt<LumaFadeRowReference>, RowAt<LumaFadeRowSse2>, Always},
        {"LumaFadeRowAvx2", RowAt<LumaFadeRowReference>, RowAt<LumaFadeRowAvx2>, LumaFadeRowAvx2Runs},
#endif
    };
    return table;
}

constexpr std::int32_t kGuardWords = 16;
constexpr std::int32_t kMaxOffset = 3;
// Around every vector width and its halves and doubles, plus a whole picture row.
constexpr std::int32_t kWidths[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12, 13,
                                    15, 16, 17, 23, 31, 32, 33, 63, 64, 65, 127, 129, 255, 1921};

// Random words, or words whose bytes come from the ends and the middle of the
// byte range, where ties of the largest colour byte and the clamps meet.
enum class Data { Random, Extremes };

std::vector<std::uint32_t> Words(std::size_t count, Data data, std::uint64_t seed) {
    static const std::uint8_t kBytes[] = {0, 1, 2, 127, 128, 129, 254, 255};
    std::vector<std::uint32_t> words = RandomFrame(count, seed);
    if (data == Data::Extremes)
        for (std::uint32_t& w : words) {
            std::uint32_t mixed = 0;
            for (int b = 0; b < 4; ++b) mixed |= std::uint32_t{kBytes[(w >> (8 * b)) & 7]} << (8 * b);
            w = mixed;
        }
    return words;
}

std::string Hex(std::uint32_t w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(w));
    return text;
}

// Where word i of a buffer lies relative to a row of width words at start.
std::string Place(std::size_t i, std::int32_t start, std::int32_t width) {
    const long long at = static_cast<long long>(i) - start;
    if (at < 0) return "guard word " + std::to_string(-at) + " before the row";
    if (at >= width) return "guard word " + std::to_string(at - width + 1) + " after the row";
    return "word " + std::to_string(at);
}

std::string Describe(std::int32_t parameter) {
    const LumaRowSettings& s = SettingsTable()[static_cast<std::size_t>(parameter)];
    return "offset " + std::to_string(s.fadeOffset) + ", direction " + std::to_string(s.fadeDirection) +
           ", source " + std::to_string(s.lumaSource);
}

// "" when the optimised kernel matches its reference everywhere; otherwise the
// first difference: the case, the word, both values and the inputs.
std::string CompareRowKernels(const RowKernelCase& k, const std::vector<std::int32_t>& parameters) {
    std::uint64_t seed = 1;
    for (const Data data : {Data::Random, Data::Extremes})
        for (const std::int32_t width : kWidths)
            for (std::int32_t inOffset = 0; inOffset <= kMaxOffset; ++inOffset)
                for (std::int32_t outOffset = 0; outOffset <= kMaxOffset; ++outOffset) {
                    const std::size_t size = static_cast<std::size_t>(2 * kGuardWords + kMaxOffset + width);
                    const std::vector<std::uint32_t> in = Words(size, data, ++seed);
                    const std::vector<std::uint32_t> out = Words(size, data, ++seed);
                    const std::int32_t inStart = kGuardWords + inOffset, outStart = kGuardWords + outOffset;
                    for (const std::int32_t parameter : parameters) {
                        std::vector<std::uint32_t> expected = in, actual = in, outSeen = out;
                        k.reference(expected.data() + inStart, out.data() + outStart, width, parameter);
                        k.optimised(actual.data() + inStart, outSeen.data() + outStart, width, parameter);
                        const auto where = [&] {
                            return std::string(k.name) + ", " + Describe(parameter) + ", width " +
                                   std::to_string(width) + ", In row at +" + std::to_string(inOffset) +
                                   ", Out row at +" + std::to_string(outOffset) +
                                   (data == Data::Random ? ", random words" : ", extreme bytes");
                        };
                        for (std::size_t i = 0; i < size; ++i) {
                            if (actual[i] == expected[i]) continue;
                            const std::size_t o = i - inStart + outStart;
                            return where() + ": " + Place(i, inStart, width) + " is " + Hex(actual[i]) +
                                   ", the reference gives " + Hex(expected[i]) + " (In " + Hex(in[i]) +
                                   (o < size ? ", Out " + Hex(out[o]) : std::string()) + ")";
                        }
                        for (std::size_t i = 0; i < size; ++i)
                            if (outSeen[i] != out[i])
                                return where() + ": the Out row changed at " + Place(i, outStart, width) + ": " +
                                       Hex(out[i]) + " became " + Hex(outSeen[i]);
                    }
                }
    return "";
}

std::vector<std::int32_t> EverySetting() {
    std::vector<std::int32_t> all(SettingsTable().size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
    return all;
}

class LumaFadeKernelTest : public ::testing::TestWithParam<RowKernelCase> {};

TEST_P(LumaFadeKernelTest, MatchesTheReferenceOnEveryWordAndGuard) {
    const RowKernelCase& kernel = GetParam();
    if (!kernel.available()) GTEST_SKIP() << "this processor lacks the kernel's instructions";
    const std::string difference = CompareRowKernels(kernel, EverySetting());
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Kernels, LumaFadeKernelTest, ::testing::ValuesIn(KernelTable()),
                         [](const ::testing::TestParamInfo<RowKernelCase>& info) { return info.param.name; });

// The checker itself: a kernel that differs in one word is caught and said
// where, and so is a write past the row.
void OffByOneAtWordFive(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    RowAt<LumaFadeRowReference>(in, out, count, parameter);
    if (count > 5) in[5] ^= 1;
}
void WritesPastTheRow(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    RowAt<LumaFadeRowReference>(in, out, count, parameter);
    if (count == 7) in[count] = 0;
}

TEST(LumaFadeKernelCheckerTest, ReportsTheFirstDifferingWordAndAnyWriteOutsideTheRow) {
    const std::string word =
        CompareRowKernels({"broken", RowAt<LumaFadeRowReference>, OffByOneAtWordFive, Always}, {0});
    EXPECT_NE(word.find("broken, offset -255, direction 1, source 0, width 6, In row at +0, Out row at +0, random "
                        "words: word 5 is"),
              std::string::npos)
        << word;
    const std::string guard =
        CompareRowKernels({"spill", RowAt<LumaFadeRowReference>, WritesPastTheRow, Always}, {0});
    EXPECT_NE(guard.find("width 7, In row at +0, Out row at +0, random words: guard word 1 after the row is "
                         "0x00000000"),
              std::string::npos)
        << guard;
}

// Whole frames through each kernel, at times from before the start to past the
// end and NaN: the same words and the same result as the reference.
TEST(LumaFadeKernelFrameTest, EveryKernelRendersTheReferencesFrame) {
    const std::int32_t rows = 7, columns = 45;
    const std::size_t shift = 1;  // rows that start off any vector boundary
    const std::size_t words = rows * columns + shift;
    const std::vector<Pixel32> in = RandomFrame(words, 31), out = RandomFrame(words, 32);
    const float times[] = {-1.0f, -0.0f, 0.0f, 1e-7f, 0.1f, 0.3f, 0.5f, 0.5f + 1e-7f, 0.7f, 0.999f, 1.0f, 1.5f,
                           __builtin_inff(), __builtin_nanf("")};
    for (const LumaFadeKernel kernel : {LumaFadeKernel::Sse2, LumaFadeKernel::Avx2}) {
        if (!LumaFadeKernelRuns(kernel)) continue;
        for (const float t : times)
            for (const std::int32_t direction : {0, 1})
                for (const std::int32_t source : {0, 1}) {
                    std::vector<Pixel32> expected = in, actual = in;
                    const std::int32_t expectedResult =
                        LumaFadeRowsWith(LumaFadeKernel::Reference, expected.data() + shift, out.data() + shift, rows,
                                         columns, t, direction, source, nullptr, nullptr);
                    const std::int32_t actualResult =
                        LumaFadeRowsWith(kernel, actual.data() + shift, out.data() + shift, rows, columns, t,
                                         direction, source, nullptr, nullptr);
                    ASSERT_EQ(actualResult, expectedResult);
                    for (std::size_t i = 0; i < expected.size(); ++i)
                        ASSERT_EQ(actual[i], expected[i])
                            << "kernel " << static_cast<int>(kernel) << ", t " << t << ", direction " << direction
                            << ", source " << source << ": first difference at word " << i << ", got " << std::hex
                            << actual[i] << ", reference " << expected[i];
                }
    }
}

TEST(LumaFadeKernelFrameTest, TheRenderUsesTheFastestKernel) {
    EXPECT_TRUE(LumaFadeKernelRuns(FastestLumaFadeKernel()));
#if defined(__SSE2__)
    EXPECT_NE(FastestLumaFadeKernel(), LumaFadeKernel::Reference);
    EXPECT_EQ(FastestLumaFadeKernel() == LumaFadeKernel::Avx2, LumaFadeRowAvx2Runs());
#endif
}

}  // namespace

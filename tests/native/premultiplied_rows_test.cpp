// The vector rows that take straight words to premultiplied form and back,
// against the word functions they must agree with: every colour at every
// alpha in every channel, then rows of many widths and alignments, in place
// and with streaming stores, where a mix that left a pixel or took it whole
// gives the input's word back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "premultiplied_rows.h"
#include "test_frames.h"

namespace {

class PremultipliedRowsTest : public ::testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        if (!SimdLevelRuns(GetParam())) GTEST_SKIP() << SimdLevelName(GetParam()) << " does not run here";
    }
};

// Every (colour, alpha) pair in each colour channel (the colour in blue,
// mixed up in green and red), twice: with alpha changing from word to word,
// so that every vector holds many, then with the colour changing, so that
// whole vectors of one alpha (opaque or clear among them) come too.
std::vector<Pixel32> EveryColourAtEveryAlpha() {
    std::vector<Pixel32> words;
    const auto word = [](Pixel32 colour, Pixel32 alpha) {
        return alpha << 24 | (colour * 97 + 13) % 256 << 16 | (255 - colour) << 8 | colour;
    };
    for (Pixel32 colour = 0; colour < 256; ++colour)
        for (Pixel32 alpha = 0; alpha < 256; ++alpha) words.push_back(word(colour, alpha));
    for (Pixel32 alpha = 0; alpha < 256; ++alpha)
        for (Pixel32 colour = 0; colour < 256; ++colour) words.push_back(word(colour, alpha));
    return words;
}

std::string Hex(Pixel32 word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(word));
    return text;
}

// The words in each input, the second's in reverse order.
TEST_P(PremultipliedRowsTest, PremultipliesEveryColourAtEveryAlphaAsTheWordFunction) {
    const std::vector<Pixel32> first = EveryColourAtEveryAlpha();
    const std::vector<Pixel32> second(first.rbegin(), first.rend());
    std::vector<Pixel32> toFirst(first.size()), toSecond(first.size());
    Pixel32 all = 0xFFFFFFFFu;
    for (const Pixel32 w : first) all &= w;
    EXPECT_EQ(PremultiplyRowsAt(GetParam())(toFirst.data(), toSecond.data(), first.data(), second.data(),
                                            static_cast<std::int32_t>(first.size())),
              all);
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(toFirst[i], Premultiplied(first[i])) << "word " << Hex(first[i]);
        ASSERT_EQ(toSecond[i], Premultiplied(second[i])) << "word " << Hex(second[i]) << " of the second input";
    }
}

// Mixed words of every colour at every alpha, a colour above its alpha among
// them, that match neither input's premultiplied word.
TEST_P(PremultipliedRowsTest, StraightensEveryColourAtEveryAlphaAsTheWordFunction) {
    const std::vector<Pixel32> mixed = EveryColourAtEveryAlpha();
    std::vector<Pixel32> unlike(mixed.size()), row(mixed.size());
    for (std::size_t i = 0; i < mixed.size(); ++i) unlike[i] = ~mixed[i];
    StraightenMixRowAt(GetParam())(row.data(), mixed.data(), unlike.data(), unlike.data(), unlike.data(),
                                   unlike.data(), static_cast<std::int32_t>(mixed.size()), RowStore::Cached);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(row[i], Straightened(mixed[i])) << "word " << Hex(mixed[i]);
}

// Where each row's output goes: a row of its own, or over one of its inputs.
enum class Into { Own, First, Second, Mixed };

struct RowCase {
    Into into;
    RowStore store;
};

// Random straight rows whose mix left some pixels, took some whole from the
// second input, took some that both inputs share in premultiplied form (the
// first input's word then), and mixed the rest; at every width around the
// vector sizes and every start of dst within a vector, with guard words
// around dst that must stay as they were.
TEST_P(PremultipliedRowsTest, RowsOfEveryWidthAndAlignmentGiveTheWordFunctionsWords) {
    const PremultiplyRowsFn premultiply = PremultiplyRowsAt(GetParam());
    const StraightenMixRowFn straighten = StraightenMixRowAt(GetParam());
    constexpr std::int32_t kGuard = 8;
    constexpr RowCase kCases[] = {{Into::Own, RowStore::Cached},     {Into::Own, RowStore::Streaming},
                                  {Into::First, RowStore::Cached},   {Into::Second, RowStore::Cached},
                                  {Into::Mixed, RowStore::Cached}};
    std::uint64_t seed = 5;
    for (const RowCase& c : kCases)
        for (const std::int32_t width : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 1921})
            for (std::int32_t offset = 0; offset < 8; ++offset) {
                const std::size_t size = static_cast<std::size_t>(width) + 2 * kGuard + 8;
                std::vector<Pixel32> first = RandomFrame(size, ++seed), second = RandomFrame(size, ++seed);
                std::vector<Pixel32> mixed = RandomFrame(size, ++seed);
                std::vector<Pixel32> premultipliedFirst(size), premultipliedSecond(size);
                for (std::size_t i = 0; i < size; ++i) {
                    premultipliedFirst[i] = Premultiplied(first[i]);
                    premultipliedSecond[i] = Premultiplied(second[i]);
                    switch (NextRandom(seed) % 5) {
                        case 0: mixed[i] = premultipliedFirst[i]; break;
                        case 1: mixed[i] = premultipliedSecond[i]; break;
                        case 2:  // transparent in both: the same premultiplied word
                            first[i] &= 0x00FFFFFFu, second[i] &= 0x00FFFFFFu, mixed[i] = 0;
                            premultipliedFirst[i] = premultipliedSecond[i] = 0;
                            break;
                        default: break;
                    }
                }
                std::vector<Pixel32> expected(size);
                for (std::size_t i = 0; i < size; ++i)
                    expected[i] = mixed[i] == premultipliedFirst[i]    ? first[i]
                                  : mixed[i] == premultipliedSecond[i] ? second[i]
                                                                       : Straightened(mixed[i]);
                std::vector<Pixel32> own(size, 0xA5A5A5A5u);
                std::vector<Pixel32>& dst = c.into == Into::First    ? first
                                            : c.into == Into::Second ? second
                                            : c.into == Into::Mixed  ? mixed
                                                                     : own;
                const std::vector<Pixel32> before = dst;
                const std::size_t at = kGuard + offset;
                straighten(dst.data() + at, mixed.data() + at, first.data() + at, second.data() + at,
                           premultipliedFirst.data() + at, premultipliedSecond.data() + at, width, c.store);
                for (std::size_t i = 0; i < size; ++i) {
                    const bool inRow = i >= at && i < at + static_cast<std::size_t>(width);
                    ASSERT_EQ(dst[i], inRow ? expected[i] : before[i])
                        << "into " << static_cast<int>(c.into) << ", width " << width << ", offset " << offset
                        << ", word " << i << (inRow ? "" : " (a guard word)");
                }

                // The premultiplied rows of the row before and of the mix: the
                // first in place, the second into a row of its own.
                std::vector<Pixel32> inPlace = before, apart(size, 0xA5A5A5A5u);
                Pixel32 all = 0xFFFFFFFFu;
                for (std::int32_t x = 0; x < width; ++x) all &= before[at + x] & mixed[at + x];
                EXPECT_EQ(premultiply(inPlace.data() + at, apart.data() + at, inPlace.data() + at, mixed.data() + at,
                                      width),
                          all)
                    << "width " << width;
                for (std::size_t i = 0; i < size; ++i) {
                    const bool inRow = i >= at && i < at + static_cast<std::size_t>(width);
                    ASSERT_EQ(inPlace[i], inRow ? Premultiplied(before[i]) : before[i])
                        << "premultiplied in place, width " << width << ", offset " << offset << ", word " << i;
                    ASSERT_EQ(apart[i], inRow ? Premultiplied(mixed[i]) : 0xA5A5A5A5u)
                        << "premultiplied apart, width " << width << ", offset " << offset << ", word " << i;
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Levels, PremultipliedRowsTest, ::testing::Values(SimdLevel::Sse2, SimdLevel::Avx2),
                         [](const ::testing::TestParamInfo<SimdLevel>& info) {
                             return std::string(SimdLevelName(info.param));
                         });

}  // namespace

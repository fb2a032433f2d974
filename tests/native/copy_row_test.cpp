// The frei0r port's copy row at each level against its scalar reference,
// through the fused rows' checker (every width, alignment of both inputs and
// dst, either store, opaque rows with one translucent word, dst over either
// input), then the whole word it returns: a bit clear in any word of either
// row must be clear in it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checkasm.h"
#include "copy_row.h"

namespace {

// A copy of In over In leaves it as it was.
void LeavesIn(std::uint32_t* /*in*/, const std::uint32_t* /*out*/, std::int32_t /*count*/,
              std::int32_t /*parameter*/) {}

template <SimdLevel kLevel, RowStore kStore>
bool CopyRow(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
             std::int32_t /*parameter*/) {
    return AllAlphaOpaque(CopyRowTellingOpacityAt(kLevel)(dst, in, out, count, kStore));
}

std::vector<FusedRowKernelCase> CopyRowCases() {
    const FusedRowKernel reference = CopyRow<SimdLevel::Scalar, RowStore::Cached>;
    // The vector rows step a cache line at a time: rows at every word of a line.
    constexpr std::int32_t kEveryWordOfALine = 15;
    return {
        {"Scalar", LeavesIn, reference, reference, {0}, SimdLevel::Scalar},
        {"Sse2Cached", LeavesIn, reference, CopyRow<SimdLevel::Sse2, RowStore::Cached>, {0}, SimdLevel::Sse2,
         nullptr, nullptr, kEveryWordOfALine},
        {"Sse2Streaming", LeavesIn, reference, CopyRow<SimdLevel::Sse2, RowStore::Streaming>, {0}, SimdLevel::Sse2,
         nullptr, nullptr, kEveryWordOfALine},
        {"Avx2Cached", LeavesIn, reference, CopyRow<SimdLevel::Avx2, RowStore::Cached>, {0}, SimdLevel::Avx2,
         nullptr, nullptr, kEveryWordOfALine},
        {"Avx2Streaming", LeavesIn, reference, CopyRow<SimdLevel::Avx2, RowStore::Streaming>, {0}, SimdLevel::Avx2,
         nullptr, nullptr, kEveryWordOfALine},
    };
}

class CopyRowCheckAsmTest : public ::testing::TestWithParam<FusedRowKernelCase> {};

TEST_P(CopyRowCheckAsmTest, CopiesTheFirstRowAndTellsTheOpacity) {
    const FusedRowKernelCase& kernel = GetParam();
    if (!SimdLevelRuns(kernel.level)) GTEST_SKIP() << "this build or processor lacks the kernel's instructions";
    const std::string difference = CompareFusedRowKernels(kernel);
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Levels, CopyRowCheckAsmTest, ::testing::ValuesIn(CopyRowCases()),
                         [](const ::testing::TestParamInfo<FusedRowKernelCase>& info) { return info.param.name; });

class CopyRowAndTest : public ::testing::TestWithParam<SimdLevel> {};

// Rows of set bits but for one bit of one word, at every word of either row
// and every bit position in turn: the word returned is all ones without it.
TEST_P(CopyRowAndTest, ReturnsEveryWordOfBothRowsAnded) {
    const SimdLevel level = GetParam();
    if (!SimdLevelRuns(level)) GTEST_SKIP() << SimdLevelName(level) << " does not run here";
    const CopyRowTellingOpacityFn copy = CopyRowTellingOpacityAt(level);
    if (level != SimdLevel::Scalar) {
        EXPECT_NE(copy, CopyRowTellingOpacityScalar);
    }
    using checkasm::kWidths;
    // First and second at offsets that put them at different words of their lines.
    const struct {
        std::int32_t first, second;
    } offsets[] = {{0, 0}, {1, 3}, {7, 2}, {15, 9}};
    for (const std::int32_t width : kWidths) {
        for (const auto& offset : offsets) {
            std::vector<std::uint32_t> first(static_cast<std::size_t>(width + 16), 0xFFFFFFFFu);
            std::vector<std::uint32_t> second = first, dst = first;
            std::uint32_t* const firstRow = first.data() + offset.first;
            std::uint32_t* const secondRow = second.data() + offset.second;
            EXPECT_EQ(copy(dst.data(), firstRow, secondRow, width, RowStore::Cached), 0xFFFFFFFFu) << "width " << width;
            for (std::int32_t x = 0; x < width; ++x) {
                for (const bool inFirst : {true, false}) {
                    const std::uint32_t bit = 1u << ((x + (inFirst ? 0 : 16)) % 32);
                    std::uint32_t& word = (inFirst ? firstRow : secondRow)[x];
                    word &= ~bit;
                    const std::uint32_t all = copy(dst.data() + 3, firstRow, secondRow, width, RowStore::Cached);
                    word |= bit;
                    ASSERT_EQ(all, ~bit) << SimdLevelName(level) << ", width " << width << ", first at +"
                                         << offset.first << ", second at +" << offset.second << ": bit of "
                                         << checkasm::Hex(bit) << " clear in word " << x << " of the "
                                         << (inFirst ? "first" : "second") << " row";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CopyRowAndTest,
                         ::testing::ValuesIn(kSimdLevels),
                         [](const ::testing::TestParamInfo<SimdLevel>& info) { return SimdLevelName(info.param); });

}  // namespace

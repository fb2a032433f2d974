// Every optimised kernel against its scalar reference, word for word. The
// same source runs natively and, as the 32-bit code that ships, under Wine.
// A new kernel is one entry in KernelTable().

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "checkasm.h"
#include "cpu_features.h"
#include "cross_fade.h"
#include "dissolve.h"

namespace {

// Every threshold, and some beyond 0..255 that are held to the ends.
std::vector<std::int32_t> Thresholds() {
    std::vector<std::int32_t> values = ParameterRange(-2, 257);
    values.insert(values.end(), {-2147483647 - 1, 2147483647});
    return values;
}

const std::vector<RowKernelCase>& KernelTable() {
    static const std::vector<RowKernelCase> table = {
        {"CrossFadeRow", CrossFadeRowScalar, CrossFadeRow, ParameterRange(0, 256)},
        {"DissolveRow32", DissolveRow32Scalar, DissolveRow32, Thresholds()},
        {"DissolveRowYU10", DissolveRowYU10Scalar, DissolveRowYU10, Thresholds()},
#if defined(__SSE2__)
        {"CrossFadeRowSse2", CrossFadeRowScalar, CrossFadeRowSse2, ParameterRange(0, 256)},
        {"DissolveRow32Sse2", DissolveRow32Scalar, DissolveRow32Sse2, Thresholds()},
        {"DissolveRowYU10Sse2", DissolveRowYU10Scalar, DissolveRowYU10Sse2, Thresholds()},
#endif
#if CROSS_FADE_HAS_AVX2_PATH
        {"CrossFadeRowAvx2", CrossFadeRowScalar, CrossFadeRowAvx2, ParameterRange(0, 256), CpuHasAvx2},
#endif
#if DISSOLVE_HAS_AVX2_PATH
        {"DissolveRow32Avx2", DissolveRow32Scalar, DissolveRow32Avx2, Thresholds(), CpuHasAvx2},
        {"DissolveRowYU10Avx2", DissolveRowYU10Scalar, DissolveRowYU10Avx2, Thresholds(), CpuHasAvx2},
#endif
    };
    return table;
}

class CheckAsmTest : public ::testing::TestWithParam<RowKernelCase> {};

TEST_P(CheckAsmTest, MatchesTheReferenceOnEveryWordAndGuard) {
    const RowKernelCase& kernel = GetParam();
    if (kernel.available && !kernel.available()) GTEST_SKIP() << "this processor lacks the kernel's instructions";
    const std::string difference = CompareRowKernels(kernel);
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Kernels, CheckAsmTest, ::testing::ValuesIn(KernelTable()),
                         [](const ::testing::TestParamInfo<RowKernelCase>& info) { return info.param.name; });

// The harness itself: a kernel that differs in one word is caught, and said where.
void OffByOneAtWordFive(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t weight) {
    CrossFadeRowScalar(in, out, count, weight);
    if (count > 5 && weight == 3) in[5] ^= 1;
}
void WritesPastTheRow(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t weight) {
    CrossFadeRowScalar(in, out, count, weight);
    if (count == 7) in[count] = 0;
}

TEST(CheckAsmHarnessTest, ReportsTheFirstDifferingWordAndAnyWriteOutsideTheRow) {
    const std::string word = CompareRowKernels({"broken", CrossFadeRowScalar, OffByOneAtWordFive, {0, 3}});
    EXPECT_NE(word.find("broken, parameter 3, width 6, In row at +0, Out row at +0, random words: word 5 is"),
              std::string::npos)
        << word;
    const std::string guard = CompareRowKernels({"spill", CrossFadeRowScalar, WritesPastTheRow, {0}});
    EXPECT_NE(guard.find("width 7, In row at +0, Out row at +0, random words: guard word 1 after the row is 0x00000000"),
              std::string::npos)
        << guard;
}

}  // namespace

// The luminance fade's rows at every level render the reference's frames: whole
// frames whose rows start off any vector boundary, at times from before the
// start to past the end. The rows alone are checked word by word, guards
// included, in the shared kernel table (checkasm_test.cpp). Built natively and
// for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "luma_fade.h"
#include "test_frames.h"

namespace {

// Whole frames through each level, at times from before the start to past the
// end and NaN: the same words and the same result as the reference.
TEST(LumaFadeKernelFrameTest, EveryKernelRendersTheReferencesFrame) {
    const std::int32_t rows = 7, columns = 45;
    const std::size_t shift = 1;  // rows that start off any vector boundary
    const std::size_t words = rows * columns + shift;
    const std::vector<Pixel32> in = RandomFrame(words, 31), out = RandomFrame(words, 32);
    const float times[] = {-1.0f, -0.0f, 0.0f, 1e-7f, 0.1f, 0.3f, 0.5f, 0.5f + 1e-7f, 0.7f, 0.999f, 1.0f, 1.5f,
                           __builtin_inff(), __builtin_nanf("")};
    for (const SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2}) {
        if (!SimdLevelRuns(level)) continue;
        for (const float t : times)
            for (const std::int32_t direction : {0, 1})
                for (const std::int32_t source : {0, 1}) {
                    std::vector<Pixel32> expected = in, actual = in;
                    const std::int32_t expectedResult =
                        LumaFadeRowsWith(SimdLevel::Scalar, expected.data() + shift, out.data() + shift, rows,
                                         columns, t, direction, source, RowCallbacks{});
                    const std::int32_t actualResult =
                        LumaFadeRowsWith(level, actual.data() + shift, out.data() + shift, rows, columns, t,
                                         direction, source, RowCallbacks{});
                    ASSERT_EQ(actualResult, expectedResult);
                    for (std::size_t i = 0; i < expected.size(); ++i)
                        ASSERT_EQ(actual[i], expected[i])
                            << SimdLevelName(level) << ", t " << t << ", direction " << direction << ", source "
                            << source << ": first difference at word " << i << ", got " << std::hex << actual[i]
                            << ", reference " << expected[i];
                }
    }
}

TEST(LumaFadeKernelFrameTest, TheRenderUsesTheFastestKernel) {
    EXPECT_TRUE(SimdLevelRuns(FastestSimdLevel()));
#if defined(__SSE2__)
    EXPECT_NE(LumaFadeRowAt(FastestSimdLevel()), LumaFadeRowReference);
    EXPECT_EQ(FastestSimdLevel() == SimdLevel::Avx2, CpuHasAvx2());
#endif
}

}  // namespace

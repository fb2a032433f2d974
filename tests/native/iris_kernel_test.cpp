// The iris's optimised pixel kernels write exactly the reference's words. Built
// natively and for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include "iris_kernel_cases.h"

namespace {

class IrisKernelTest : public ::testing::TestWithParam<IrisPixelKernel> {};

TEST_P(IrisKernelTest, WritesTheReferencesWordsOnRandomFrames) {
    if (!IrisPixelKernelRuns(GetParam())) GTEST_SKIP() << "not available in this build or on this processor";
    EXPECT_EQ(CompareIrisKernelOnRandomFrames(GetParam(), 6), "");
}

// The benchmark's iris: the ellipse covering the frame, a broad soft edge.
TEST_P(IrisKernelTest, WritesTheReferencesWordsOverAWholeFrame) {
    if (!IrisPixelKernelRuns(GetParam())) GTEST_SKIP() << "not available in this build or on this processor";
    EXPECT_EQ(CompareIrisKernel(GetParam(), IrisAt(5, -5, 45, 15, 20, 30), IrisAt(5, -5, 45, 15, 20, 31),
                                {486, 720}, 1, 99),
              "");
}

TEST(IrisKernelTest, RenderIrisUsesTheFastestKernel) {
    EXPECT_TRUE(IrisPixelKernelRuns(FastestIrisPixelKernel()));
#if defined(__SSE2__)
    EXPECT_NE(FastestIrisPixelKernel(), IrisPixelKernel::Reference);
#endif
}

INSTANTIATE_TEST_SUITE_P(Kernels, IrisKernelTest, ::testing::Values(IrisPixelKernel::Sse2, IrisPixelKernel::Avx2),
                         [](const ::testing::TestParamInfo<IrisPixelKernel>& info) -> std::string {
                             switch (info.param) {
                                 case IrisPixelKernel::Sse2: return "Sse2";
                                 case IrisPixelKernel::Avx2: return "Avx2";
                                 default: return "Reference";
                             }
                         });

}  // namespace

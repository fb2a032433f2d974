// The matte's optimised blend rows write exactly the reference's words. Built
// natively and for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include "matte_kernel_cases.h"

namespace {

std::vector<MatteBlendRowKernel> Kernels() {
    return {
#if defined(__SSE2__)
        {"Sse2", MatteBlendRowSse2, nullptr},
        {"Avx2", MatteBlendRowAvx2, MatteBlendRowAvx2Runs},
#endif
    };
}

class MatteKernelTest : public ::testing::TestWithParam<MatteBlendRowKernel> {};

TEST_P(MatteKernelTest, RowsWriteTheReferencesWordsAndNothingElse) {
    if (!MatteKernelRuns(GetParam())) GTEST_SKIP() << "not available on this processor";
    EXPECT_EQ(CompareMatteBlendRowEverywhere(GetParam()), "");
}

TEST_P(MatteKernelTest, FramesOfEveryControlDepthMatchThePixelByPixelArithmetic) {
    if (!MatteKernelRuns(GetParam())) GTEST_SKIP() << "not available on this processor";
    EXPECT_EQ(CompareMatteFrames(GetParam()), "");
}

// Every In byte against every Out byte at every weight the hard edge forms,
// and at the feathered weights of one time: the vector rows' conversions and
// packs hold for all of them.
TEST_P(MatteKernelTest, EveryByteAtEveryHardEdgeWeight) {
    if (!MatteKernelRuns(GetParam())) GTEST_SKIP() << "not available on this processor";
    float feathered[256];
    FeatheredWeights(1, 0.61f, feathered);
    const float hard[] = {0.0f, 64.0f, 128.0f, 192.0f, 255.0f};
    std::vector<double> scaled;
    for (const float w : hard) scaled.push_back(MatteScaledWeight(w));
    for (const float w : feathered) scaled.push_back(MatteScaledWeight(w));
    std::vector<Pixel32> in(256), out(256);
    std::vector<std::uint8_t> values(256, 0);
    for (std::size_t w = 0; w < scaled.size(); ++w)
        for (int p = 0; p < 256; ++p) {
            for (int q = 0; q < 256; ++q) {
                in[q] = PackPixel(p, 255 - p, p, q);
                out[q] = PackPixel(q, q, 255 - q, p);
            }
            std::vector<Pixel32> expected = in;
            MatteBlendRowReference(expected.data(), out.data(), 256, values.data(), &scaled[w]);
            GetParam().row(in.data(), out.data(), 256, values.data(), &scaled[w]);
            for (int q = 0; q < 256; ++q)
                ASSERT_EQ(in[q], expected[q]) << "weight " << scaled[w] << ", p " << p << ", q " << q;
        }
}

// The control values of every depth, the rows read once per control row, and
// the reference row, against the arithmetic pixel by pixel.
TEST(MatteKernelTest, ReferenceRowFramesMatchThePixelByPixelArithmetic) {
    EXPECT_EQ(CompareMatteFrames({"Reference", MatteBlendRowReference, nullptr}), "");
}

TEST(MatteKernelTest, RenderersUseAVectorRow) {
#if defined(__SSE2__)
    EXPECT_NE(FastestMatteBlendRow(), MatteBlendRowReference);
#endif
    EXPECT_NE(FastestMatteBlendRow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kernels, MatteKernelTest, ::testing::ValuesIn(Kernels()),
                         [](const ::testing::TestParamInfo<MatteBlendRowKernel>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

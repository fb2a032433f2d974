// The matte's optimised blend rows write exactly the reference's words. Built
// natively and for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include <algorithm>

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

// Every In byte against every Out byte at every whole weight (all the hard
// edge forms, and the feathered ones of many times) and at the feathered
// weights of one time: the vector rows' integer forms, conversions and packs
// hold for all of them.
TEST_P(MatteKernelTest, EveryByteAtEveryWholeWeight) {
    if (!MatteKernelRuns(GetParam())) GTEST_SKIP() << "not available on this processor";
    float feathered[256];
    FeatheredWeights(1, 0.61f, feathered);
    std::vector<float> weights(feathered, feathered + 256);
    for (int k = 0; k <= 255; ++k) weights.push_back(static_cast<float>(k));  // every whole weight
    std::vector<Pixel32> in(256), out(256);
    const std::vector<std::uint8_t> values(256, 0);  // every pixel takes the weight of value 0
    for (const float weight : weights) {
        float one[256];
        std::fill(one, one + 256, weight);
        const MatteWeightTable table = MakeMatteWeightTable(one);
        for (int p = 0; p < 256; ++p) {
            for (int q = 0; q < 256; ++q) {
                in[q] = PackPixel(p, 255 - p, p, q);
                out[q] = PackPixel(q, q, 255 - q, p);
            }
            std::vector<Pixel32> expected = in;
            MatteBlendRowReference(expected.data(), out.data(), 256, values.data(), table);
            GetParam().row(in.data(), out.data(), 256, values.data(), table);
            for (int q = 0; q < 256; ++q)
                ASSERT_EQ(in[q], expected[q]) << "weight " << weight << ", p " << p << ", q " << q;
        }
    }
}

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

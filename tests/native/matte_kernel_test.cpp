// The matte's optimised blend rows write exactly the reference's words. Built
// natively and for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

// Every In byte against every Out byte, each of the weights in turn taking
// every pixel of the row: empty when the kernel writes the reference's words,
// else the first that differs.
std::string EveryBytePair(const MatteBlendRowKernel& kernel, const std::vector<float>& weights) {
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
            kernel.row(in.data(), out.data(), 256, values.data(), table);
            for (int q = 0; q < 256; ++q)
                if (in[q] != expected[q]) {
                    char text[160];
                    std::snprintf(text, sizeof text, "weight %.9g, p %d, q %d: 0x%08X, reference 0x%08X", weight, p,
                                  q, static_cast<unsigned>(in[q]), static_cast<unsigned>(expected[q]));
                    return text;
                }
        }
    }
    return {};
}

// Every whole weight (all the hard edge forms, and the feathered ones of many
// times) and the feathered weights of one time: the vector rows' integer
// forms, conversions and packs hold for all of them.
TEST_P(MatteKernelTest, EveryByteAtEveryWholeWeight) {
    if (!MatteKernelRuns(GetParam())) GTEST_SKIP() << "not available on this processor";
    float feathered[256];
    FeatheredWeights(1, 0.61f, feathered);
    std::vector<float> weights(feathered, feathered + 256);
    for (int k = 0; k <= 255; ++k) weights.push_back(static_cast<float>(k));
    EXPECT_EQ(EveryBytePair(GetParam(), weights), "");
}

// Fractional weights whose products land on or next to whole numbers, where
// an integer multiplier is hardest to find or the doubles round across: the
// floats just above and below every whole weight, every quarter (halves and
// quarters of even differences are whole, and the blend scale puts them a
// hair above), and the tiniest weights, which have no integer form.
TEST_P(MatteKernelTest, EveryByteAtFractionalWeightsNearWholeNumbers) {
    if (!MatteKernelRuns(GetParam())) GTEST_SKIP() << "not available on this processor";
    std::vector<float> weights = {1e-45f, 1e-38f, 1e-30f, 1e-7f, 1.0f / 1024};
    for (int k = 0; k <= 255; ++k) {
        if (k > 0) weights.push_back(std::nextafter(static_cast<float>(k), 0.0f));
        if (k < 255) weights.push_back(std::nextafter(static_cast<float>(k), 255.0f));
    }
    for (int quarter = 1; quarter < 4 * 255; ++quarter)
        if (quarter % 4 != 0) weights.push_back(quarter / 4.0f);
    EXPECT_EQ(EveryBytePair(GetParam(), weights), "");
}

// The integer lanes carry every frame a renderer forms at the times of a
// transition, so the vector rows never fall back there. A weight so small that
// p - (q - p) x weight x scale rounds back to p has no integer form, and the
// rows take the reference for such a table.
TEST(MatteKernelTest, EveryTimeOfATransitionHasIntegerLanes) {
    float weights[256];
    for (int step = 0; step <= 2000; ++step) {
        const float t = static_cast<float>(step) / 2000.0f;
        for (const std::int32_t direction : {0, 1}) {
            FeatheredWeights(direction, t, weights);
            EXPECT_TRUE(MakeMatteWeightTable(weights).integer) << "feathered, t " << t << ", direction " << direction;
            HardEdgeWeights(direction, t, weights);
            EXPECT_TRUE(MakeMatteWeightTable(weights).integer) << "hard edge, t " << t << ", direction " << direction;
        }
    }
    std::uint32_t lanes = 0;
    EXPECT_FALSE(MatteIntegerLanes(1e-30f, lanes));
    EXPECT_EQ(BlendScaled(200, 0, MatteScaledWeight(1e-30f)), 200u);  // not 199, as p - F - 1 would give
    EXPECT_TRUE(MatteIntegerLanes(1e-7f, lanes));
    EXPECT_EQ(BlendScaled(200, 0, MatteScaledWeight(1e-7f)), 199u);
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

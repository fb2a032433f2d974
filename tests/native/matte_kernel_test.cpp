// The matte's optimised blend rows write exactly the reference's words. Built
// natively and for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "matte_kernel_cases.h"

namespace {

std::vector<MatteBlendRowKernel> Kernels() {
    return {
#if defined(__SSE2__)
        {"Sse2", SimdLevel::Sse2},
        {"Avx2", SimdLevel::Avx2},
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
            MatteBlendRowReference(expected.data(), out.data(), 256, values.data(), table, MatteNextRow{});
            MatteBlendRowAt(kernel.level)(in.data(), out.data(), 256, values.data(), table, MatteNextRow{});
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

#if defined(__SSE2__)
// The vector checks of a weight's integer lanes decide as the scalar ones over
// the weights of transitions at many times and the floats where a decision is
// close: next to whole weights, quarters, the smallest and largest, beyond 0 to
// 255, random bit patterns. Each way a check can end is met.
TEST(MatteKernelTest, VectorIntegerLanesChecksDecideAsTheScalarOnes) {
    std::vector<float> weights = {0.0f, -0.0f, 1e-45f, 1e-38f, 1e-30f, 1e-7f, 255.0f, 256.0f, -1.0f,
                                  std::nextafter(255.0f, 256.0f), HUGE_VALF, -HUGE_VALF, std::nanf("")};
    for (const MatteWeightCase& c : MatteWeightCases()) weights.insert(weights.end(), c.weights, c.weights + 256);
    float frame[256];
    for (int step = 0; step <= 1000; ++step)
        for (const std::int32_t direction : {0, 1}) {
            FeatheredWeights(direction, static_cast<float>(step) / 1000.0f, frame);
            weights.insert(weights.end(), frame, frame + 256);
        }
    for (int k = 0; k <= 255; ++k) {
        float below = static_cast<float>(k), above = below;
        for (int n = 0; n < 4; ++n) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, 256.0f);
            weights.push_back(below);
            weights.push_back(above);
        }
    }
    for (int quarter = 1; quarter < 4 * 255; ++quarter) weights.push_back(quarter / 4.0f);
    std::uint64_t state = 0x1A7E5;
    for (int n = 0; n < 20000; ++n) {
        const std::uint32_t bits = static_cast<std::uint32_t>(NextRandom(state) >> 32);
        float weight;
        std::memcpy(&weight, &bits, 4);
        weights.push_back(weight);
        weights.push_back(static_cast<float>(bits >> 8) / 65793.0f);  // 0 to 255
    }
    // How the checks ended: out of 0 to 255, refused within it, weight 0, the
    // multiplier below scaled x 2^16, the one above.
    int ends[5] = {};
    for (const float weight : weights) {
        std::uint32_t expected = 1, actual = 2;
        const bool expectedForm = MatteIntegerLanes(weight, expected);
        ASSERT_EQ(MatteIntegerLanesSse2(weight, actual), expectedForm) << "weight " << weight;
        ASSERT_EQ(actual, expected) << "weight " << weight;
        const double below = std::floor(MatteScaledWeight(weight) * 65536.0);
        ++ends[!(weight >= 0.0f && weight <= 255.0f) ? 0
               : !expectedForm                        ? 1
               : expected == 0                        ? 2
               : expected == below                    ? 3
                                                      : 4];
    }
    for (int end = 0; end < 5; ++end) EXPECT_GT(ends[end], 0) << "end " << end;
}
#endif

TEST(MatteKernelTest, ReferenceRowFramesMatchThePixelByPixelArithmetic) {
    EXPECT_EQ(CompareMatteFrames({"Reference", SimdLevel::Scalar}), "");
}

TEST(MatteKernelTest, RenderersUseAVectorRow) {
#if defined(__SSE2__)
    EXPECT_NE(MatteBlendRowAt(FastestSimdLevel()), MatteBlendRowReference);
    if (SimdLevelRuns(SimdLevel::Avx2)) {
        EXPECT_NE(MatteBlendRowAt(SimdLevel::Avx2), MatteBlendRowAt(SimdLevel::Sse2));
    }
#endif
    EXPECT_NE(MatteBlendRowAt(FastestSimdLevel()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kernels, MatteKernelTest, ::testing::ValuesIn(Kernels()),
                         [](const ::testing::TestParamInfo<MatteBlendRowKernel>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

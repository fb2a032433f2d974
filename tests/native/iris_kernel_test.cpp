// The iris's optimised pixel kernels write exactly the reference's words. Built
// natively and for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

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

// The span path's rule written out from the geometry: row y of a field copies
// the Out words from centerCol - halfWidth to centerCol + halfWidth, within the
// frame. Empty when every word agrees, else the first that differs.
std::string CompareSpanPath(const IrisParams& even, const IrisParams& odd, std::int32_t rows, std::int32_t columns,
                            std::size_t shift) {
    const std::size_t pixels = static_cast<std::size_t>(rows) * columns;
    std::vector<Pixel32> in = RandomFrame(pixels + shift, 5);
    const std::vector<Pixel32> original = in;
    const std::vector<Pixel32> out = RandomFrame(pixels + shift, 6);
    IrisFieldGeometry fields[2];
    if (!ComputeIrisGeometry(even, odd, rows, columns, fields[0], fields[1])) return "nothing to draw";
    if (!IrisUsesSpanPath(fields[0], fields[1], even, odd)) return "not the span path";
    RenderIris(even, odd, in.data() + shift, out.data() + shift, rows, columns, nullptr, nullptr);
    for (std::size_t i = 0; i < shift; ++i)
        if (in[i] != original[i]) return "a word before the frame changed";
    for (std::int32_t y = 0; y < rows; ++y) {
        const IrisFieldGeometry& g = fields[y & 1];
        const double h = g.radiusPx / std::fabs(static_cast<double>(g.axisScale));
        const double dy = g.centerRow - y;
        const double radicand = g.outerSq - dy * dy * g.scaleSq;
        const bool drawn = y >= std::ceil(g.centerRow - h) && y <= g.centerRow + h && radicand >= 0.0;
        const std::int64_t halfWidth = drawn ? static_cast<std::int64_t>(std::sqrt(radicand)) : -1;
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::size_t i = shift + static_cast<std::size_t>(y) * columns + x;
            const bool inside = drawn && x >= g.centerCol - halfWidth && x <= g.centerCol + halfWidth;
            if (in[i] != (inside ? out[i] : original[i])) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d): 0x%08X, expected 0x%08X", x, y,
                              static_cast<unsigned>(in[i]), static_cast<unsigned>(inside ? out[i] : original[i]));
                return text;
            }
        }
    }
    return {};
}

// Small frames copy their runs with ordinary stores, large ones (from 4 MiB)
// with streaming stores; both copy exactly the runs, from any word alignment.
TEST(IrisSpanPathTest, CopiesExactlyEachRowsRun) {
    const IrisParams wide = IrisAt(5, -5, 45, 0, 20, 0);
    const IrisParams small = IrisAt(-20, 10, 20, 0, 60, 0);
    for (const IrisFrameShape shape : {IrisFrameShape{486, 720}, IrisFrameShape{1001, 1101}})
        for (std::size_t shift = 0; shift < 4; ++shift) {
            EXPECT_EQ(CompareSpanPath(wide, wide, shape.rows, shape.columns, shift), "")
                << shape.columns << " x " << shape.rows << ", shifted " << shift;
            EXPECT_EQ(CompareSpanPath(small, wide, shape.rows, shape.columns, shift), "")
                << shape.columns << " x " << shape.rows << ", shifted " << shift;
        }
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

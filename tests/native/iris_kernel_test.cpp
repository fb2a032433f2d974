// The iris's optimised pixel kernels write exactly the reference's words. Built
// natively and for Windows, where the 32-bit SSE2 code that ships runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "iris_kernel_cases.h"
#include "iris_pixel_rows.h"

namespace {

class IrisKernelTest : public ::testing::TestWithParam<SimdLevel> {};

TEST_P(IrisKernelTest, WritesTheReferencesWordsOnRandomFrames) {
    if (!SimdLevelRuns(GetParam())) GTEST_SKIP() << "not available in this build or on this processor";
    EXPECT_EQ(CompareIrisKernelOnRandomFrames(GetParam(), 6), "");
}

// The benchmark's iris: the ellipse covering the frame, a broad soft edge.
TEST_P(IrisKernelTest, WritesTheReferencesWordsOverAWholeFrame) {
    if (!SimdLevelRuns(GetParam())) GTEST_SKIP() << "not available in this build or on this processor";
    EXPECT_EQ(CompareIrisKernel(GetParam(), IrisAt(5, -5, 45, 15, 20, 30), IrisAt(5, -5, 45, 15, 20, 31),
                                {486, 720}, 1, 99),
              "");
}

#if defined(__SSE2__)
// One row of a field's bounding box with its first and last columns moved
// in, so that the row starts at any word and has any width: every word of the
// row buffer as the reference leaves it, also those outside the columns.
std::string CompareRowSpans(SimdLevel kernel, const IrisParams& p, IrisFrameShape shape) {
    IrisFieldGeometry fields[2];
    if (!ComputeIrisGeometry(p, p, shape.rows, shape.columns, fields[0], fields[1])) return "nothing to draw";
    const IrisFieldGeometry& g = fields[0];
    const std::vector<Pixel32> in = RandomFrame(static_cast<std::size_t>(shape.columns), 7);
    const std::vector<Pixel32> out = RandomFrame(static_cast<std::size_t>(shape.columns), 8);
    for (std::int64_t y = g.rowMin; y <= g.rowMax; y += 2)
        for (std::int32_t skip = 0; skip < 9; ++skip)
            for (const std::int32_t width : {0, 1, 2, 3, 5, 7, 8, 9, 15, 17, 31, 63, 64, 65, 71, 72, 73, 129, 100000}) {
                IrisPixelField f = MakeIrisPixelField(g);
                f.colMin = g.colMin + skip;
                f.colMax = std::min<std::int64_t>(g.colMax, static_cast<std::int64_t>(f.colMin) + width - 1);
                const std::vector<double> colTerms = IrisColumnTerms(f);
                f.colTerms = colTerms.data();
                const IrisRow row = MakeIrisRow(f, y);
                std::vector<Pixel32> expected = in, actual = in;
                IrisPixelRowReference(f, row, expected.data(), out.data());
                IrisPixelRowAt(kernel)(f, row, actual.data(), out.data());
                for (std::int32_t x = 0; x < shape.columns; ++x)
                    if (actual[x] != expected[x]) {
                        char text[160];
                        std::snprintf(text, sizeof text, "row %d, columns %d to %d: column %d 0x%08X, reference 0x%08X",
                                      static_cast<int>(y), f.colMin, f.colMax, x, static_cast<unsigned>(actual[x]),
                                      static_cast<unsigned>(expected[x]));
                        return text + (" for " + DescribeIris(p));
                    }
            }
    return {};
}

// Rows cut to start at any word and end anywhere: blocks and groups of pixels
// that begin and end inside the core, the soft edge or beyond the rim, rows
// shorter than a group, core runs at either end, and rows whose terms are too
// large for the core run's proof or for 32 bits (beside columns whose sums fit).
TEST_P(IrisKernelTest, RowsOfAnyStartAndWidthMatchTheReference) {
    if (!SimdLevelRuns(GetParam())) GTEST_SKIP() << "not available in this build or on this processor";
    const struct {
        IrisParams iris;
        IrisFrameShape shape;
    } cases[] = {
        {IrisAt(5, -5, 45, 15, 20, 30), {60, 241}},       // the benchmark's iris
        {IrisAt(-10, 20, 30, 6, 60, 100), {61, 200}},     // a narrow soft edge, steep
        {IrisAt(0, 0, 40, 50, 0, 45), {40, 150}},         // soft edge wider than the radius
        {IrisAt(30, 10, -25, -10, 0, 20), {50, 160}},     // negative radius and blend: negative weights
        {IrisAt(0, 0, 40, 30, 99.99f, 30), {60, 180}},    // nearly singular: huge cross terms
        {IrisAt(400, 300, 2000, 900, 50, 10), {40, 200}}, // centre far off the frame: large terms
        {IrisAt(0, 0, 25, 10, 99.01f, 60), {60, 400}},    // nearly singular: sums beyond 32 bits across a row
    };
    for (const auto& c : cases) EXPECT_EQ(CompareRowSpans(GetParam(), c.iris, c.shape), "");
}

#endif

// Calls check(range, p, g, f) for both fields of random irises of every
// parameter range and frame shape, until a check fails.
template <class Check>
void ForFieldsOfRandomIrises(std::uint64_t state, Check check) {
    for (const IrisParamRange& range : IrisKernelRanges())
        for (const IrisFrameShape& shape : IrisKernelShapes())
            for (int n = 0; n < 4; ++n) {
                const IrisParams p = RandomIris(state, range);
                IrisFieldGeometry fields[2];
                if (!ComputeIrisGeometry(p, p, shape.rows, shape.columns, fields[0], fields[1])) continue;
                for (const IrisFieldGeometry& g : fields) {
                    check(range, p, g, MakeIrisPixelField(g));
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
}

// Calls check(range, p, f, y, row) for each row of both fields of random
// irises of every parameter range and frame shape, until a check fails.
template <class Check>
void ForRowsOfRandomIrises(std::uint64_t state, Check check) {
    ForFieldsOfRandomIrises(state, [&](const IrisParamRange& range, const IrisParams& p, const IrisFieldGeometry& g,
                                       const IrisPixelField& f) {
        for (std::int64_t y = g.rowMin; y <= g.rowMax; y += 2) {
            check(range, p, f, y, MakeIrisRow(f, y));
            if (::testing::Test::HasFatalFailure()) return;
        }
    });
}

// Calls count(f, row) for each row of the benchmark's iris (even field, 720 x 486).
template <class Count>
void ForRowsOfTheBenchmarksIris(Count count) {
    IrisFieldGeometry even, odd;
    ASSERT_TRUE(ComputeIrisGeometry(IrisAt(5, -5, 45, 15, 20, 30), IrisAt(5, -5, 45, 15, 20, 31), 486, 720, even, odd));
    const IrisPixelField f = MakeIrisPixelField(even);
    for (std::int64_t y = even.rowMin; y <= even.rowMax; y += 2) count(f, MakeIrisRow(f, y));
}

#if defined(__SSE2__)
// A core run is drawn as a copy without any pixel's test: every pixel of one
// must pass the test, whatever the iris. The benchmark's rows do have runs, so
// that the other kernel tests cover the copy.
TEST(IrisCoreRunTest, EveryPixelOfARunIsInsideTheCore) {
    long runs = 0;
    ForRowsOfRandomIrises(0xC0DEu, [&](const IrisParamRange& range, const IrisParams& p, const IrisPixelField& f,
                                       std::int64_t y, const IrisRow& row) {
        std::int64_t first, last;
        if (!IrisCoreRun(f, row, first, last)) return;
        ++runs;
        ASSERT_TRUE(f.colMin <= first && first <= last && last <= f.colMax)
            << range.what << ": run " << first << " to " << last << " for " << DescribeIris(p);
        for (std::int64_t x = first; x <= last; ++x)
            ASSERT_LE(IrisDistSq(f, row, x), f.innerSq) << range.what << ": column " << x << " of row " << y
                                                        << " in the run " << first << " to " << last << " for "
                                                        << DescribeIris(p);
    });
    EXPECT_GT(runs, 0);

    std::int64_t core = 0, copied = 0;
    ForRowsOfTheBenchmarksIris([&](const IrisPixelField& f, const IrisRow& row) {
        for (std::int64_t x = f.colMin; x <= f.colMax; ++x) core += IrisDistSq(f, row, x) <= f.innerSq;
        std::int64_t first, last;
        if (IrisCoreRun(f, row, first, last)) copied += last - first + 1;
    });
    EXPECT_GT(copied, core * 9 / 10);
}

// The proof's steps inward, which the quadratic's guesses seldom need, from
// guesses placed deliberately too far out by 1 to 20 columns at either end or
// both: a run it proves has every pixel inside the core, and one it gives up
// on lies beyond the reach of its steps. Ends wrong by up to 15 columns (the
// sum of the steps) on a wide core are found again.
TEST(IrisCoreRunTest, TheProofMovesWrongGuessesInside) {
    long moved = 0, refused = 0;
    ForRowsOfRandomIrises(0xC0DE5u, [&](const IrisParamRange& range, const IrisParams& p, const IrisPixelField& f,
                                        std::int64_t y, const IrisRow& row) {
        std::int64_t first, last;
        if (!IrisCoreRun(f, row, first, last)) return;
        for (const std::int64_t wrong : {1, 2, 3, 7, 8, 15, 16, 20})
            for (const int ends : {1, 2, 3}) {  // the first end, the last, both
                std::int64_t from = first - ((ends & 1) ? wrong : 0), to = last + ((ends & 2) ? wrong : 0);
                if (from < f.colMin || to > f.colMax) continue;
                const std::int64_t guessedFrom = from, guessedTo = to;
                const bool proved = IrisProveCoreRun(f, row, from, to);
                // Within the steps' reach on a wide core the proof succeeds,
                // and an end already inside stays where it is.
                if (wrong <= 15 && last - first > 32) {
                    ASSERT_TRUE(proved) << range.what << ": row " << y << ", guess " << guessedFrom << " to "
                                        << guessedTo << " for " << DescribeIris(p);
                    EXPECT_LE(from, guessedFrom + 15);
                    EXPECT_GE(to, guessedTo - 15);
                    if (!(ends & 1)) {
                        EXPECT_EQ(from, first);
                    }
                    if (!(ends & 2)) {
                        EXPECT_EQ(to, last);
                    }
                }
                if (!proved) {
                    ++refused;
                    continue;
                }
                ++moved;
                ASSERT_TRUE(guessedFrom <= from && from <= to && to <= guessedTo)
                    << range.what << ": proved " << from << " to " << to << " from the guess " << guessedFrom
                    << " to " << guessedTo;
                for (std::int64_t x = from; x <= to; ++x)
                    ASSERT_LE(IrisDistSq(f, row, x), f.innerSq)
                        << range.what << ": column " << x << " of row " << y << " in the run " << from << " to "
                        << to << " proved from the guess " << guessedFrom << " to " << guessedTo << " for "
                        << DescribeIris(p);
            }
    });
    EXPECT_GT(moved, 0);
    EXPECT_GT(refused, 0);
}
#endif

// The vector rows leave the columns outside a row's rim reach untouched
// without testing them: every one of them must lie beyond the rim and beyond
// the core (a negative soft edge puts the core's bound beyond the rim's),
// whatever the iris. On the benchmark's rows the reach leaves out most of the
// columns beyond the rim, so that the kernel tests cover rows narrowed by it.
TEST(IrisRimReachTest, EveryColumnOutsideTheReachIsBeyondTheRim) {
    long narrowed = 0;
    ForRowsOfRandomIrises(0xB0B0u, [&](const IrisParamRange& range, const IrisParams& p, const IrisPixelField& f,
                                       std::int64_t y, const IrisRow& row) {
        std::int64_t from, to;
        IrisRimReach(f, row, from, to);
        ASSERT_TRUE(f.colMin <= from && to <= f.colMax)
            << range.what << ": reach " << from << " to " << to << " for " << DescribeIris(p);
        narrowed += (from > f.colMin) + (to < f.colMax);
        for (std::int64_t x = f.colMin; x <= f.colMax; x = (x + 1 == from ? to + 1 : x + 1))
            if (x < from || x > to) {
                ASSERT_GT(IrisDistSq(f, row, x), std::max(f.outerSq, f.innerSq))
                    << range.what << ": column " << x << " of row " << y << " outside the reach " << from << " to "
                    << to << " for " << DescribeIris(p);
            }
    });
    EXPECT_GT(narrowed, 0);

    std::int64_t beyond = 0, left = 0;
    ForRowsOfTheBenchmarksIris([&](const IrisPixelField& f, const IrisRow& row) {
        for (std::int64_t x = f.colMin; x <= f.colMax; ++x) beyond += IrisDistSq(f, row, x) > f.outerSq;
        std::int64_t from, to;
        IrisRimReach(f, row, from, to);
        left += (from - f.colMin) + (f.colMax - to);
    });
    EXPECT_GT(left, beyond * 9 / 10);
}

// The AVX2 rows blend a group whose every distSq lies from blendFrom to
// blendTo in integer lanes without testing its weights: every distSq in the
// range must lie in the soft edge with weights that fit. The range is also
// the whole of the soft edge's fitting distSq (its ends are checked on every
// field, every distSq of the narrower edges), so that the rows lose no group.
TEST(IrisIntegerBlendRangeTest, HoldsExactlyTheSoftEdgesFittingDistances) {
    const auto fits = [](const IrisPixelField& f, std::int64_t distSq) {
        if (distSq <= f.innerSq || distSq > f.outerSq) return false;
        float inWeight, outWeight;
        IrisEdgeWeights(f, static_cast<std::int32_t>(distSq), inWeight, outWeight);
        return IrisWeightsFitIntegerLanes(inWeight, outWeight);
    };
    constexpr std::int64_t kEnumerable = 200000;  // soft edges of at most this many distSq are checked whole
    long enumerated = 0;
    ForFieldsOfRandomIrises(0xF17u, [&](const IrisParamRange& range, const IrisParams& p, const IrisFieldGeometry&,
                                        const IrisPixelField& f) {
        const std::string what = std::string(range.what) + ": " + DescribeIris(p);
        const bool enumerable = f.bandPx > 0 && f.innerSq < f.outerSq && f.outerSq - f.innerSq <= kEnumerable;
        if (f.blendFrom <= f.blendTo) {
            ASSERT_TRUE(fits(f, f.blendFrom) && fits(f, f.blendTo)) << what;
            ASSERT_FALSE(fits(f, std::int64_t{f.blendFrom} - 1)) << what;
            ASSERT_FALSE(fits(f, std::int64_t{f.blendTo} + 1)) << what;
        }
        if (!enumerable) return;
        ++enumerated;
        for (std::int64_t d = std::int64_t{f.innerSq} + 1; d <= f.outerSq; ++d)
            ASSERT_EQ(fits(f, d), d >= f.blendFrom && d <= f.blendTo) << "distSq " << d << ", " << what;
    });
    EXPECT_GT(enumerated, 20);
}

#if defined(__SSE2__)
// The AVX2 blend's integer lanes take pairs of weights whose greater is from
// 1/2 to below 1 and whose lesser is at least 2^-9, and leave the rest to double
// lanes: weights at either side of each bound, alone and beside weights of the
// other kind in one group of eight, against BlendIrisPixel, for extreme and
// random channels.
TEST(IrisBlendTest, IntegerLaneBoundsGiveTheReferencesWords) {
    if (!SimdLevelRuns(SimdLevel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    const float least = 0.001953125f;  // 2^-9
    const float below1 = std::nextafter(1.0f, 0.0f);
    const struct {
        float in, out;
    } weights[] = {
        {0.0f, 1.0f},                                              // q = 0
        {1.0f, 0.0f},                                              // q = 1: a weight of 1, too great
        {below1, 0.0f},                                            // the greatest that fits
        {least, 1.0f - least},                                     // the least that fits
        {std::nextafter(least, 0.0f), std::nextafter(1.0f - least, 1.0f)},  // just below it
        {std::nextafter(least, 1.0f), 1.0f - least},               // just above it
        {1.0f, 1e-9f},                                             // q within 2^-25 of 1: rounds to 1
        {1e-9f, 1.0f},                                             // and of 0
        {below1, 5.96e-8f},                                        // just below 1, a tiny other weight
        {0.5f, 0.50000006f},                                       // weights summing above 1
        {0.9f, 0.875f},                                            // sums beyond 255, masked to 8 bits
        {0.5f, least},                                             // the least greater and lesser that fit
        {0.49999997f, 0.49999997f},                                // both just below 1/2
        {0.3f, 0.4f},
        {0.346034199f, 0.243140832f},                              // both below 1/2: see pixels 16 to 23
        {0.2f, 0.8f},
        {0.73f, 0.27000001f},
        {-1e-6f, 1.000001f},                                       // q just below 0
        {1.0000001f, -1.19e-7f},                                   // q just above 1
        {1.5f, -0.5f},
        {2.0f, 0.0f},                                              // beyond 1
        {std::nextafter(0.0f, 1.0f), 1.0f},                        // the least single above 0
    };
    const std::size_t kinds = sizeof weights / sizeof weights[0];
    std::vector<Pixel32> in = RandomFrame(64, 11), out = RandomFrame(64, 12);
    const Pixel32 extremes[] = {0x00000000u, 0xFFFFFFFFu, 0x00FF01FEu, 0x807F8180u};
    for (std::size_t k = 0; k < 16; ++k) {
        in[k] = extremes[k % 4];
        out[k] = extremes[(k / 4) % 4];
    }
    // Channels 33 and 134 with the weights 0.346034199 and 0.243140832 sum to
    // just above 44; products that both drop bits would lose that.
    std::fill(in.begin() + 16, in.begin() + 24, 0x21212121u);
    std::fill(out.begin() + 16, out.begin() + 24, 0x86868686u);
    for (std::size_t a = 0; a < kinds; ++a)
        for (std::size_t b = 0; b < kinds; ++b)
            for (std::size_t at = 0; at < in.size(); at += 8) {
                // Weights a in every lane but one, which takes weights b.
                float inWeight[8], outWeight[8];
                for (std::size_t k = 0; k < 8; ++k) {
                    const bool other = k == (a + b + at / 8) % 8;
                    inWeight[k] = other ? weights[b].in : weights[a].in;
                    outWeight[k] = other ? weights[b].out : weights[a].out;
                }
                Pixel32 blended[8];
                IrisBlendEightAvx2(&in[at], &out[at], inWeight, outWeight, blended);
                for (std::size_t k = 0; k < 8; ++k)
                    ASSERT_EQ(blended[k], BlendIrisPixel(in[at + k], out[at + k], inWeight[k], outWeight[k]))
                        << "weights " << inWeight[k] << " and " << outWeight[k] << ", lane " << k << " of "
                        << at / 8 << ", beside " << weights[a].in << " and " << weights[a].out;
            }
}
#endif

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
    RenderIris(even, odd, in.data() + shift, out.data() + shift, rows, columns, RowCallbacks{});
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
// with streaming stores of whole cache lines and ordinary ones at the runs'
// ends; both copy exactly the runs, the frame starting at any word of a line.
TEST(IrisSpanPathTest, CopiesExactlyEachRowsRun) {
    const IrisParams wide = IrisAt(5, -5, 45, 0, 20, 0);
    const IrisParams small = IrisAt(-20, 10, 20, 0, 60, 0);
    for (const IrisFrameShape shape : {IrisFrameShape{486, 720}, IrisFrameShape{1001, 1101}})
        for (std::size_t shift = 0; shift < 16; ++shift) {
            EXPECT_EQ(CompareSpanPath(wide, wide, shape.rows, shape.columns, shift), "")
                << shape.columns << " x " << shape.rows << ", shifted " << shift;
            EXPECT_EQ(CompareSpanPath(small, wide, shape.rows, shape.columns, shift), "")
                << shape.columns << " x " << shape.rows << ", shifted " << shift;
        }
}

TEST(IrisKernelTest, RenderIrisUsesTheFastestKernel) {
    EXPECT_TRUE(SimdLevelRuns(FastestSimdLevel()));
#if defined(__SSE2__)
    EXPECT_NE(FastestSimdLevel(), SimdLevel::Scalar);
    for (const SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2})
        if (SimdLevelRuns(level)) {
            EXPECT_NE(IrisPixelRowAt(level), IrisPixelRowReference) << SimdLevelName(level);
        }
#endif
}

INSTANTIATE_TEST_SUITE_P(Kernels, IrisKernelTest, ::testing::Values(SimdLevel::Sse2, SimdLevel::Avx2),
                         [](const ::testing::TestParamInfo<SimdLevel>& info) -> std::string {
                             return SimdLevelName(info.param);
                         });

}  // namespace

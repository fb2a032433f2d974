#pragma once
// The iris's optimised pixel kernels against the scalar reference: random
// frames and random parameters over every range that matters, odd sizes and
// rows that start anywhere, every output word compared. Shared by the native
// tests and the Windows tests, where the 32-bit SSE2 code that ships runs.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checkasm.h"
#include "iris_cases.h"
#include "iris_render.h"
#include "test_frames.h"

// Each value of both fields drawn uniformly between lo and hi.
struct IrisParamRange {
    const char* what;
    IrisParams lo, hi;
};

inline const std::vector<IrisParamRange>& IrisKernelRanges() {
    static const std::vector<IrisParamRange> ranges = {
        {"soft edge, turned", IrisAt(-60, -60, 5, 1, 0, 0), IrisAt(60, 60, 120, 60, 100, 360)},
        {"soft edge, angle 0", IrisAt(-30, -30, 5, 1, 0, 0), IrisAt(30, 30, 80, 40, 100, 0)},
        {"hard edge, turned", IrisAt(-60, -60, 5, 0, 0, 0.01f), IrisAt(60, 60, 120, 0, 100, 360)},
        {"eccentricity 95 to 100", IrisAt(-20, -20, 10, 0, 95, 0), IrisAt(20, 20, 90, 30, 100, 360)},
        {"eccentricity past 100", IrisAt(-20, -20, 10, 0, 100, 0), IrisAt(20, 20, 90, 30, 1000, 360)},
        {"centre off the frame", IrisAt(60, -150, 5, 0, 0, 0), IrisAt(150, -60, 200, 100, 100, 360)},
        {"tiny radii", IrisAt(-50, -50, 0, 0, 0, 0), IrisAt(50, 50, 3, 3, 100, 360)},
        {"huge radii and soft edges", IrisAt(-150, -150, 150, 0, 0, 0), IrisAt(150, 150, 1e5f, 1e5f, 100, 360)},
        {"soft edge wider than the radius", IrisAt(-20, -20, 5, 50, 0, 0), IrisAt(20, 20, 40, 150, 100, 360)},
        {"negative radius, blend and eccentricity", IrisAt(-50, -50, -60, -60, -500, -720),
         IrisAt(50, 50, 60, 60, 100, 720)},
        // The short axis exactly 0 (radiusPx 1 on 10 x 10, eccentricity 100 x 1 / 2): the steepest ellipse.
        {"singular eccentricity", IrisAt(0, 0, 10, 0, 50, 0), IrisAt(0, 0, 10, 5, 50, 90)},
    };
    return ranges;
}

struct IrisFrameShape {
    std::int32_t rows, columns;
};

inline const std::vector<IrisFrameShape>& IrisKernelShapes() {
    static const std::vector<IrisFrameShape> shapes = {{1, 1},   {1, 37},  {37, 1},  {2, 3},   {10, 10},
                                                       {17, 31}, {64, 63}, {61, 100}, {97, 243}, {5, 1921}};
    return shapes;
}

inline float RandomBetween(std::uint64_t& state, float lo, float hi) {
    const double unit = static_cast<double>(NextRandom(state) >> 11) / 9007199254740992.0;  // [0, 1)
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * unit);
}

inline IrisParams RandomIris(std::uint64_t& state, const IrisParamRange& range) {
    auto value = [&](float IrisParams::*member) {
        return RandomBetween(state, range.lo.*member, range.hi.*member);
    };
    return IrisAt(value(&IrisParams::centerX), value(&IrisParams::centerY), value(&IrisParams::radius),
                  value(&IrisParams::blend), value(&IrisParams::eccentricity), value(&IrisParams::angle));
}

inline std::string DescribeIris(const IrisParams& p) {
    char text[160];
    std::snprintf(text, sizeof text, "(%.9g, %.9g, radius %.9g, blend %.9g, eccentricity %.9g, angle %.9g)",
                  p.centerX, p.centerY, p.radius, p.blend, p.eccentricity, p.angle);
    return text;
}

// Renders one frame with the reference and with kernel, over random In and Out
// frames placed `shift` words after the harness's guard words, with guard
// words after them too; empty when every word agrees and both return the
// same, else the first word that differs, as the harness reports it.
inline std::string CompareIrisKernel(SimdLevel kernel, const IrisParams& even, const IrisParams& odd,
                                     IrisFrameShape shape, std::size_t shift, std::uint64_t seed) {
    using namespace checkasm;
    const std::size_t pixels = static_cast<std::size_t>(shape.rows) * shape.columns;
    const std::size_t start = kGuardWords + shift;
    const std::vector<Pixel32> in = RandomFrame(start + pixels + kGuardWords, seed);
    std::vector<Pixel32> expected = in, actual = in;
    const std::vector<Pixel32> out = RandomFrame(in.size(), seed + 1);
    const std::int32_t expectedResult = RenderIrisWith(SimdLevel::Scalar, even, odd, expected.data() + start,
                                                       out.data() + start, shape.rows, shape.columns, RowCallbacks{});
    const std::int32_t actualResult = RenderIrisWith(kernel, even, odd, actual.data() + start, out.data() + start,
                                                     shape.rows, shape.columns, RowCallbacks{});
    const std::string where = std::to_string(shape.columns) + " x " + std::to_string(shape.rows) + ", even " +
                              DescribeIris(even) + ", odd " + DescribeIris(odd);
    if (actualResult != expectedResult) return "result " + std::to_string(actualResult) + " for " + where;
    const std::size_t i = FirstDifferingWord(actual, expected);
    if (i == actual.size()) return {};
    return DescribeDifference(i, actual, expected, in, static_cast<std::int32_t>(start),
                              static_cast<std::int32_t>(pixels), shape.columns) +
           " at " + where;
}

// Every range, every shape, a few random irises each (the odd field sometimes
// its own, sometimes the even field's) and rows starting 0 to 3 words in:
// the first difference found, or empty.
inline std::string CompareIrisKernelOnRandomFrames(SimdLevel kernel, int irisesPerShape) {
    std::uint64_t state = 0x1D15u;
    for (const IrisParamRange& range : IrisKernelRanges())
        for (const IrisFrameShape& shape : IrisKernelShapes())
            for (int n = 0; n < irisesPerShape; ++n) {
                const IrisParams even = RandomIris(state, range);
                const IrisParams odd = n % 2 ? RandomIris(state, range) : even;
                const std::string difference =
                    CompareIrisKernel(kernel, even, odd, shape, static_cast<std::size_t>(n % 4), NextRandom(state));
                if (!difference.empty()) return std::string(range.what) + ": " + difference;
            }
    return {};
}

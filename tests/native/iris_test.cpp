/*
 * Checks the iris transition from its geometry to its drawn pixels, on ordinary frames and on
 * extreme input. ComputeIrisGeometry turns each field's percentages into a pixel centre, radius
 * and bounding box, IrisUsesSpanPath tells the plain iris from the soft or turned one, and
 * RenderIris draws Out pixels over the In image in place. Even rows belong to one field and odd
 * rows to the other, so many tests give the two fields different parameters. The block tests cover
 * the step before, from key frames to parameters at each field's time. The progress tests share
 * the activeLog pointer, and the robustness tests render with floating-point traps on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "call_log.h"
#include "iris_cases.h"
#include "iris_geometry.h"
#include "iris_render.h"
#include "keyframe_block.h"
#include "test_frames.h"
#include "transition_record.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- The worked examples, rendered by the kernel.

class IrisExampleTest : public ::testing::TestWithParam<IrisExampleCase> {};

// RenderIris draws into the In frame, so after the call `in` holds the result that
// IrisExampleMismatch compares. `out` stays const as the source of the pixels inside the iris. A
// return of 1 means the render ran to its end.
TEST_P(IrisExampleTest, RendersTheKnownPixels) {
    const IrisExampleCase& c = GetParam();
    std::vector<Pixel32> in = FilledFrame(c, c.in);
    const std::vector<Pixel32> out = FilledFrame(c, c.out);
    EXPECT_EQ(RenderIris(c.even, c.odd, in.data(), out.data(), c.rows, c.columns, RowCallbacks{}), 1);
    EXPECT_EQ(IrisExampleMismatch(c, in), "");
}

// The examples live outside this suite, so a new one added to IrisExampleCases runs here without a
// change. GoogleTest needs the names from IrisExampleTestName to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Examples, IrisExampleTest, ::testing::ValuesIn(IrisExampleCases()),
                         [](const ::testing::TestParamInfo<IrisExampleCase>& info) {
                             return IrisExampleTestName(info.param);
                         });

TEST(IrisPathTest, SoftEdgeOrAngleInEitherFieldChoosesThePixelPath) {
    struct Case { IrisParams even, odd; bool span; };
    const IrisParams plain = IrisAt(0, 0, 20, 0, 60, 0);
    // The frame is 100 x 100 with a diagonal of 141.4, so a blend of 5 percent is 7 pixels, and
    // 0.05 percent is 0.07, which truncates to 0.
    const Case cases[] = {
        {plain, plain, true},
        {plain, IrisAt(0, 0, 20, 0, 60, 360), false},
        {IrisAt(0, 0, 20, 0, 60, -0.0f), plain, true},
        {IrisAt(0, 0, 20, 5, 60, 0), plain, false},
        // A blend that truncates to no pixel is no soft edge.
        {plain, IrisAt(0, 0, 20, 0.05f, 60, 0), true},
    };
    for (const Case& c : cases) {
        IrisFieldGeometry even, odd;
        // The geometry must exist before the path is asked for, as `even` and `odd` start out
        // uninitialised here; the assertion ends the test if there is nothing to draw.
        ASSERT_TRUE(ComputeIrisGeometry(c.even, c.odd, 100, 100, even, odd));
        EXPECT_EQ(IrisUsesSpanPath(even, odd, c.even, c.odd), c.span) << c.odd.angle << " " << c.odd.blend;
    }
}

// ---- Geometry.

struct GeometryCase {
    // Describes the case in the table alone. The generated test names use the index instead, since
    // GoogleTest does not allow the spaces and colons in these texts.
    const char* what;
    std::int32_t rows, columns;
    IrisParams p;
    // Expected results in pixels. There is no expected row range, because that depends on the
    // field's parity and has its own test.
    std::int32_t centerCol, centerRow, radiusPx, bandPx, innerSq, colMin, colMax;
};

// In the first case the centre column is 360 - 30% of 720 = 144 and the centre row 243 + 145.8,
// cut to 388. The diagonal is 868.7, so a radius of 50 percent gives 434 pixels. The box would run
// from 144 - 434 to 144 + 434 = 578, and its left end is clamped to 0.
class IrisGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

// Both fields get the same parameters, so checking the even one covers the columns and radii.
// outerSq is worked out from radiusPx, not listed in the table.
TEST_P(IrisGeometryTest, PlacesTheIris) {
    const GeometryCase& c = GetParam();
    IrisFieldGeometry even, odd;
    ASSERT_TRUE(ComputeIrisGeometry(c.p, c.p, c.rows, c.columns, even, odd));
    EXPECT_EQ(even.centerCol, c.centerCol);
    EXPECT_EQ(even.centerRow, c.centerRow);
    EXPECT_EQ(even.radiusPx, c.radiusPx);
    EXPECT_EQ(even.bandPx, c.bandPx);
    EXPECT_EQ(even.outerSq, c.radiusPx * c.radiusPx);
    // The square of the radius left inside the soft edge: (14 - 7) squared is 49. When the blend
    // of 28 exceeds the radius of 14, the difference stops at 0, since squaring -14 would give a
    // false inner disc of 196.
    EXPECT_EQ(even.innerSq, c.innerSq);
    EXPECT_EQ(even.colMin, c.colMin);
    EXPECT_EQ(even.colMax, c.colMax);
}

// For the truncation case, 360 - 360.72 is -0.72, which must become column 0; rounding down would
// give -1. For the odd size, 50.5 + 0.505 is 51.005, so column 51; halving 101 as an integer first
// would give 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, IrisGeometryTest,
    ::testing::Values(
        GeometryCase{"start of the default move", 486, 720, IrisAt(-30, 30, 50, 0, 0, 0), 144, 388, 434, 0, 188356, 0, 578},
        GeometryCase{"negative centre truncates toward zero", 486, 720, IrisAt(-50.1f, 0, 50, 0, 0, 0), 0, 243, 434, 0,
                     188356, 0, 434},
        GeometryCase{"centre far right: a one-column box", 486, 720, IrisAt(150, 0, 50, 0, 0, 0), 1440, 243, 434, 0,
                     188356, 719, 719},
        GeometryCase{"soft edge", 100, 100, IrisAt(0, 0, 10, 5, 0, 0), 50, 50, 14, 7, 49, 36, 64},
        GeometryCase{"blend wider than the radius", 100, 100, IrisAt(0, 0, 10, 20, 0, 0), 50, 50, 14, 28, 0, 36, 64},
        // An odd size puts the middle half a pixel over: 101 / 2 is 50.5.
        GeometryCase{"odd size", 51, 101, IrisAt(0.5f, 0, 1, 0, 0, 0), 51, 25, 1, 0, 1, 50, 52}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return "case" + std::to_string(info.index); });

// axisScale is radiusPx divided by the length of the short axis, so it multiplies row distances up
// to the scale of the long one.
TEST(IrisGeometryShapeTest, AxisScaleAtEccentricity50And100) {
    IrisFieldGeometry even, odd;
    // radiusPx 100: the axis across is 100 - 50 x 101 / 100 = 49.5 pixels.
    ASSERT_TRUE(ComputeIrisGeometry(IrisAt(0, 0, 70.8f, 0, 50, 0), IrisAt(0, 0, 70.8f, 0, 50, 0), 100, 100, even, odd));
    ASSERT_EQ(even.radiusPx, 100);
    EXPECT_NEAR(even.axisScale, 2.0202, 0.0001);
    EXPECT_NEAR(even.radiusPx / even.axisScale, 49.5, 0.0001);
    // At eccentricity 100 the short axis is 434 - 100 x 435 / 100 = -1 pixel, past zero. The scale
    // is then 434 / -1 = -434; the sign stays in axisScale and drops out of scaleSq, 434 squared.
    ASSERT_TRUE(ComputeIrisGeometry(IrisAt(0, 0, 50, 0, 100, 0), IrisAt(0, 0, 50, 0, 100, 0), 486, 720, even, odd));
    EXPECT_EQ(even.axisScale, -434.0f);
    EXPECT_EQ(even.scaleSq, 188356.0f);
}

// The stored sine is that of the negated angle, so 90 degrees gives -1. The cosine gets a
// tolerance because 90 degrees in radians is not exact in floating point. The odd field's angle of
// 0 shows that each field keeps its own rotation.
TEST(IrisGeometryShapeTest, AngleTurnsTheLongAxisTowardIncreasingRows) {
    IrisFieldGeometry even, odd;
    ASSERT_TRUE(ComputeIrisGeometry(IrisAt(0, 0, 10, 0, 0, 90), IrisAt(0, 0, 10, 0, 0, 0), 100, 100, even, odd));
    EXPECT_NEAR(even.cosAngle, 0.0f, 1e-7);
    EXPECT_EQ(even.sinAngle, -1.0f);
    EXPECT_EQ(even.sinSq, 1.0f);
    EXPECT_EQ(odd.cosAngle, 1.0f);
    EXPECT_EQ(odd.sinAngle, 0.0f);
}

// The limits are the first and last rows of the field's own parity inside the frame and the iris.
// Around row 5 with radiusPx 2 the rows are 3 to 7, so the even field has 4 to 6 and the odd field
// 3 to 7. A field without rows has rowMin above rowMax, as with 1 and -1, so a loop over it runs
// zero times.
TEST(IrisGeometryShapeTest, RowsFollowEachFieldsParity) {
    struct Case { std::int32_t rows; float centerY, radius; std::int32_t evenMin, evenMax, oddMin, oddMax; };
    // 10 x 10 frame: diagonal 14.14; radius 20 gives radiusPx 2 around row 5.
    const Case cases[] = {
        {10, 0, 20, 4, 6, 3, 7},
        {10, 40, 20, 8, 8, 7, 9},    // centre row 9: rows 7 to 9
        {10, -50, 20, 0, 2, 1, 1},   // centre row 0: rows 0 to 2
        {1, 0, 20, 0, 0, 1, -1},     // one row: the odd field has none
    };
    for (const Case& c : cases) {
        const IrisParams p = IrisAt(0, c.centerY, c.radius, 0, 0, 0);
        IrisFieldGeometry even, odd;
        ASSERT_TRUE(ComputeIrisGeometry(p, p, c.rows, 10, even, odd));
        EXPECT_EQ(std::make_pair(even.rowMin, even.rowMax), std::make_pair(c.evenMin, c.evenMax)) << c.centerY;
        EXPECT_EQ(std::make_pair(odd.rowMin, odd.rowMax), std::make_pair(c.oddMin, c.oddMax)) << c.centerY;
    }
}

// The return value is false only when neither field has anything to draw: `none` paired with
// `some` still gives true. A radius of 0.1 percent of the 868.7 pixel diagonal is 0.87, which
// truncates to 0 and counts as no radius.
TEST(IrisGeometryShapeTest, NothingToDrawWithoutARadiusOrAFrame) {
    IrisFieldGeometry even, odd;
    const IrisParams none = IrisAt(-30, 30, 0, 0, 0, 0);
    const IrisParams some = IrisAt(0, 0, 10, 0, 0, 0);
    EXPECT_FALSE(ComputeIrisGeometry(none, none, 486, 720, even, odd));
    EXPECT_FALSE(ComputeIrisGeometry(IrisAt(0, 0, 0.1f, 0, 0, 0), IrisAt(0, 0, 0.1f, 0, 0, 0), 486, 720, even, odd));
    EXPECT_TRUE(ComputeIrisGeometry(none, some, 486, 720, even, odd));
    // Sizes of zero or less must be refused, down to the smallest int32_t, which has no positive
    // counterpart.
    for (const auto& size : {std::make_pair(0, 10), std::make_pair(10, 0), std::make_pair(-5, 10),
                             std::make_pair(10, std::numeric_limits<std::int32_t>::min())})
        EXPECT_FALSE(ComputeIrisGeometry(some, some, size.first, size.second, even, odd));
}

// ---- The key-frame block.

// Keys (0, a) and (1000, b) for each value.
std::vector<std::uint8_t> LinearBlock(const std::vector<std::pair<float, float>>& values) {
    // The order of the pairs is the order of the parameters: centre X, centre Y, radius, blend,
    // eccentricity, angle. A shorter list leaves out the last ones, which the test of missing
    // parameters relies on.
    std::vector<WrittenParameter> parameters;
    for (const auto& v : values) parameters.push_back({FloatKey(0, v.first), FloatKey(1000, v.second)});
    return WriteKeyframeBlock(parameters);
}

// The keys run from 0 to 1000, so frame 1 of 4 falls at 0.25 and the other field half a frame
// later at 0.375. With TRF_FIELD_ORDER set the even field is the earlier one: centre X is 25 for
// even and 37.5 for odd. The eccentricity of 375 shows that evaluation does not limit the values.
TEST(IrisBlockTest, InterlacedFramesEvaluateEachFieldAtItsTime) {
    const std::vector<std::uint8_t> block =
        LinearBlock({{0, 100}, {0, -100}, {0, 200}, {0, 10}, {0, 1000}, {0, 360}});
    IrisParams even, odd;
    EvaluateIrisBlock(block.data(), block.size(), TRF_INTERLACED | TRF_FIELD_ORDER,
                      IrisFieldTimes(1, 4, TRF_INTERLACED | TRF_FIELD_ORDER), even, odd);
    EXPECT_EQ(even.centerX, 25.0f);
    EXPECT_EQ(even.angle, 90.0f);
    EXPECT_EQ(odd.centerX, 37.5f);
    EXPECT_EQ(odd.centerY, -37.5f);
    EXPECT_EQ(odd.radius, 75.0f);
    EXPECT_EQ(odd.blend, 3.75f);
    EXPECT_EQ(odd.eccentricity, 375.0f);
    EXPECT_EQ(odd.angle, 135.0f);

    // Not interlaced: both fields take the even field's values, at the later time.
    EvaluateIrisBlock(block.data(), block.size(), TRF_FIELD_ORDER, IrisFieldTimes(1, 4, TRF_FIELD_ORDER), even, odd);
    EXPECT_EQ(even.centerX, 37.5f);
    EXPECT_EQ(odd.centerX, 37.5f);
    EXPECT_EQ(odd.angle, 135.0f);
}

// Both fields start with ones, so the zeros checked below must have been written by the call.
// Without TRF_FIELD_ORDER the odd field comes first: it has centre X 10 at the start, and the even
// field has 15 half a frame later.
TEST(IrisBlockTest, ParametersTheBlockLacksAreZero) {
    const std::vector<std::uint8_t> block = LinearBlock({{10, 20}, {20, 20}, {30, 30}});
    IrisParams even = IrisAt(1, 1, 1, 1, 1, 1), odd = even;
    EvaluateIrisBlock(block.data(), block.size(), TRF_INTERLACED, IrisFieldTimes(0, 1, TRF_INTERLACED), even, odd);
    for (const IrisParams& p : {even, odd}) {
        EXPECT_EQ(p.radius, 30.0f);
        EXPECT_EQ(p.blend, 0.0f);
        EXPECT_EQ(p.eccentricity, 0.0f);
        EXPECT_EQ(p.angle, 0.0f);
    }
    EXPECT_EQ(even.centerX, 15.0f);
    EXPECT_EQ(odd.centerX, 10.0f);

    // A null block of size 0 is valid input and sets the parameters to zero, which leaves an iris
    // with no radius.
    EvaluateIrisBlock(nullptr, 0, TRF_INTERLACED, IrisFieldTimes(0, 1, TRF_INTERLACED), even, odd);
    EXPECT_EQ(even.centerX, 0.0f);
    EXPECT_EQ(odd.radius, 0.0f);
}

// ---- Progress and abort on the pixel path.

class IrisProgressTest : public ::testing::Test {
protected:
    // LogProgress and LogAbort are handed over as callbacks without a pointer to this fixture, so
    // they reach its log through activeLog. TearDown clears the pointer because callLog goes away
    // with the fixture.
    void SetUp() override { activeLog = &callLog; }
    void TearDown() override { activeLog = nullptr; }
    CallLog callLog;
    // 10 x 10, radiusPx 2 around (5, 5), turned: even rows 4 and 6, odd rows 3, 5 and 7.
    const IrisParams turned = IrisAt(0, 0, 20, 0, 0, 1);
    // `original` is initialised from `in`, and members are initialised in order of declaration, so
    // `in` has to stay above it.
    std::vector<Pixel32> in = RandomFrame(100, 1);
    const std::vector<Pixel32> original = in;
    const std::vector<Pixel32> out = RandomFrame(100, 2);
};

// The even field (f = 0) gives 4 - 7 = -3 and 6 - 7 = -1; the odd field (f = 1) gives 6 - 7 = -1,
// 10 - 7 = 3 and 14 - 7 = 7. So the count starts below zero, repeats a value and ends above its
// total of 6, and a receiver must cope with that. Abort is asked once for each of the five rows.
TEST_F(IrisProgressTest, CurrentCountsOverBothFieldsBands) {
    EXPECT_EQ(RenderIris(turned, turned, in.data(), out.data(), 10, 10, RowCallbacks{LogProgress, LogAbort}), 1);
    // current = (f + 1) x y - 4 - 3, total = (6 - 4) + (7 - 3).
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{-3, 6}, {-1, 6}, {-1, 6}, {3, 6}, {7, 6}};
    EXPECT_EQ(callLog.progress, expected);
    EXPECT_EQ(callLog.abortCalls, 5);
}

// An abort is set up for the first call, yet the render returns 1 and draws, because the span path
// does not ask. Pixel 55 is row 5, column 5, the centre of the iris, so it must hold the Out word.
TEST_F(IrisProgressTest, TheSpanPathNeitherReportsNorAsks) {
    const IrisParams plain = IrisAt(0, 0, 20, 0, 0, 0);
    callLog.abortAtCall = 1;
    EXPECT_EQ(RenderIris(plain, plain, in.data(), out.data(), 10, 10, RowCallbacks{LogProgress, LogAbort}), 1);
    EXPECT_TRUE(callLog.progress.empty());
    EXPECT_EQ(callLog.abortCalls, 0);
    EXPECT_EQ(in[55], out[55]);
}

// The blend and the angle would choose the pixel path, but a zero radius ends the render before
// any row, so not even a first report is made. The result is still 1, as a frame with nothing to
// draw counts as finished.
TEST_F(IrisProgressTest, NothingToDrawMakesNoReport) {
    const IrisParams none = IrisAt(0, 0, 0, 5, 0, 30);
    EXPECT_EQ(RenderIris(none, none, in.data(), out.data(), 10, 10, RowCallbacks{LogProgress, LogAbort}), 1);
    EXPECT_TRUE(callLog.progress.empty());
    EXPECT_EQ(in, original);
}

// ---- Robustness: any values, any size; floating-point traps enabled.

// Enables the traps for invalid operations, division by zero and overflow for
// the life of the scope.
class FloatingPointTraps {
public:
    // A trapped operation raises SIGFPE, which stops the test program at that point instead of
    // failing an expectation. Underflow and inexact results stay untrapped, since ordinary
    // arithmetic rounds all the time.
    FloatingPointTraps() { feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }
    // Switches off all traps and does not restore an earlier mask, so scopes must not be nested:
    // the end of the inner one would end the outer one too.
    ~FloatingPointTraps() { fedisableexcept(FE_ALL_EXCEPT); }
};

// Renders with a guard band around the In image and checks that no pixel
// outside the fields' bounding boxes changed; empty when all is well.
std::string RenderWithinBounds(const IrisParams& even, const IrisParams& odd, std::int32_t rows,
                               std::int32_t columns) {
    constexpr std::size_t kGuard = 32;
    // The sizes are tested before multiplying, because a negative one converted to size_t would
    // become huge. Empty frames get a buffer made of the two guards alone.
    const std::size_t pixels = rows > 0 && columns > 0 ? static_cast<std::size_t>(rows) * columns : 0;
    std::vector<Pixel32> buffer = RandomFrame(pixels + 2 * kGuard, 7);
    const std::vector<Pixel32> original = buffer;
    const std::vector<Pixel32> out = RandomFrame(pixels, 8);
    IrisFieldGeometry fields[2];
    bool draws;
    {
        // The traps cover the geometry and the render and end with this block, before the
        // comparisons and string building.
        FloatingPointTraps traps;
        draws = ComputeIrisGeometry(even, odd, rows, columns, fields[0], fields[1]);
        if (RenderIris(even, odd, buffer.data() + kGuard, out.data(), rows, columns, RowCallbacks{}) != 1)
            return "did not finish";
    }
    // Walks both guards at once, the front one from its first word and the back one from its last.
    for (std::size_t i = 0; i < kGuard; ++i)
        if (buffer[i] != original[i] || buffer[buffer.size() - 1 - i] != original[original.size() - 1 - i])
            return "wrote outside the In image";
    for (std::int32_t y = 0; y < rows && pixels; ++y)
        for (std::int32_t x = 0; x < columns; ++x) {
            const IrisFieldGeometry& g = fields[y & 1];
            // `draws` comes first because the box is meaningful only when there is something to
            // draw. When it is false, every pixel counts as outside and must be unchanged.
            const bool inBox = draws && y >= g.rowMin && y <= g.rowMax && x >= g.colMin && x <= g.colMax;
            const std::size_t i = kGuard + static_cast<std::size_t>(y) * columns + x;
            if (!inBox && buffer[i] != original[i])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the box changed";
        }
    return {};
}

// Puts each special value into each parameter in turn, once in the even field beside an ordinary
// odd one and once in both. The values include a subnormal (1e-40), numbers beyond the int32_t
// range (3e9), and floats near the largest finite one, whose products overflow unless limited
// first.
TEST(IrisRobustnessTest, AnyParameterValueStaysInsideTheBox) {
    const float specials[] = {kNaN, kInf, -kInf, 3.4e38f, -3.4e38f, 3e9f, -3e9f, 1e-40f, -1.0f, -200.0f, 1e6f};
    // A plain iris (span path) and a turned one with a soft edge (pixel path).
    const IrisParams bases[] = {IrisAt(10, -10, 30, 0, 40, 0), IrisAt(10, -10, 30, 8, 40, 33)};
    for (const IrisParams& base : bases)
        for (int k = 0; k < kIrisParamCount; ++k)
            for (const float special : specials) {
                IrisParams changed = base;
                // The pointers refer to this iteration's `changed`, so the array is rebuilt after
                // each copy of the base. It needs an entry for each k below kIrisParamCount; a new
                // parameter has to be added here as well.
                float* const values[] = {&changed.centerX, &changed.centerY,      &changed.radius,
                                         &changed.blend,   &changed.eccentricity, &changed.angle};
                *values[k] = special;
                for (const auto& size : {std::make_pair(21, 17), std::make_pair(1, 9), std::make_pair(8, 1)}) {
                    EXPECT_EQ(RenderWithinBounds(changed, base, size.first, size.second), "")
                        << "parameter " << k + 1 << " = " << special << ", " << size.first << " x " << size.second;
                    EXPECT_EQ(RenderWithinBounds(changed, changed, size.first, size.second), "")
                        << "parameter " << k + 1 << " = " << special << " in both fields";
                }
            }
}

// In a 30 x 40 frame the diagonal is 50, so a radius of 30 percent is about 15 pixels.
// Eccentricity -5000 makes the other half axis 15 + 50 x 16 = 815 pixels, and 500 makes it 15 - 5
// x 16 = -65. Both are longer than the radius that sets the box, so the box has to cut the ellipse
// off.
TEST(IrisRobustnessTest, ExtremeIrisesAndSizes) {
    struct Case { const char* what; IrisParams p; std::int32_t rows, columns; };
    const Case cases[] = {
        {"centre far outside", IrisAt(3e7f, -3e7f, 200, 150, 100, 0), 30, 40},
        {"radius far beyond the frame", IrisAt(0, 0, 1e9f, 0, 0, 0), 30, 40},
        {"radius far beyond the frame, turned", IrisAt(0, 0, 1e9f, 1e9f, 99.9f, 17), 30, 40},
        {"negative radius", IrisAt(-100, -100, -50, 0, 0, 0), 30, 40},
        {"negative radius of one pixel", IrisAt(0, 0, -2, 0, 50, 12), 30, 40},
        {"negative blend", IrisAt(0, 0, 30, -400, 0, 5), 30, 40},
        {"negative eccentricity: taller than its box", IrisAt(0, 0, 30, 0, -5000, 0), 30, 40},
        {"eccentricity past 200: taller than its box", IrisAt(0, 0, 30, 0, 500, 0), 30, 40},
        {"steep ellipse near the singular eccentricity", IrisAt(0, 0, 50, 0, 99.7f, 30), 30, 40},
        {"one pixel", IrisAt(0, 0, 100, 50, 50, 45), 1, 1},
        {"no rows", IrisAt(0, 0, 100, 0, 0, 0), 0, 40},
        {"no columns", IrisAt(0, 0, 100, 0, 0, 20), 30, 0},
        {"negative size", IrisAt(0, 0, 100, 0, 0, 20), -30, -40},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderWithinBounds(c.p, c.p, c.rows, c.columns), "") << c.what;
}

// Checks the geometry alone, since a frame of this size could not be allocated. The largest
// int32_t as a size leaves no headroom: a centre plus a radius, or the last row plus one, would
// overflow in 32 bits.
TEST(IrisRobustnessTest, HugeFramesKeepTheBoxInsideTheFrame) {
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    for (const IrisParams& p : {IrisAt(150, -150, 200, 150, 100, 360), IrisAt(-3.4e38f, 3.4e38f, 3.4e38f, -3.4e38f, 50, 1),
                                IrisAt(0, 0, 200, 0, 0, 0)}) {
        IrisFieldGeometry even, odd;
        FloatingPointTraps traps;
        if (!ComputeIrisGeometry(p, p, big, big, even, odd)) continue;
        for (const IrisFieldGeometry& g : {even, odd}) {
            EXPECT_GE(g.colMin, 0);
            EXPECT_LE(g.colMax, big - 1);
            EXPECT_GE(g.rowMin, 0);
            EXPECT_LE(g.rowMax, big - 1);
            // The cap on the radius is what keeps its square in range; a square that overflowed
            // could show up as a negative outerSq.
            EXPECT_LE(g.radiusPx, kMaxIrisPx);
            EXPECT_GE(g.outerSq, 0);
        }
    }
}

// A zero short axis would mean a division by zero, so the geometry stores kThinAxisScale instead.
// Angle 0 takes the span path and 90 the pixel path, and both must draw the same three-pixel line,
// along row 5 or down column 5.
TEST(IrisRobustnessTest, SingularEccentricityDrawsTheLongAxisOnly) {
    // 10 x 10: radiusPx 1, and eccentricity 50 = 100 x 1 / 2 makes the short axis 0.
    for (const float angle : {0.0f, 90.0f}) {
        const IrisParams p = IrisAt(0, 0, 10, 0, 50, angle);
        IrisFieldGeometry even, odd;
        ASSERT_TRUE(ComputeIrisGeometry(p, p, 10, 10, even, odd));
        EXPECT_EQ(even.axisScale, kThinAxisScale);
        std::vector<Pixel32> in(100, 0);
        const std::vector<Pixel32> out(100, 1);
        {
            FloatingPointTraps traps;
            RenderIris(p, p, in.data(), out.data(), 10, 10, RowCallbacks{});
        }
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 10; ++x) {
                // The centre is (5, 5) and radiusPx is 1, so the long axis covers 4 to 6: along
                // the row when unturned, down the column after a quarter turn.
                const bool onAxis = angle == 0.0f ? (y == 5 && x >= 4 && x <= 6) : (x == 5 && y >= 4 && y <= 6);
                EXPECT_EQ(in[y * 10 + x], onAxis ? 1u : 0u) << "angle " << angle << " pixel " << x << ", " << y;
            }
    }
}

// The bounding box is set by radiusPx, not by the short axis, so it reaches row -1 + 1 = 0. Scaled
// by 2, row 0 lies 2 pixels from the centre, outside the radius of 1, so the row has to be
// rejected by the ellipse itself.
TEST(IrisRobustnessTest, TheRowAboveTheEllipseStaysUntouched) {
    // 10 x 10: centre row -1, radiusPx 1, axisScale 2: the ellipse ends half a
    // row above row 0, which the span path's truncation still admits.
    const IrisParams p = IrisAt(0, -60, 10, 0, 25, 0);
    IrisFieldGeometry even, odd;
    // The assertions that follow pin the setup: the centre row is 5 - 6 = -1, and the short axis
    // is 1 - 25 x 2 / 100 = 0.5, which gives the scale of 2. If the geometry changed, the test
    // would stop here instead of passing without reaching this edge.
    ASSERT_TRUE(ComputeIrisGeometry(p, p, 10, 10, even, odd));
    ASSERT_EQ(even.centerRow, -1);
    ASSERT_EQ(even.axisScale, 2.0f);
    std::vector<Pixel32> in(100, 0);
    const std::vector<Pixel32> out(100, 1);
    {
        FloatingPointTraps traps;
        EXPECT_EQ(RenderIris(p, p, in.data(), out.data(), 10, 10, RowCallbacks{}), 1);
    }
    EXPECT_EQ(in, std::vector<Pixel32>(100, 0));
}

}  // namespace

namespace {

// A field of negative radius (a key extrapolated before the first, or a
// damaged block) keeps the In image, on either path, while the other field
// draws as it would alone. The first case is the rim pixel a negative radius
// once blended with an infinite weight: column 9 of a 10 x 1 frame, 5 pixels
// from a centre at column 14.
TEST(IrisRobustnessTest, NegativeRadiusLeavesItsFieldAlone) {
    struct Case { const char* what; std::int32_t rows, columns; IrisParams negative, other; };
    // The two irises of a case agree on whether they have a soft edge or an angle, so the mixed
    // render takes the same path as the one with `other` in both fields, and their rows can be
    // compared word for word.
    const Case cases[] = {
        {"rim pixel on the frame's edge", 1, 10, IrisAt(90, 0, -50, 0, 0, 0), IrisAt(90, 0, -50, 0, 0, 0)},
        {"beside an open field", 17, 21, IrisAt(10, -10, -30, 0, 0, 0), IrisAt(0, 0, 30, 0, 0, 0)},
        {"with a soft edge", 17, 21, IrisAt(0, 0, -30, 8, 40, 0), IrisAt(0, 0, 30, 8, 40, 0)},
        {"turned", 17, 21, IrisAt(0, 0, -10, 0, 50, 12), IrisAt(20, 5, 25, 0, 0, 12)},
        {"centre beyond the frame", 17, 21, IrisAt(140, 0, -60, 0, 0, 0), IrisAt(0, 0, 30, 0, 0, 0)},
        {"clamped to the frame's corner", 17, 21, IrisAt(120, 120, -15, 5, 0, 3), IrisAt(120, 120, -15, 5, 0, 3)},
    };
    for (const Case& c : cases) {
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        const std::vector<Pixel32> in = RandomFrame(pixels, 3), out = RandomFrame(pixels, 4);
        // Drawing `other` in both fields gives the expected rows for either parity, so one
        // reference serves both rounds of the loop below.
        std::vector<Pixel32> otherAlone = in;
        RenderIris(c.other, c.other, otherAlone.data(), out.data(), c.rows, c.columns, RowCallbacks{});
        // Each case runs with the negative radius in the even field and then in the odd one. In
        // the one-row frame, only the even round sets row 0 against the In image.
        for (const int negativeParity : {0, 1}) {
            std::vector<Pixel32> drawn = in;
            {
                FloatingPointTraps traps;
                RenderIris(negativeParity == 0 ? c.negative : c.other, negativeParity == 0 ? c.other : c.negative,
                           drawn.data(), out.data(), c.rows, c.columns, RowCallbacks{});
            }
            for (std::int32_t y = 0; y < c.rows; ++y) {
                // Rows of the negative field must equal the untouched In image, and the remaining
                // rows the reference. Comparing whole rows also catches a field that writes into
                // its neighbour's rows.
                const std::vector<Pixel32>& expected = (y & 1) == negativeParity ? in : otherAlone;
                const auto row = static_cast<std::ptrdiff_t>(y) * c.columns;
                EXPECT_TRUE(std::equal(drawn.begin() + row, drawn.begin() + row + c.columns, expected.begin() + row))
                    << c.what << ", negative radius in the " << (negativeParity ? "odd" : "even") << " field, row "
                    << y;
            }
        }
    }
}

}  // namespace

// The iris for frei0r hosts. The Windows plug-in reads its six parameters
// from the host editor's keys; here each runs along two such keys, its value
// "at start" and "at end", as "Progress" goes from 0 to 1, evaluated exactly
// as the Windows plug-in evaluates them. Every frei0r value from 0 to 1 maps
// onto the editor's range for that parameter; the defaults are the editor's.
// The centre's vertical offset counts from row 0, which frei0r hosts show at
// the top.

#include <vector>

#include "frei0r_api.h"
#include "frei0r_transition.h"
#include "iris_geometry.h"
#include "iris_parameters.h"
#include "iris_render.h"
#include "keyframe_writer.h"

namespace {

// Parameter 1 + 2k holds the value at the start, 2 + 2k the value at the end,
// of the editor's parameter k; the centre is one position per end.
float EditorValue(double fraction, int k) {
    if (!(fraction > 0.0)) fraction = 0.0;
    if (fraction > 1.0) fraction = 1.0;
    return static_cast<float>(kIrisMinimums[k] + fraction * (kIrisMaximums[k] - kIrisMinimums[k]));
}

double Fraction(std::int32_t value, int k) {
    return static_cast<double>(value - kIrisMinimums[k]) / (kIrisMaximums[k] - kIrisMinimums[k]);
}

void Render(const Frei0rValues& values, Pixel32* frame, const Pixel32* second, std::int32_t width,
            std::int32_t height) {
    // values: 0 Progress; 1, 2 the centre at start and end; then radius,
    // blend, eccentricity and angle, each at start and at end.
    const double start[kIrisParamCount] = {values.x[1], values.y[1], values.x[3], values.x[5], values.x[7], values.x[9]};
    const double end[kIrisParamCount] = {values.x[2], values.y[2], values.x[4], values.x[6], values.x[8], values.x[10]};
    std::vector<WrittenParameter> keys;
    for (int k = 0; k < kIrisParamCount; ++k)
        keys.push_back({FloatKey(0, EditorValue(start[k], k)), FloatKey(1000, EditorValue(end[k], k))});
    const std::vector<std::uint8_t> block = WriteKeyframeBlock(keys);

    const float time = ProgressTime(values.x[0]);
    IrisParams even, odd;
    EvaluateIrisBlock(block.data(), block.size(), 0, FieldTimes{time, time}, even, odd);
    // The iris blends every channel alike, so the byte order needs no change.
    RenderIris(even, odd, frame, second, height, width, nullptr, nullptr);
}

Frei0rParameter Double(const char* name, const char* explanation, int k, std::int32_t editorDefault) {
    return {name, F0R_PARAM_DOUBLE, explanation, Fraction(editorDefault, k), 0.0, nullptr};
}

Frei0rParameter Centre(const char* name, const char* explanation, std::int32_t x, std::int32_t y) {
    return {name, F0R_PARAM_POSITION, explanation, Fraction(x, 0), Fraction(y, 1), nullptr};
}

}  // namespace

extern const Frei0rTransition kTransition = {
    "iris",
    "An elliptical iris with a soft edge: the second input shows inside it, the first outside.",
    1,
    0,
    {
        {"Progress", F0R_PARAM_DOUBLE, "Where the transition stands, from 0 to 1", 0.0, 0.0, nullptr},
        Centre("Center at start", "The centre's offset from the middle, 0 to 1 for -150% to 150% of the width and height",
               kIrisStartValues[0], kIrisStartValues[1]),
        Centre("Center at end", "The centre at Progress 1", kIrisEndValues[0], kIrisEndValues[1]),
        Double("Radius at start", "0 to 1 for 0% to 200% of the frame's diagonal", 2, kIrisStartValues[2]),
        Double("Radius at end", "The radius at Progress 1", 2, kIrisEndValues[2]),
        Double("Blend at start", "The soft edge's width, 0 to 1 for 0% to 150% of the frame's diagonal", 3, kIrisStartValues[3]),
        Double("Blend at end", "The soft edge at Progress 1", 3, kIrisEndValues[3]),
        Double("Eccentricity at start", "0 to 1 for 0 to 100: from a circle to a flat ellipse", 4,
               kIrisStartValues[4]),
        Double("Eccentricity at end", "The eccentricity at Progress 1", 4, kIrisEndValues[4]),
        Double("Angle at start", "0 to 1 for 0 to 360 degrees", 5, kIrisStartValues[5]),
        Double("Angle at end", "The angle at Progress 1", 5, kIrisEndValues[5]),
    },
    Render,
};

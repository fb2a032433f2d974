// The iris for frei0r hosts. The Windows plug-in reads its six parameters
// from the host editor's keys; here each runs along two such keys, its value
// "at start" and "at end", as "Progress" goes from 0 to 1, evaluated exactly
// as the Windows plug-in evaluates them. Every frei0r value from 0 to 1 maps
// onto the editor's range for that parameter; the defaults are the editor's.
// The centre is two plain numbers at each end, since hosts key-frame numbers
// but not positions. Its vertical offset counts from row 0, which frei0r hosts
// show at the top.

#include <algorithm>
#include <array>
#include <vector>

#include "frei0r_api.h"
#include "frei0r_transition.h"
#include "iris_geometry.h"
#include "iris_parameters.h"
#include "iris_render.h"
#include "keyframe_block.h"

namespace {

// A frei0r value, held to 0..1, in the editor's units of its parameter k.
float EditorValue(double fraction, int k) {
    if (!(fraction > 0.0)) fraction = 0.0;
    if (fraction > 1.0) fraction = 1.0;
    return static_cast<float>(kIrisMinimums[k] + fraction * (kIrisMaximums[k] - kIrisMinimums[k]));
}

double Fraction(std::int32_t value, int k) {
    return static_cast<double>(value - kIrisMinimums[k]) / (kIrisMaximums[k] - kIrisMinimums[k]);
}

// The frei0r parameters of the editor's parameter k: its value at start and at end.
constexpr int kStartIndex[kIrisParamCount] = {1, 2, 5, 7, 9, 11};
constexpr int kEndIndex[kIrisParamCount] = {3, 4, 6, 8, 10, 12};

// Both fields' parameters at a time: the same, as frei0r frames are whole.
void FieldParams(const Frei0rValues& values, float time, IrisParams& even, IrisParams& odd) {
    std::vector<WrittenParameter> keys;
    for (int k = 0; k < kIrisParamCount; ++k)
        keys.push_back({FloatKey(0, EditorValue(values.number[kStartIndex[k]], k)),
                        FloatKey(1000, EditorValue(values.number[kEndIndex[k]], k))});
    const std::vector<std::uint8_t> block = WriteKeyframeBlock(keys);
    EvaluateIrisBlock(block.data(), block.size(), 0, FieldTimes{time, time}, even, odd);
}

// "Progress" and the twelve values at start and at end.
constexpr std::size_t kValueCount = 1 + 2 * kIrisParamCount;

// What every band of a frame draws from: the frame as the span path sees it,
// and where the pixel path draws it, that path's terms. The first band of a
// frame works them out.
struct IrisFrame {
    std::array<double, kValueCount> numbers{};
    float time = 0.0f;
    std::int32_t width = 0, height = 0;
    bool known = false;
    IrisSpanFrame span;
    bool spans = false;
    IrisPixelFrame pixel;
};

const IrisFrame& FrameOf(const Frei0rValues& values, float time, std::int32_t width, std::int32_t height) {
    return UpdatedCache<IrisFrame>(values, [&](IrisFrame& frame) {
        std::array<double, kValueCount> numbers{};
        std::copy_n(values.number.begin(), kValueCount, numbers.begin());
        if (frame.known && frame.numbers == numbers && frame.time == time && frame.width == width &&
            frame.height == height)
            return;
        IrisParams even, odd;
        FieldParams(values, time, even, odd);
        frame.spans = IrisSpanFrameOf(even, odd, height, width, frame.span);
        if (!frame.spans) IrisPixelFrameOf(FastestSimdLevel(), frame.span, frame.pixel);
        frame.numbers = numbers;
        frame.time = time;
        frame.width = width;
        frame.height = height;
        frame.known = true;
    });
}

// The iris blends every channel alike, and the span path takes pixels whole,
// so the byte order needs no change on either path. The pixel path draws over
// a copy of the first input.
bool RenderInto(const Frei0rValues& values, float time, const Pixel32* first, const Pixel32* second, Pixel32* out,
                std::int32_t width, std::int32_t firstRow, std::int32_t rows, std::int32_t height, RowStore store) {
    const IrisFrame& frame = FrameOf(values, time, width, height);
    if (frame.spans) return AllAlphaOpaque(DrawIrisSpansInto(frame.span, first, second, out, firstRow, rows, store));
    return DrawOverFirstInput(first, second, out, width, rows, [&](Pixel32* band, const Pixel32* from) {
        DrawIrisPixelRows(frame.pixel, band, from, firstRow, rows);
    });
}

Frei0rParameter Number(const char* name, const char* explanation, int k, std::int32_t editorDefault) {
    return {name, F0R_PARAM_DOUBLE, explanation, Fraction(editorDefault, k), nullptr};
}

}  // namespace

extern const Frei0rTransition kTransition = {
    "iris",
    "An elliptical iris with a soft edge: the second input shows inside it, the first outside.",
    1,
    0,
    {
        {"Progress", F0R_PARAM_DOUBLE,
         "Where the transition stands, from 0 (the first input) to 1 (the second input); every other parameter "
         "runs from its value at start to its value at end",
         0.0, nullptr},
        Number("Center X at start",
               "The iris centre's offset from the middle of the frame, across, as the transition begins: 0 to 1 for "
               "-150% (left) to 150% (right) of the width, 0.5 the middle",
               0, kIrisStartValues[0]),
        Number("Center Y at start",
               "The iris centre's offset from the middle of the frame, down, as the transition begins: 0 to 1 for "
               "-150% (up) to 150% (down) of the height, 0.5 the middle",
               1, kIrisStartValues[1]),
        Number("Center X at end", "The centre's offset across as the transition ends, as at start", 0,
               kIrisEndValues[0]),
        Number("Center Y at end", "The centre's offset down as the transition ends, as at start", 1,
               kIrisEndValues[1]),
        Number("Radius at start",
               "The iris's radius along its angle as the transition begins: 0 to 1 for 0% to 200% of the frame's "
               "diagonal",
               2, kIrisStartValues[2]),
        Number("Radius at end", "The radius as the transition ends, as at start", 2, kIrisEndValues[2]),
        Number("Blend at start",
               "The width of the soft edge inside the rim, where the two inputs mix, as the transition begins: 0 to "
               "1 for 0% to 150% of the frame's diagonal",
               3, kIrisStartValues[3]),
        Number("Blend at end", "The soft edge's width as the transition ends, as at start", 3, kIrisEndValues[3]),
        Number("Eccentricity at start",
               "How flat the iris is as the transition begins: 0 to 1 for 0 (a circle) to 100 (a line along its "
               "angle)",
               4, kIrisStartValues[4]),
        Number("Eccentricity at end", "The eccentricity as the transition ends, as at start", 4, kIrisEndValues[4]),
        Number("Angle at start",
               "The direction of the iris's long axis as the transition begins: 0 to 1 for 0 to 360 degrees, turning "
               "from rightwards towards downwards",
               5, kIrisStartValues[5]),
        Number("Angle at end", "The angle as the transition ends, as at start", 5, kIrisEndValues[5]),
    },
    Frei0rMixing::Mixes,
    RenderInto,
};

// The threshold dissolve for frei0r hosts. The Windows plug-in takes its
// threshold from the host editor's keys; here the threshold runs along two such
// keys, (0, "Threshold at start") and (1000, "Threshold at end"), as "Progress"
// goes from 0 to 1, evaluated exactly as the Windows plug-in evaluates them.
// Threshold 255 keeps the first input and 0 takes the second, so the defaults
// (255 to 0) go from the first input to the second like every frei0r mixer;
// the Windows editor's own defaults (0 to 255) run the other way.

#include <cmath>
#include <vector>

#include "dissolve.h"
#include "dissolve_into.h"
#include "frei0r_api.h"
#include "frei0r_transition.h"
#include "keyframe_block.h"

namespace {

std::int32_t ThresholdOf(double fraction) {
    if (!(fraction > 0.0)) return 0;
    if (fraction >= 1.0) return 255;
    return static_cast<std::int32_t>(std::lround(fraction * 255.0));
}

// The threshold at a time from the two keys' values. Every band of a frame
// asks for the same one, so each thread keeps its last answer.
std::int32_t Threshold(double atStart, double atEnd, float time) {
    struct Answer {
        double atStart, atEnd;
        float time;
        std::int32_t threshold;
        bool known;
    };
    thread_local Answer last{};
    if (!last.known || last.atStart != atStart || last.atEnd != atEnd || last.time != time) {
        const std::vector<std::uint8_t> keys =
            WriteKeyframeBlock({{IntegerKey(0, ThresholdOf(atStart)), IntegerKey(1000, ThresholdOf(atEnd))}});
        last = {atStart, atEnd, time, FieldThreshold(keys.data(), keys.size(), time), true};
    }
    return last.threshold;
}

bool RenderInto(const Frei0rValues& values, float time, const Pixel32* first, const Pixel32* second, Pixel32* out,
                std::int32_t width, std::int32_t /*firstRow*/, std::int32_t rows, std::int32_t /*height*/,
                RowStore store) {
    const std::int32_t threshold = Threshold(values.number[1], values.number[2], time);

    // The pixel weight counts red three times and blue once: the RGBA form of
    // the row weighs the words with red and blue where frei0r has them.
    const DissolveRowIntoFn row = DissolveRowRgba32IntoAt(FastestSimdLevel());
    bool opaque = true;
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        opaque &= row(out + at, first + at, second + at, width, threshold, store);
    }
    return opaque;
}

}  // namespace

extern const Frei0rTransition kTransition = {
    "scatter",
    "A dissolve without mixing: each pixel is its first or its second input whole, chosen by weighing both "
    "against a threshold.",
    1,
    0,
    {{"Progress", F0R_PARAM_DOUBLE,
      "Where the transition stands, from 0 (the first input) to 1 (the second input); the threshold runs from its "
      "value at start to its value at end",
      0.0, nullptr},
     {"Threshold at start", F0R_PARAM_DOUBLE,
      "The threshold as the transition begins, 0 to 1 for 0 to 255: a pixel takes the second input where that "
      "pixel's weight (3 red + 6 green + blue, times alpha) outweighs the first input's by the threshold; 1 keeps "
      "every pixel of the first input, 0 takes every pixel of the second that is not black or transparent",
      1.0, nullptr},
     {"Threshold at end", F0R_PARAM_DOUBLE,
      "The threshold as the transition ends, 0 to 1 for 0 to 255, weighed as at start", 0.0, nullptr}},
    Frei0rMixing::TakesWhole,
    RenderInto,
};

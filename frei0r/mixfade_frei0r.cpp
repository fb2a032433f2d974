// The cross fade for frei0r hosts.

#include "frei0r_api.h"

#include "cross_fade.h"
#include "cross_fade_into.h"
#include "frei0r_transition.h"

namespace {

// Cross-fades one band by applying a single weight, worked out from the time, to each of its rows;
// the table below offers it to hosts with progress as the only parameter.
bool RenderInto(const Frei0rValues& /*values*/, float time, const Pixel32* first, const Pixel32* second,
                Pixel32* out, std::int32_t width, std::int32_t /*firstRow*/, std::int32_t rows,
                std::int32_t /*height*/, RowStore store) {
    // Every channel is blended alike, so the byte order needs no change.
    const CrossFadeRowIntoFn row = CrossFadeRowIntoFastest();
    // The weight depends on time alone, so bands of one frame drawn separately get the same weight
    // and meet without a seam.
    const std::int32_t weight = CrossFadeWeight(time);
    bool opaque = true;
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // Rows lie exactly width words apart, so row 2 of a 1920-wide band starts at word 3840.
        opaque &= row(out + at, first + at, second + at, width, weight, store);
    }
    return opaque;
}

}  // namespace

extern const Frei0rTransition kTransition = {
    "mixfade",
    "A smooth fade from one image to the next.",
    1,
    0,
    {{"Progress", F0R_PARAM_DOUBLE,
      "Where the transition stands, from 0 (the first input) to 1 (the second input); in between, every pixel "
      "is that much of the way from the first input to the second",
      0.0, nullptr}},
    Frei0rMixing::Mixes,
    RenderInto,
};

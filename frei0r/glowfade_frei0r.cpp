// The luminance fade for frei0r hosts: the two choices of the Windows
// plug-in's dialog become two switches.

#include "frei0r_api.h"
#include "frei0r_transition.h"
#include "luma_fade.h"
#include "luma_fade_into.h"
#include "luma_fade_settings.h"

namespace {

// Draws one band of the fade row by row, with a single row function picked before the loop. Time
// and the two switches become integers that hold for the whole band, and each row's opacity result
// is ANDed into the one returned. The table at the end gives the host-facing parameters and hands
// over this function.
bool RenderInto(const Frei0rValues& values, float time, const Pixel32* first, const Pixel32* second, Pixel32* out,
                std::int32_t width, std::int32_t /*firstRow*/, std::int32_t rows, std::int32_t /*height*/,
                RowStore store) {
    // Brightness is the largest of red, green and blue, so the byte order needs no change.
    const std::int32_t lumaSource = values.number[1] >= 0.5 ? 1 : 0;
    // The index is the parameter's place in kTransition's list, so reordering that list means
    // changing these numbers too.
    const std::int32_t fadeDirection = values.number[2] >= 0.5 ? 1 : 0;
    const LumaFadeRowIntoFn row = LumaFadeRowIntoFastest();
    const std::int32_t fadeOffset = LumaFadeOffset(time);
    bool opaque = true;
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // The &= still calls the row function after a row that was not opaque; a short-circuiting
        // && would leave the remaining rows undrawn.
        opaque &= row(out + at, first + at, second + at, width, fadeOffset, fadeDirection, lumaSource, store);
    }
    return opaque;
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern.
extern const Frei0rTransition kTransition = {
    "glowfade",
    "A cross fade in which each pixel keeps its own schedule, set by its brightness: bright pixels first or dark "
    "pixels first.",
    1,
    0,
    {{"Progress", F0R_PARAM_DOUBLE,
      "Where the transition stands, from 0 (the first input) to 1 (the second input); each pixel blends over "
      "half of that span, starting when its brightness says",
      0.0, nullptr},
     {"Brightness of first input", F0R_PARAM_BOOL,
      "Which picture's brightness (the largest of red, green and blue) sets each pixel's schedule: on, the first "
      "input's; off, the second input's",
      static_cast<double>(kDefaultLumaFadeSettings.lumaSource != 0), nullptr},
     {"Bright pixels first", F0R_PARAM_BOOL,
      "On: the brightest pixels change first and the darkest last; off: the darkest first and the brightest last",
      static_cast<double>(kDefaultLumaFadeSettings.fadeDirection != 0), nullptr}},
    Frei0rMixing::Mixes,
    RenderInto,
};

// The luminance fade for frei0r hosts: the two choices of the Windows
// plug-in's dialog become two switches.

#include "frei0r_api.h"
#include "frei0r_transition.h"
#include "luma_fade.h"
#include "luma_fade_settings.h"

namespace {

void Render(const Frei0rValues& values, Pixel32* frame, const Pixel32* second, std::int32_t width,
            std::int32_t height) {
    // Brightness is the largest of red, green and blue, so the byte order needs no change.
    const std::int32_t lumaSource = values.x[1] >= 0.5 ? 1 : 0;
    const std::int32_t fadeDirection = values.x[2] >= 0.5 ? 1 : 0;
    LumaFadeRows(frame, second, height, width, ProgressTime(values.x[0]), fadeDirection, lumaSource, nullptr,
                 nullptr);
}

}  // namespace

extern const Frei0rTransition kTransition = {
    "glowfade",
    "A cross fade in which each pixel keeps its own schedule, set by its brightness: bright pixels first or dark "
    "pixels first.",
    1,
    0,
    {{"Progress", F0R_PARAM_DOUBLE, "Where the transition stands, from 0 (first input) to 1 (second input)", 0.0,
      0.0, nullptr},
     {"Brightness of first input", F0R_PARAM_BOOL,
      "On: the first input's brightness sets each pixel's schedule; off: the second input's",
      static_cast<double>(kDefaultLumaFadeSettings.lumaSource != 0), 0.0, nullptr},
     {"Bright pixels first", F0R_PARAM_BOOL, "On: bright pixels change first; off: dark pixels first",
      static_cast<double>(kDefaultLumaFadeSettings.fadeDirection != 0), 0.0, nullptr}},
    Render,
};

// The cross fade for frei0r hosts.

#include "frei0r_api.h"

#include "cross_fade.h"
#include "frei0r_transition.h"

namespace {

void Render(const Frei0rValues& /*values*/, float time, Pixel32* frame, const Pixel32* second, std::int32_t width,
            std::int32_t height) {
    // Every channel is blended alike, so the byte order needs no change.
    CrossFadeRender(frame, second, height, width, time, time, RowCallbacks{});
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
    Render,
    Frei0rRows::Independent,
};

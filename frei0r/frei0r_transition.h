#pragma once
// The transitions as frei0r mixer2 plug-ins, for editors on Linux. One shared
// object per transition; each supplies one constant kTransition, and the
// frei0r entry points exist once, in frei0r_layer.cpp. Every transition renders
// with the very kernels of the Windows plug-ins.
//
// frei0r mixers are not told where they stand in a transition, so every
// transition has a "Progress" parameter (0 to 1) that the editor key-frames.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixel.h"

struct Frei0rParameter {
    const char* name;
    int type;  // F0R_PARAM_BOOL, _DOUBLE, _POSITION or _STRING
    const char* explanation;
    double defaultX;  // doubles and bools; x of a position
    double defaultY;  // y of a position
    const char* defaultText;  // strings
};

// One instance's parameter values, in the transition's parameter order.
struct Frei0rValues {
    std::vector<double> x, y;
    std::vector<std::string> text;
    // What a transition keeps between frames of one instance (the matte's
    // decoded control image); its own to fill.
    mutable std::shared_ptr<void> cache;
};

struct Frei0rTransition {
    const char* name;
    const char* explanation;
    int majorVersion, minorVersion;
    std::vector<Frei0rParameter> parameters;
    // Renders one frame over `frame`, which holds a copy of the first input,
    // towards `second`. Frames are RGBA8888: as 32-bit words red sits in bits
    // 0-7 and blue in bits 16-23, the reverse of the Windows pixel word; the
    // first row in memory is the picture's top row.
    void (*render)(const Frei0rValues& values, Pixel32* frame, const Pixel32* second, std::int32_t width,
                   std::int32_t height);
};

extern const Frei0rTransition kTransition;

// "Progress" as a transition time: clamped to 0..1, NaN read as 0.
float ProgressTime(double progress);

// Exchanges red and blue in every word: RGBA8888 <-> the Windows pixel word.
void SwapRedBlue(Pixel32* pixels, std::size_t count);

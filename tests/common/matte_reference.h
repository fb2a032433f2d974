#pragma once
// The matte's blend written as plainly as it is stated, for tests to hold the
// renderers against.

#include "matte_render.h"
#include "pixel.h"

// Each byte: p + (q - p) x weight x kBlendScale in double, in that order,
// truncated.
inline Pixel32 BlendMatte(Pixel32 in, Pixel32 out, float weight) {
    Pixel32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int p = static_cast<int>((in >> shift) & 0xFF);
        const int q = static_cast<int>((out >> shift) & 0xFF);
        const double value = static_cast<double>(q - p) * weight * kBlendScale + p;
        result |= static_cast<Pixel32>(static_cast<int>(value)) << shift;
    }
    return result;
}

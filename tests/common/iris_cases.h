#pragma once
// The iris's worked examples, shared by the native kernel tests and the
// Windows tests that render them through ENTRYPOINT. Each case fills the In and
// the Out image with one pixel each and lists pixels whose result is known.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "iris_geometry.h"
#include "pixel.h"
#include "test_frames.h"

struct IrisPixelCheck {
    std::int32_t x, y;  // column, row
    Pixel32 expected;
};

enum class IrisRest {
    Unchecked,  // pixels not listed may be anything
    In,         // every pixel not listed keeps the In pixel
    Out,        // every pixel not listed shows the Out pixel
};

struct IrisExampleCase {
    const char* name;
    std::int32_t rows, columns;
    IrisParams even, odd;
    Pixel32 in, out;
    std::vector<IrisPixelCheck> checks;
    IrisRest rest;
};

inline IrisParams IrisAt(float centerX, float centerY, float radius, float blend, float eccentricity, float angle) {
    IrisParams p;
    p.centerX = centerX;
    p.centerY = centerY;
    p.radius = radius;
    p.blend = blend;
    p.eccentricity = eccentricity;
    p.angle = angle;
    return p;
}

// Checks for columns x0 to x1 of one row, then the others given.
inline std::vector<IrisPixelCheck> RowOfChecks(std::int32_t y, std::int32_t x0, std::int32_t x1, Pixel32 expected,
                                               std::vector<IrisPixelCheck> others) {
    for (std::int32_t x = x0; x <= x1; ++x) others.push_back({x, y, expected});
    return others;
}

inline const std::vector<IrisExampleCase>& IrisExampleCases() {
    const Pixel32 blue = PackPixel(255, 0, 0, 64);   // In: pure blue, alpha 64
    const Pixel32 red = PackPixel(0, 0, 255, 192);   // Out: pure red, alpha 192
    const IrisParams softEdge = IrisAt(0, 0, 10, 5, 0, 0);
    const IrisParams flat0 = IrisAt(0, 0, 10, 0, 50, 0);
    const IrisParams flat90 = IrisAt(0, 0, 10, 0, 50, 90);
    const IrisParams flat45 = IrisAt(0, 0, 10, 0, 50, 45);
    const IrisParams line = IrisAt(0, 0, 10, 0, 100, 0);
    const IrisParams full = IrisAt(0, 0, 50, 0, 0, 0);
    const IrisParams fullTurned = IrisAt(0, 0, 50, 0, 0, 0.001f);
    const IrisParams none = IrisAt(-30, 30, 0, 0, 0, 0);
    const IrisParams dot = IrisAt(0, 0, 0.1f, 0, 0, 0);
    static const std::vector<IrisExampleCase> cases = {
        // radiusPx 14, bandPx 7: innerSq 49, outerSq 196 around (50, 50).
        {"soft edge", 100, 100, softEdge, softEdge, blue, red,
         {{57, 50, red}, {60, 50, PackPixel(109, 0, 145, 137)}, {63, 50, PackPixel(218, 0, 36, 82)},
          {64, 50, blue}, {65, 50, blue}, {50, 50, red}, {36, 50, blue}, {35, 50, blue}},
         IrisRest::Unchecked},
        {"eccentricity 50 at angle 0", 100, 100, flat0, flat0, blue, red,
         {{36, 50, red}, {64, 50, red}, {50, 43, blue}, {50, 44, red}, {35, 50, blue}},
         IrisRest::Unchecked},
        {"eccentricity 50 at angle 90", 100, 100, flat90, flat90, blue, red,
         {{50, 36, red}, {50, 64, red}, {43, 50, blue}, {50, 35, blue}},
         IrisRest::Unchecked},
        {"eccentricity 50 at angle 45", 100, 100, flat45, flat45, blue, red,
         {{41, 41, red}, {59, 59, red}, {41, 59, blue}, {59, 41, blue}},
         IrisRest::Unchecked},
        // axisScale -14, h 1: one row of 29 pixels and one pixel above and below.
        {"eccentricity 100 on the span path", 100, 100, line, line, blue, red,
         RowOfChecks(50, 36, 64, red, {{50, 49, red}, {50, 51, red}, {35, 50, blue}, {65, 50, blue}}), IrisRest::In},
        // radiusPx 434 from (360, 243): only the corner (0, 0) lies outside.
        {"full radius on the span path", 486, 720, full, full, blue, red, {{0, 0, blue}}, IrisRest::Out},
        {"full radius on the pixel path", 486, 720, fullTurned, fullTurned, blue, red, {{0, 0, blue}},
         IrisRest::Out},
        {"no radius in either field", 486, 720, none, none, blue, red, {}, IrisRest::In},
        // 0.1 percent of the 868.67-pixel diagonal truncates to 0.
        {"radius under a pixel", 486, 720, dot, dot, blue, red, {}, IrisRest::In},
        // The field with radius 0 still shows the Out pixel at its centre.
        {"radius 0 in the even field only", 10, 10, IrisAt(0, 0, 0, 0, 0, 0), IrisAt(0, 0, 20, 0, 0, 0), blue,
         red,
         {{3, 5, red}, {4, 5, red}, {5, 5, red}, {6, 5, red}, {7, 5, red}, {5, 3, red}, {5, 7, red}, {4, 3, blue},
          {8, 5, blue}},
         IrisRest::In},
        {"radius 0 in the odd field only", 10, 10, IrisAt(0, 0, 20, 0, 0, 0), IrisAt(0, 0, 0, 0, 0, 0), blue,
         red,
         {{5, 5, red}, {4, 4, red}, {5, 4, red}, {6, 4, red}, {4, 6, red}, {5, 6, red}, {6, 6, red}, {3, 4, blue},
          {4, 5, blue}},
         IrisRest::In},
        // A centre far off the frame leaves a one-column box whose pixels lie beyond the rim.
        {"centre far to the right", 486, 720, IrisAt(150, 0, 50, 0, 0, 0), IrisAt(150, 0, 50, 0, 0, 0), blue, red,
         {}, IrisRest::In},
        // Blend wider than the radius: only the centre is pure Out.
        {"blend wider than the radius", 100, 100, IrisAt(0, 0, 10, 20, 0, 0), IrisAt(0, 0, 10, 20, 0, 0), blue,
         red, {{50, 50, red}, {64, 50, blue}, {65, 50, blue}}, IrisRest::Unchecked},
    };
    return cases;
}

// The case's name as a test name: letters and digits, the rest '_'.
inline std::string IrisExampleTestName(const IrisExampleCase& c) {
    std::string name = c.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// The frame a case starts from: rows x columns copies of one pixel.
inline std::vector<Pixel32> FilledFrame(const IrisExampleCase& c, Pixel32 pixel) {
    return std::vector<Pixel32>(static_cast<std::size_t>(c.rows) * c.columns, pixel);
}

// Empty when the rendered frame matches the case; otherwise where it first
// differs, with both values.
inline std::string IrisExampleMismatch(const IrisExampleCase& c, const std::vector<Pixel32>& frame) {
    auto describe = [](std::int32_t x, std::int32_t y, Pixel32 got, Pixel32 expected) {
        char text[120];
        std::snprintf(text, sizeof text, "pixel (%d, %d): got 0x%08X, expected 0x%08X", static_cast<int>(x),
                      static_cast<int>(y), static_cast<unsigned>(got), static_cast<unsigned>(expected));
        return std::string(text);
    };
    auto at = [&](std::int32_t x, std::int32_t y) { return frame[static_cast<std::size_t>(y) * c.columns + x]; };
    std::vector<bool> listed(frame.size(), false);
    for (const IrisPixelCheck& check : c.checks) {
        listed[static_cast<std::size_t>(check.y) * c.columns + check.x] = true;
        if (at(check.x, check.y) != check.expected) return describe(check.x, check.y, at(check.x, check.y), check.expected);
    }
    if (c.rest == IrisRest::Unchecked) return {};
    const Pixel32 rest = c.rest == IrisRest::In ? c.in : c.out;
    for (std::int32_t y = 0; y < c.rows; ++y)
        for (std::int32_t x = 0; x < c.columns; ++x)
            if (!listed[static_cast<std::size_t>(y) * c.columns + x] && at(x, y) != rest)
                return describe(x, y, at(x, y), rest);
    return {};
}

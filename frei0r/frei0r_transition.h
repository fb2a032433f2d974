#pragma once
// The transitions as frei0r mixer2 plug-ins, for editors on Linux. One shared
// object per transition; each supplies one constant kTransition, and the
// frei0r entry points exist once, in frei0r_layer.cpp. Every transition renders
// with the very kernels of the Windows plug-ins.
//
// frei0r mixers are not told where they stand in a transition, so every
// transition has a "Progress" parameter (0 to 1), its first, that the editor
// key-frames. At Progress 0 (or below, or not a number) the result is the
// first input exactly and at Progress 1 (or above) the second input exactly,
// whatever the other parameters say; the kernels render the times between.
//
// frei0r hosts hand straight (not premultiplied) RGBA. A transition that mixes
// pixels is given both frames premultiplied by their alpha, so that a
// transparent pixel's colour cannot leak into the mix, and its result is made
// straight again; pixels it leaves as they were, or takes whole from the
// second frame, come back exactly. Opaque frames go to the kernels unchanged.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pixel.h"
#include "row_store.h"

struct Frei0rParameter {
    const char* name;
    int type;  // F0R_PARAM_BOOL, _DOUBLE or _STRING
    const char* explanation;
    double defaultValue;      // doubles and bools
    const char* defaultText;  // strings
};

// One instance's parameter values, in the transition's parameter order.
struct Frei0rValues {
    std::vector<double> number;
    std::vector<std::string> text;
    // What a transition keeps between frames of one instance (the matte's
    // decoded control image); its own to fill.
    mutable std::shared_ptr<void> cache;
};

enum class Frei0rMixing {
    Mixes,       // blends the two pixels: rendered on premultiplied words
    TakesWhole,  // every result pixel is one input's pixel, whole: rendered on the words as they are
};

struct Frei0rTransition {
    const char* name;
    const char* explanation;
    int majorVersion, minorVersion;
    std::vector<Frei0rParameter> parameters;
    Frei0rMixing mixing;
    // Renders `rows` rows of first towards second into out, reading each
    // input and writing out once: each result row comes from that row of the
    // inputs alone. The three point at row firstRow of frames `height` rows
    // high (where a row stands matters to the iris and the matte). Frames are
    // RGBA8888: as 32-bit words red sits in bits 0-7 and blue in bits 16-23,
    // the reverse of the Windows pixel word; alpha sits in bits 24-31 in both.
    // The first row in memory is the picture's top row. time lies strictly
    // between 0 and 1. out may be first or second itself; otherwise neither
    // input changes. Returns true when every alpha byte of the words it read
    // was 255; a transition that reads only some words (the iris's span path
    // takes each whole from one input) gives the words it did not read back as
    // they were, and which words it reads depends on where they stand, never
    // on their values (so the same words' premultiplied form tells the same).
    // The layer gives it the frame a few rows at a time, on the instance's
    // threads, and fences the rows it asked to be stored streaming.
    bool (*renderInto)(const Frei0rValues& values, float time, const Pixel32* first, const Pixel32* second,
                       Pixel32* out, std::int32_t width, std::int32_t firstRow, std::int32_t rows,
                       std::int32_t height, RowStore store);
};

extern const Frei0rTransition kTransition;

// "Progress" as a transition time: clamped to 0..1, NaN read as 0.
float ProgressTime(double progress);

// A row of first copied to dst, and every word of first and second ANDed,
// in one pass.
Pixel32 CopyRowTellingOpacity(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                              RowStore store);

// renderInto of a transition that draws over a copy of the first input: the
// band's rows of first copied into out, and draw(out, second) called to draw
// over them from the band's words of the second input while they are in the
// cache (those words kept aside first where out is second itself). Returns
// whether every alpha byte of both inputs' words was 255.
template <class Draw>
bool DrawOverFirstInput(const Pixel32* first, const Pixel32* second, Pixel32* out, std::int32_t width,
                        std::int32_t rows, Draw draw) {
    const std::size_t words = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
    std::vector<Pixel32> keptSecond;
    if (out == second && out != first) {
        keptSecond.assign(second, second + words);
        second = keptSecond.data();
    }
    Pixel32 read = 0xFFFFFFFFu;
    for (std::size_t at = 0; at < words; at += static_cast<std::size_t>(width))
        read &= CopyRowTellingOpacity(out + at, first + at, second + at, width, RowStore::Cached);
    draw(out, second);
    return AllAlphaOpaque(read);
}

// What the transition keeps in values.cache, of type Cache (made on first
// use), brought up to date by update(Cache&). The bands of a frame ask for it
// on the instance's threads at once, so it is updated under a lock of the
// transition's own: the first band of a frame works out what the others then
// find ready. What it hands back stays as it is until the next frame's first
// call, which comes after every band of this one has returned.
template <class Cache, class Update>
const Cache& UpdatedCache(const Frei0rValues& values, Update update) {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    if (values.cache == nullptr) values.cache = std::make_shared<Cache>();
    Cache& cache = *static_cast<Cache*>(values.cache.get());
    update(cache);
    return cache;
}

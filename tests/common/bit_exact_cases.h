#pragma once
// The cases on which the native kernels and the Windows plug-ins must agree bit
// for bit. Both sides print one line per case: its name and a digest of the
// whole rendered frame.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "keyframe_block.h"
#include "pixel.h"
#include "test_frames.h"
#include "transition_record.h"

struct BitExactCase {
    std::int32_t rows, columns, position, duration;
    std::uint32_t flags;
    std::uint64_t seed;
};

inline const std::vector<BitExactCase>& CrossFadeBitExactCases() {
    static const std::vector<BitExactCase> cases = {
        {48, 64, 0, 10, 0, 1},
        {48, 64, 3, 10, 0, 2},
        {37, 51, 7, 9, TRF_INTERLACED, 3},
        {37, 51, 7, 9, TRF_INTERLACED | TRF_FIELD_ORDER, 4},
        {120, 97, 1, 3, TRF_INTERLACED, 5},
        {16, 1919, 59, 60, 0, 6},
        {255, 7, 250, 255, TRF_INTERLACED, 7},
    };
    return cases;
}

// FNV-1a over the pixel words, byte by byte.
inline std::uint64_t FrameDigest(const std::vector<Pixel32>& frame) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (Pixel32 p : frame)
        for (int b = 0; b < 4; ++b) hash = (hash ^ ((p >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
    return hash;
}

inline void PrintDigest(const char* kernel, const BitExactCase& c, const std::vector<Pixel32>& frame) {
    std::printf("%s %dx%d pos %d/%d flags %u: %016llx\n", kernel, c.rows, c.columns, c.position, c.duration,
                static_cast<unsigned>(c.flags), static_cast<unsigned long long>(FrameDigest(frame)));
}

// The dissolve's cases: 32-bit frames and "YU10" frames (rows x columns / 2
// words), all with the threshold keyed in this block.
inline const std::vector<BitExactCase>& DissolveBitExactCases() {
    static const std::vector<BitExactCase> cases = {
        {48, 64, 0, 10, 0, 11},
        {48, 64, 3, 10, 0, 12},
        {37, 51, 7, 9, TRF_INTERLACED, 13},
        {37, 51, 7, 9, TRF_INTERLACED | TRF_FIELD_ORDER, 14},
        {16, 1919, 59, 60, TRF_INTERLACED, 15},
        {255, 7, 250, 255, 0, 16},
    };
    return cases;
}
inline const std::vector<BitExactCase>& DissolveYU10BitExactCases() {
    static const std::vector<BitExactCase> cases = {
        {48, 64, 2, 10, 0, 21},
        {37, 51, 7, 9, TRF_INTERLACED, 22},
        {40, 1919, 1, 3, TRF_INTERLACED | TRF_FIELD_ORDER, 23},
    };
    return cases;
}
inline std::vector<std::uint8_t> DissolveBitExactBlock() {
    return WriteKeyframeBlock({{IntegerKey(0, 0), IntegerKey(250, 180), IntegerKey(1000, 255)}});
}

// Iris cases: each of the six parameters moves in a straight line from `from`
// at time 0 to `to` at time 1000 of its key-frame block.
struct IrisBitExactCase {
    BitExactCase frame;
    float from[6], to[6];
};

inline const std::vector<IrisBitExactCase>& IrisBitExactCases() {
    static const std::vector<IrisBitExactCase> cases = {
        // The default move, on the span path.
        {{486, 720, 5, 30, TRF_INTERLACED, 21}, {-30, 30, 0, 0, 0, 0}, {0, 0, 50, 0, 0, 0}},
        // Soft edge, flattened and turned, each field at its own time.
        {{486, 720, 17, 30, TRF_INTERLACED | TRF_FIELD_ORDER, 22}, {-30, 30, 0, 0, 0, 0}, {10, -5, 60, 12, 70, 137.5f}},
        {{97, 131, 3, 7, 0, 23}, {0, 0, 50, 0, 99.7f, 30}, {0, 0, 50, 0, 99.7f, 30}},
        {{64, 80, 0, 1, TRF_INTERLACED, 24}, {5, 5, 20, 40, 10, 360}, {5, 5, 20, 40, 10, 360}},
        {{60, 60, 2, 3, 0, 25}, {0, 0, 10, 0, 100, 0}, {0, 0, 40, 0, 100, 0}},
        {{123, 45, 1, 2, TRF_INTERLACED, 26}, {120, -80, 90, 3, 0, 45}, {120, -80, 90, 3, 0, 45}},
        // The singular eccentricity: the long axis alone, along a row and along a column.
        {{200, 300, 1, 2, TRF_INTERLACED, 27}, {0, 0, 0.3f, 0, 50, 0}, {0, 0, 0.3f, 0, 50, 0}},
        {{200, 300, 1, 2, TRF_INTERLACED, 30}, {0, 0, 0.3f, 0, 50, 90}, {0, 0, 0.3f, 0, 50, 90}},
        {{150, 151, 13, 40, TRF_INTERLACED, 28}, {-20, 10, 5, 1, 0, 0}, {20, -10, 80, 9, 90, 359}},
        {{31, 29, 9, 10, 0, 29}, {0, 0, 40, 5, 20, 1e12f}, {0, 0, 40, 5, 20, 1e12f}},
    };
    return cases;
}

inline std::vector<std::uint8_t> IrisBitExactBlock(const IrisBitExactCase& c) {
    std::vector<WrittenParameter> parameters;
    for (int k = 0; k < 6; ++k) parameters.push_back({FloatKey(0, c.from[k]), FloatKey(1000, c.to[k])});
    return WriteKeyframeBlock(parameters);
}

// The luminance fade's cases: a frame and the two settings bytes it is
// rendered with (bytes of 0x80 and above among them).
struct LumaFadeBitExactCase {
    BitExactCase frame;
    std::int8_t lumaSource, fadeDirection;
};

inline const std::vector<LumaFadeBitExactCase>& LumaFadeBitExactCases() {
    static const std::vector<LumaFadeBitExactCase> cases = {
        {{48, 64, 0, 10, 0, 11}, 0, 1},
        {{48, 64, 3, 10, 0, 12}, 0, 1},
        {{37, 51, 7, 9, 0, 13}, 1, 0},
        {{37, 51, 5, 10, TRF_INTERLACED, 14}, 1, 1},
        {{120, 97, 1, 3, 0, 15}, 0, 0},
        {{16, 1919, 59, 60, 0, 16}, -128, -1},
        {{255, 7, 250, 255, TRF_INTERLACED | TRF_FIELD_ORDER, 17}, 0, 1},
        {{33, 65, 10, 10, 0, 18}, 1, 0},
    };
    return cases;
}

// Matte cases: a 24-bit control image of random colours, of the frame's size
// or of another, rendered at position / duration.
struct MatteBitExactCase {
    BitExactCase frame;
    std::int32_t controlWidth, controlHeight;
    std::int8_t feathered, direction;
};

inline const std::vector<MatteBitExactCase>& MatteBitExactCases() {
    static const std::vector<MatteBitExactCase> cases = {
        {{48, 64, 3, 10, 0, 31}, 64, 48, 1, 0},
        {{48, 64, 3, 10, 0, 32}, 64, 48, 0, 0},
        {{37, 51, 7, 9, 0, 33}, 13, 11, 1, 1},
        {{37, 51, 7, 9, 0, 34}, 200, 150, 0, 1},
        {{486, 720, 15, 30, 0, 35}, 640, 480, 1, 0},
        {{486, 720, 29, 30, 0, 36}, 333, 211, 0, -128},
        {{16, 1919, 1, 2, 0, 37}, 640, 1, 1, 0},
        {{255, 7, 250, 255, 0, 38}, 7, 255, 0, 0},
        {{60, 80, 1, 3, 0, 39}, 1920, 1080, 1, 1},
    };
    return cases;
}

// The control image's pixels: blue, green, red, rows in the image's own order
// with no filler.
inline std::vector<std::uint8_t> MatteBitExactControl(const MatteBitExactCase& c) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.controlWidth) * c.controlHeight * 3);
    std::uint64_t seed = c.frame.seed + 200;
    for (std::uint8_t& byte : pixels) byte = static_cast<std::uint8_t>(NextRandom(seed));
    return pixels;
}

inline const char* MatteKernelName(const MatteBitExactCase& c) {
    return c.feathered != 0 ? "greymatte-feathered" : "greymatte-hard";
}

// Every case of every kernel in one table, in the order both programs print
// them: the name each prints, its frame, and what its kernel needs beyond it.
enum class BitExactKernel { CrossFade, Dissolve32, DissolveYU10, Iris, LumaFade, Matte };

struct BitExactRun {
    BitExactKernel kernel;
    std::string name;
    BitExactCase frame;
    const IrisBitExactCase* iris = nullptr;
    const LumaFadeBitExactCase* luma = nullptr;
    const MatteBitExactCase* matte = nullptr;

    // Words of each image: pixels, or pixel pairs for "YU10" frames.
    std::size_t Words() const {
        const std::int32_t perRow = kernel == BitExactKernel::DissolveYU10 ? frame.columns / 2 : frame.columns;
        return static_cast<std::size_t>(frame.rows) * perRow;
    }
    // The frames it renders, the same on both sides.
    std::vector<Pixel32> In() const { return RandomFrame(Words(), frame.seed); }
    std::vector<Pixel32> Out() const { return RandomFrame(Words(), frame.seed + 100); }
};

inline const std::vector<BitExactRun>& BitExactRuns() {
    static const std::vector<BitExactRun> runs = [] {
        std::vector<BitExactRun> all;
        for (const BitExactCase& c : CrossFadeBitExactCases()) all.push_back({BitExactKernel::CrossFade, "mixfade", c});
        for (const BitExactCase& c : DissolveBitExactCases()) all.push_back({BitExactKernel::Dissolve32, "scatter", c});
        for (const BitExactCase& c : DissolveYU10BitExactCases())
            all.push_back({BitExactKernel::DissolveYU10, "scatter-yu10", c});
        for (const IrisBitExactCase& c : IrisBitExactCases())
            all.push_back({BitExactKernel::Iris, "iris", c.frame, &c});
        for (const LumaFadeBitExactCase& c : LumaFadeBitExactCases()) {
            char name[48];
            std::snprintf(name, sizeof name, "glowfade source %d direction %d", c.lumaSource, c.fadeDirection);
            all.push_back({BitExactKernel::LumaFade, name, c.frame, nullptr, &c});
        }
        for (const MatteBitExactCase& c : MatteBitExactCases())
            all.push_back({BitExactKernel::Matte, MatteKernelName(c), c.frame, nullptr, nullptr, &c});
        return all;
    }();
    return runs;
}

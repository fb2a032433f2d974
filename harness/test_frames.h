#pragma once
// Frames for tests and benchmarks, the same on both builds.

#include <cstdint>
#include <vector>

#include "pixel.h"

// A small, fully specified generator (splitmix64), so that the native and the
// Windows builds fill frames with the same words.
inline std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline std::vector<Pixel32> RandomFrame(std::size_t pixels, std::uint64_t seed) {
    std::vector<Pixel32> frame(pixels);
    for (Pixel32& p : frame) p = static_cast<Pixel32>(NextRandom(seed));
    return frame;
}

inline Pixel32 PackPixel(int blue, int green, int red, int alpha) {
    return static_cast<Pixel32>(blue) | static_cast<Pixel32>(green) << 8 | static_cast<Pixel32>(red) << 16 |
           static_cast<Pixel32>(alpha) << 24;
}

inline int Channel(Pixel32 p, int index) { return static_cast<int>((p >> (8 * index)) & 0xFF); }

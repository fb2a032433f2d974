#pragma once
// The matte benchmarks' control image, native and Windows alike.

#include <cstdint>
#include <vector>

#include "control_image_block.h"
#include "test_frames.h"

// A 24-bit control image block of random colours, as the media library fills it.
inline std::vector<std::uint8_t> RandomControlBlock(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    std::uint64_t seed = 77;
    for (std::uint8_t& b : pixels) b = static_cast<std::uint8_t>(NextRandom(seed));
    return ControlImageBlock(width, height, 24, 0, {}, pixels);
}

// An 8-bit control image block of random palette indices over a random
// palette of 256 entries.
inline std::vector<std::uint8_t> RandomPaletteControlBlock(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> palette(1024), pixels(static_cast<std::size_t>(width) * height);
    std::uint64_t seed = 78;
    for (std::uint8_t& b : palette) b = static_cast<std::uint8_t>(NextRandom(seed));
    for (std::size_t e = 3; e < palette.size(); e += 4) palette[e] = 0;
    for (std::uint8_t& b : pixels) b = static_cast<std::uint8_t>(NextRandom(seed));
    return ControlImageBlock(width, height, 8, 256, palette, pixels);
}

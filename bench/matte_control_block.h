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

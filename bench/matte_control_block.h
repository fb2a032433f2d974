#pragma once
// The matte benchmarks' control image, native and Windows alike.

#include <cstdint>
#include <cstring>
#include <vector>

#include "test_frames.h"

// A 24-bit control image block of random colours, as the media library fills it.
inline std::vector<std::uint8_t> RandomControlBlock(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> block(40 + static_cast<std::size_t>(width) * height * 3);
    const std::uint32_t header[] = {40, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    std::memcpy(block.data(), header, sizeof header);
    block[12] = 1;
    block[14] = 24;
    std::uint64_t seed = 77;
    for (std::size_t i = 40; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(NextRandom(seed));
    return block;
}

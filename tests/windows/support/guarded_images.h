#pragma once
// The two images of a render with a guard band around the In image, so that a
// write outside it shows. Sizes are in words: pixels for 32-bit frames, pixel
// pairs for packed ones.

#include <cstdint>
#include <vector>

#include "pixel.h"
#include "test_frames.h"

struct Images {
    static constexpr std::size_t kGuard = 64;
    std::vector<Pixel32> inBuffer, out;
    std::vector<Pixel32> original;
    Images(std::int32_t rows, std::int32_t columns, std::uint64_t seed = 11) {
        const std::size_t pixels = static_cast<std::size_t>(rows > 0 ? rows : 0) * (columns > 0 ? columns : 0);
        inBuffer = RandomFrame(pixels + 2 * kGuard, seed);
        out = RandomFrame(pixels + kGuard, seed + 1);
        original = inBuffer;
    }
    Pixel32* in() { return inBuffer.data() + kGuard; }
    Pixel32 originalIn(std::size_t i) const { return original[kGuard + i]; }
    // Sets word i of the In image, also in the copy the result is held against.
    void SetIn(std::size_t i, Pixel32 value) { inBuffer[kGuard + i] = original[kGuard + i] = value; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (inBuffer[i] != original[i] || inBuffer[inBuffer.size() - 1 - i] != original[original.size() - 1 - i])
                return false;
        return true;
    }
};

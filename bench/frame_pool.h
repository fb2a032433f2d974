#pragma once
// Frames for the benchmarks, kept either cache-warm (one pair of frames used
// every time) or cold (a pool of pairs larger than the last-level cache, walked
// in turn), and the read-two-write-one pass that is the floor of any in-place
// transition. Free of any benchmark library, so the Windows build uses it too.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "pixel.h"
#include "test_frames.h"

struct FrameSize {
    std::int32_t columns, rows;
};
constexpr FrameSize kHd{1920, 1080};
constexpr FrameSize kSd{720, 486};
constexpr FrameSize kUhd{3840, 2160};

enum class Residency { Warm, Cold };

// Random words, alpha included; random colours with alpha 255 (video as
// editors hand it); or random colours with a keyed picture's or a title's
// alpha: opaque inside a box, clear outside it, soft over the 16 pixels
// inside its edge, the box of each frame of a pair in another place.
enum class FrameAlpha { Random, Opaque, Keyed };

inline void KeyFrame(std::vector<Pixel32>& frame, FrameSize size, std::int32_t place) {
    const std::int32_t left = size.columns * (1 + place) / 6, right = left + size.columns / 2;
    const std::int32_t top = size.rows * (1 + place) / 6, bottom = top + size.rows / 2;
    for (std::int32_t y = 0; y < size.rows; ++y)
        for (std::int32_t x = 0; x < size.columns; ++x) {
            const std::int32_t inside = std::min(std::min(x - left, right - x), std::min(y - top, bottom - y));
            const auto alpha = static_cast<Pixel32>(std::clamp(inside * 16, 0, 255));
            Pixel32& word = frame[static_cast<std::size_t>(y) * size.columns + x];
            word = (word & 0x00FFFFFFu) | alpha << 24;
        }
}

// Renders one whole frame in place over in, reading out.
using RenderFrame = std::function<void(Pixel32* in, const Pixel32* out)>;

// Reads both frames and writes the first: the memory traffic of a render.
inline void ReadTwoWriteOne(Pixel32* in, const Pixel32* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) in[i] ^= out[i];
    asm volatile("" ::: "memory");  // the pass must really happen, every time
}

class FramePool {
public:
    FramePool(FrameSize size, Residency residency, FrameAlpha alpha = FrameAlpha::Random) {
        pixels_ = static_cast<std::size_t>(size.columns) * size.rows;
        // Cold: at least 128 MiB of frames, well past any last-level cache.
        const std::size_t pairBytes = 2 * pixels_ * sizeof(Pixel32);
        std::size_t pairs = residency == Residency::Warm ? 1 : (std::size_t{128} << 20) / pairBytes + 1;
        if (residency == Residency::Cold && pairs % 2) ++pairs;
        for (std::size_t p = 0; p < pairs; ++p) {
            in_.push_back(RandomFrame(pixels_, 2 * p + 1));
            out_.push_back(RandomFrame(pixels_, 2 * p + 2));
            if (alpha == FrameAlpha::Opaque)
                for (auto* frame : {&in_.back(), &out_.back()})
                    for (Pixel32& word : *frame) word |= 0xFF000000u;
            if (alpha == FrameAlpha::Keyed) {
                KeyFrame(in_.back(), size, 0);
                KeyFrame(out_.back(), size, 1);
            }
        }
    }
    std::size_t pixels() const { return pixels_; }
    // The next pair of frames in turn.
    std::pair<Pixel32*, const Pixel32*> Next() {
        const std::size_t p = next_;
        next_ = (next_ + 1) % in_.size();
        return {in_[p].data(), out_[p].data()};
    }

private:
    std::size_t pixels_ = 0;
    std::size_t next_ = 0;
    std::vector<std::vector<Pixel32>> in_, out_;
};


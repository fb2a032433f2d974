#pragma once
// The fuzzer's bytes taken apart into the values a target needs: fixed-size
// fields from the front (zero once the bytes run out), the rest whole.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint32_t Take32() {
        std::uint32_t value = 0;
        for (int b = 0; b < 4; ++b) value |= static_cast<std::uint32_t>(Take8()) << (8 * b);
        return value;
    }
    std::uint16_t Take16() { return static_cast<std::uint16_t>(Take8() | Take8() << 8); }
    std::uint8_t Take8() { return at_ < size_ ? data_[at_++] : 0; }
    float TakeFloat() {
        const std::uint32_t bits = Take32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The bytes not yet taken, as a buffer of exactly their size (so that a
    // read past them is caught).
    std::vector<std::uint8_t> Rest() {
        std::vector<std::uint8_t> rest(data_ + at_, data_ + size_);
        at_ = size_;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A fuzz target's check that failed: the input shows a fault, reported as a
// crash with the reason.
[[noreturn]] void FuzzFault(const char* what);
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) FuzzFault(#condition); \
    } while (0)

// Reproducible pixel words for a frame, from a seed.
inline std::vector<std::uint32_t> FuzzFrame(std::size_t pixels, std::uint32_t seed) {
    std::vector<std::uint32_t> frame(pixels);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint32_t& pixel : frame) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        pixel = state;
    }
    return frame;
}

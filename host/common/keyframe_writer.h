#pragma once
// Writes key-frame blocks in the layout the plug-ins read: a header word, the
// parameter count, then per parameter its key count and its (time, value) keys,
// all little-endian 32-bit words. Used by our editor stand-in and by tests.

#include <cstdint>
#include <cstring>
#include <vector>

struct WrittenKey {
    std::int32_t time;        // thousandths of the transition, 0 to 1000
    std::uint32_t valueBits;  // a float's bits or an int32, as the parameter's form has it
};

inline WrittenKey FloatKey(std::int32_t time, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {time, bits};
}

inline WrittenKey IntegerKey(std::int32_t time, std::int32_t value) {
    return {time, static_cast<std::uint32_t>(value)};
}

using WrittenParameter = std::vector<WrittenKey>;

constexpr std::int32_t kKeyframeBlockHeader = 0x4B455953;  // "SYEK": marks blocks our editor wrote

inline std::vector<std::uint8_t> WriteKeyframeBlock(const std::vector<WrittenParameter>& parameters) {
    std::vector<std::uint8_t> block;
    auto word = [&block](std::uint32_t value) {
        for (int b = 0; b < 4; ++b) block.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    };
    word(static_cast<std::uint32_t>(kKeyframeBlockHeader));
    word(static_cast<std::uint32_t>(parameters.size()));
    for (const WrittenParameter& keys : parameters) {
        word(static_cast<std::uint32_t>(keys.size()));
        for (const WrittenKey& key : keys) {
            word(static_cast<std::uint32_t>(key.time));
            word(key.valueBits);
        }
    }
    return block;
}

#pragma once
// The host parameter editor's key-frame block, the one place that knows its
// layout: little-endian 32-bit words, no gaps.
//
//   +0  header word (not read by the plug-ins)
//   +4  parameter count
//   +8  one record per parameter, parameter 1 first, each directly after the
//       one before: a key count n, then n keys of (keyTime, keyValue)
//
// keyTime is in thousandths of the transition, 0 to 1000; keyValue holds a
// 32-bit float or a signed 32-bit integer, as the parameter's flag word in the
// editor call says. Everything here works on bytes only, so a block read from
// a file or from the host's memory is walked the same way.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

constexpr std::size_t kKeyframeWordBytes = 4;
constexpr std::size_t kKeyframeKeyBytes = 8;
constexpr std::size_t kKeyframeHeaderBytes = 8;  // header word and parameter count

// One key as the block stores it.
struct KeyframeKey {
    std::int32_t time;
    std::uint32_t valueBits;  // a float's bits or an int32

    float FloatValue() const;
    std::int32_t IntegerValue() const { return static_cast<std::int32_t>(valueBits); }
};

// One parameter record, its keys still in the block.
struct KeyframeParameter {
    std::int32_t keyCount = 0;           // as the record claims it
    const unsigned char* keys = nullptr;  // keyCount keys, once the walk has checked they fit

    KeyframeKey Key(std::int32_t k) const;
};

// Walks a block's parameter records in order, reading nothing past blockBytes.
class KeyframeWalker {
public:
    KeyframeWalker(const void* block, std::size_t blockBytes);

    // False for a block shorter than its header (or NULL).
    bool HasHeader() const { return hasHeader_; }
    // The parameter count the block claims; 0 without a header.
    std::int32_t ParameterCount() const { return parameterCount_; }

    enum class Step {
        Record,      // parameter holds the next record, its keys within the block
        CountCutOff, // the block ends before the next record's key count
        KeysCutOff,  // the key count is negative or runs past the block (parameter.keyCount says it)
    };
    // Reads the next record into parameter and moves past it; after anything
    // but Record the walk stays where it is.
    Step Next(KeyframeParameter& parameter);
    // Bytes from the block's start to the end of the last record read.
    std::size_t Offset() const { return offset_; }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t offset_ = kKeyframeHeaderBytes;
    bool hasHeader_ = false;
    std::int32_t parameterCount_ = 0;
};

// Writing blocks: our editor stand-in, the frei0r port and the tests.
using WrittenKey = KeyframeKey;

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

// The block of these parameters, with kKeyframeBlockHeader as its header word.
std::vector<std::uint8_t> WriteKeyframeBlock(const std::vector<WrittenParameter>& parameters);


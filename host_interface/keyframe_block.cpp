/*
 * Reads and writes key-frame blocks as plain bytes. KeyframeWalker checks the header once, and
 * each Next then checks one record against the bytes left before handing out a pointer to its
 * keys. The keys stay in the caller's block, which must therefore outlive the walker and the
 * parameters it fills.
 */
#include "keyframe_block.h"

namespace {

std::int32_t ReadWord(const unsigned char* at) {
    std::int32_t value;
    // Copying avoids an unaligned read, since the block may start at any address.
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

float KeyframeKey::FloatValue() const {
    float value;
    std::memcpy(&value, &valueBits, sizeof value);
    return value;
}

// Does not check k: the caller keeps it from 0 to keyCount - 1, and only after Next has returned
// Record.
KeyframeKey KeyframeParameter::Key(std::int32_t k) const {
    const unsigned char* at = keys + static_cast<std::size_t>(k) * kKeyframeKeyBytes;
    return {ReadWord(at), static_cast<std::uint32_t>(ReadWord(at + kKeyframeWordBytes))};
}

KeyframeWalker::KeyframeWalker(const void* block, std::size_t blockBytes)
    : bytes_(static_cast<const unsigned char*>(block)), size_(blockBytes) {
    hasHeader_ = bytes_ != nullptr && size_ >= kKeyframeHeaderBytes;
    if (hasHeader_) parameterCount_ = ReadWord(bytes_ + kKeyframeWordBytes);
}

KeyframeWalker::Step KeyframeWalker::Next(KeyframeParameter& parameter) {
    // Once there is a header, offset_ never exceeds size_, so the subtraction cannot wrap.
    if (!hasHeader_ || size_ - offset_ < kKeyframeWordBytes) return Step::CountCutOff;
    parameter.keyCount = ReadWord(bytes_ + offset_);
    parameter.keys = nullptr;
    // Dividing the space left, rather than multiplying the claimed count, rules out overflow. With
    // 36 bytes left there is room for (36 - 4) / 8 = 4 keys, so a count of 5 is refused.
    const std::size_t room = (size_ - offset_ - kKeyframeWordBytes) / kKeyframeKeyBytes;
    if (parameter.keyCount < 0 || static_cast<std::size_t>(parameter.keyCount) > room) return Step::KeysCutOff;
    parameter.keys = bytes_ + offset_ + kKeyframeWordBytes;
    offset_ += kKeyframeWordBytes + static_cast<std::size_t>(parameter.keyCount) * kKeyframeKeyBytes;
    return Step::Record;
}

std::vector<std::uint8_t> WriteKeyframeBlock(const std::vector<WrittenParameter>& parameters) {
    std::vector<std::uint8_t> block;
    auto word = [&block](std::uint32_t value) {
        // Shifting puts the low byte first whatever the machine's own byte order.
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

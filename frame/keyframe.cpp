#include "keyframe.h"

#include <cstring>

namespace {

constexpr std::size_t kWord = 4;
constexpr std::size_t kKeyBytes = 8;
constexpr std::size_t kHeaderBytes = 8;  // header word and parameter count

std::int32_t ReadInt(const unsigned char* at) {
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

float ReadFloat(const unsigned char* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

struct Key {
    std::int32_t time;
    const unsigned char* value;
};

Key ReadKey(const unsigned char* keys, std::int32_t index) {
    const unsigned char* at = keys + static_cast<std::size_t>(index) * kKeyBytes;
    return {ReadInt(at), at + kWord};
}

// Keys that both the record's count and the block's end allow; -1 when the
// record's count runs past the block.
std::int32_t KeysWithin(std::int32_t keyCount, std::size_t recordOffset, std::size_t blockBytes) {
    if (keyCount < 0 || recordOffset + kWord > blockBytes) return -1;
    const std::size_t room = (blockBytes - recordOffset - kWord) / kKeyBytes;
    return static_cast<std::size_t>(keyCount) <= room ? keyCount : -1;
}

float ValueOf(KeyValueForm form, const Key& key) {
    return form == KeyValueForm::Float ? ReadFloat(key.value) : static_cast<float>(ReadInt(key.value));
}

float Interpolate(KeyValueForm form, const Key& previous, const Key& next, std::int32_t time) {
    // Key times are read as int32; their differences are taken wide so that
    // damaged times cannot overflow.
    const double sincePrevious = static_cast<double>(static_cast<std::int64_t>(time) - previous.time);
    const double span = static_cast<double>(static_cast<std::int64_t>(next.time) - previous.time);
    if (form == KeyValueForm::Float) {
        const double vp = ReadFloat(previous.value);
        const double vn = ReadFloat(next.value);
        return static_cast<float>(((vn - vp) * sincePrevious) / span + vp);
    }
    // The difference of the two values is a 32-bit integer difference, as the
    // editor's arithmetic has it: it wraps.
    const std::int32_t vp = ReadInt(previous.value);
    const std::int32_t difference = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(ReadInt(next.value)) - static_cast<std::uint32_t>(vp));
    return static_cast<float>((static_cast<double>(difference) / span) * sincePrevious + vp);
}

}  // namespace

std::int32_t QuantiseKeyTime(float t) {
    const double scaled = static_cast<double>(t) * 1000.0;
    if (!(scaled > 0.0)) return 0;  // below 0, or NaN
    if (scaled >= 1000.0) return 1000;
    return static_cast<std::int32_t>(scaled);
}

std::int32_t EvaluateKeyframe(KeyValueForm form, std::int32_t index, float t, const void* block,
                              std::size_t blockBytes, float* out) {
    if (block == nullptr || blockBytes < kHeaderBytes || index < 1) return 0;
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (ReadInt(bytes + kWord) < index) return 0;
    const std::int32_t time = QuantiseKeyTime(t);

    std::size_t offset = kHeaderBytes;
    for (std::int32_t parameter = 1; parameter < index; ++parameter) {
        const std::int32_t keys = KeysWithin(offset + kWord <= blockBytes ? ReadInt(bytes + offset) : -1, offset,
                                             blockBytes);
        if (keys < 0) return 0;
        offset += kWord + static_cast<std::size_t>(keys) * kKeyBytes;
    }
    const std::int32_t keyCount =
        KeysWithin(offset + kWord <= blockBytes ? ReadInt(bytes + offset) : -1, offset, blockBytes);
    if (keyCount < 1) return 0;
    const unsigned char* keys = bytes + offset + kWord;

    Key previous = ReadKey(keys, 0);
    if (keyCount == 1) {
        *out = ValueOf(form, previous);
        return 1;
    }
    for (std::int32_t k = 1; k < keyCount; ++k) {
        const Key key = ReadKey(keys, k);
        if (key.time < time) {
            previous = key;
            continue;
        }
        *out = key.time > previous.time ? Interpolate(form, previous, key, time) : ValueOf(form, key);
        return 1;
    }
    // Every key lies before the time: hold the last one.
    *out = ValueOf(form, previous);
    return 1;
}

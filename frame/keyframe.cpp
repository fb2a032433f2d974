#include "keyframe.h"

#include "keyframe_block.h"

namespace {

float ValueOf(KeyValueForm form, const KeyframeKey& key) {
    return form == KeyValueForm::Float ? key.FloatValue() : static_cast<float>(key.IntegerValue());
}

float Interpolate(KeyValueForm form, const KeyframeKey& previous, const KeyframeKey& next, std::int32_t time) {
    // Key times are read as int32; their differences are taken wide so that
    // damaged times cannot overflow.
    const double sincePrevious = static_cast<double>(static_cast<std::int64_t>(time) - previous.time);
    const double span = static_cast<double>(static_cast<std::int64_t>(next.time) - previous.time);
    if (form == KeyValueForm::Float) {
        const double vp = previous.FloatValue();
        const double vn = next.FloatValue();
        return static_cast<float>(((vn - vp) * sincePrevious) / span + vp);
    }
    // The difference of the two values is a 32-bit integer difference, as the
    // editor's arithmetic has it: it wraps.
    const std::int32_t vp = previous.IntegerValue();
    const std::int32_t difference = static_cast<std::int32_t>(next.valueBits - previous.valueBits);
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
    KeyframeWalker walker(block, blockBytes);
    if (!walker.HasHeader() || index < 1 || walker.ParameterCount() < index) return 0;
    const std::int32_t time = QuantiseKeyTime(t);

    KeyframeParameter parameter;
    for (std::int32_t p = 1; p <= index; ++p)
        if (walker.Next(parameter) != KeyframeWalker::Step::Record) return 0;
    if (parameter.keyCount < 1) return 0;

    KeyframeKey previous = parameter.Key(0);
    for (std::int32_t k = 1; k < parameter.keyCount; ++k) {
        const KeyframeKey key = parameter.Key(k);
        if (key.time < time) {
            previous = key;
            continue;
        }
        *out = key.time > previous.time ? Interpolate(form, previous, key, time) : ValueOf(form, key);
        return 1;
    }
    // One key, or every key before the time: hold the last one.
    *out = ValueOf(form, previous);
    return 1;
}

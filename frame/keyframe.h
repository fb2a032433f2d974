#pragma once
// Evaluating key-framed parameters from the host editor's key-frame block
// (keyframe_block.h has its layout). Values are 32-bit floats in the iris's
// blocks and signed 32-bit integers in the dissolve's.

#include <cstddef>
#include <cstdint>

enum class KeyValueForm {
    Float,    // values are 32-bit floats, interpolated multiply-then-divide
    Integer,  // values are int32, interpolated divide-then-multiply
};

// The value of parameter `index` (counted from 1) at transition time t, linearly
// interpolated between the keys around t x 1000 and rounded once to a float.
// Returns 1 when *out was written and 0 when it was not: index past the block's
// parameter count, as the host defines it, and also every block that cannot be
// read safely (shorter than its header, an index below 1, a record or key count
// that runs past blockBytes, a parameter without keys).
//
// A readable parameter whose keys break the editor's rules still gets a value:
// one key gives that key's value; no key at or after the time gives the last
// key's value; a next key whose time is not after the previous one gives the
// next key's value. No read goes past the parameter's keys or the block.
std::int32_t EvaluateKeyframe(KeyValueForm form, std::int32_t index, float t, const void* block,
                              std::size_t blockBytes, float* out);

// t x 1000 computed in double precision, truncated toward zero and clamped to
// 0..1000 (NaN gives 0).
std::int32_t QuantiseKeyTime(float t);

#pragma once
// The dissolve's row step, scalar and as one vector body for every width
// (Ops from vector_ops.h). Included by dissolve.cpp and by the translation
// unit built for AVX2; everything here is internal to each of them.

#include <cstdint>

#include "prefetch.h"
#include "vector_ops.h"

// The rows of each level, in the dissolve*.cpp files; the ...At functions hand them out.
void DissolveRow32Sse2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);
void DissolveRowYU10Sse2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);
void DissolveRow32Avx2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);
void DissolveRowRgba32Sse2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);
void DissolveRowRgba32Avx2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);
void DissolveRowYU10Avx2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);

namespace {

// One row's threshold as the two scales of the test: the In side is scaled by
// T, the Out side by 255 - T.
struct Scales {
    std::uint16_t in;
    std::uint16_t out;
};

inline Scales ScalesFor(std::int32_t threshold) {
    const std::int32_t t = threshold < 0 ? 0 : threshold > 255 ? 255 : threshold;
    return {static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(255 - t)};
}

// Where red sits in a pixel word: bits 16-23 in the Windows word (blue in
// 0-7), bits 0-7 in RGBA words (blue in 16-23).
enum class RedAt { Bit16, Bit0 };

// (3 x red + 6 x green + blue) x alpha x scale, taken as w x (alpha x scale):
// both factors fit 16 bits (2550 and 65,025) and the product, at most
// 165,813,750, fits 32 (and 31), so the arithmetic is exact.
template <RedAt redAt = RedAt::Bit16>
inline std::uint32_t ScaledKeyedWeight(std::uint32_t p, std::uint16_t scale) {
    constexpr int redShift = redAt == RedAt::Bit16 ? 16 : 0;
    const std::uint16_t blue = (p >> (16 - redShift)) & 0xFF, green = (p >> 8) & 0xFF;
    const std::uint16_t red = (p >> redShift) & 0xFF, alpha = p >> 24;
    const std::uint16_t weight = static_cast<std::uint16_t>(3 * red + 6 * green + blue);
    const std::uint16_t scaledAlpha = static_cast<std::uint16_t>(alpha * scale);
    return static_cast<std::uint32_t>(weight) * scaledAlpha;
}

// The bytes in bits 0-7 and bits 24-31 of a "YU10" word (0 to 510) x scale.
inline std::uint32_t ScaledWordWeight(std::uint32_t p, std::uint16_t scale) {
    const std::uint16_t weight = static_cast<std::uint16_t>((p & 0xFF) + (p >> 24));
    return static_cast<std::uint32_t>(weight) * scale;
}

// The winner is stored whichever side it is: writing an unchanged In word back
// costs nothing against the branch a random mix of winners would mispredict.
template <std::uint32_t (*ScaledWeight)(std::uint32_t, std::uint16_t)>
void DissolveRowScalar(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, Scales scales) {
    for (std::int32_t x = 0; x < words; ++x) {
        const std::uint32_t p = in[x];
        const std::uint32_t q = out[x];
        in[x] = ScaledWeight(p, scales.in) < ScaledWeight(q, scales.out) ? q : p;
    }
}

// 3 x red + 6 x green + blue in 32-bit lanes: the 16-bit halves of each lane
// are made (blue, red + 2 x green), and one multiply-add weighs them 1 and 3;
// with red in the low byte, (red + 2 x green, blue) weighed 3 and 1.
// The weight times scale where the multiplier of the half that holds red is
// three times the other's.
template <class Ops, RedAt redAt = RedAt::Bit16>
typename Ops::V KeyWeightsTimes(typename Ops::V v, std::uint16_t scale) {
    const auto bytes02 = Ops::And(v, Ops::Set32(0x00FF00FF));
    const std::uint32_t once = scale, thrice = 3u * scale;
    if (redAt == RedAt::Bit0) {
        const auto twiceGreen = Ops::And(Ops::template ShiftRight32<7>(v), Ops::Set32(0x000001FE));
        return Ops::MultiplyAdd16(Ops::Add16(bytes02, twiceGreen), Ops::Set32(once << 16 | thrice));
    }
    const auto twiceGreen = Ops::And(Ops::template ShiftLeft32<9>(v), Ops::Set32(0x01FE0000));
    return Ops::MultiplyAdd16(Ops::Add16(bytes02, twiceGreen), Ops::Set32(thrice << 16 | once));
}

template <class Ops, RedAt redAt = RedAt::Bit16>
typename Ops::V KeyWeights(typename Ops::V v) {
    return KeyWeightsTimes<Ops, redAt>(v, 1);
}

// (3 x red + 6 x green + blue) x scale of words whose alpha is 255: their
// alpha x scale is 255 x scale on both sides of the test, which therefore
// weighs the same without it. At most 2550 x 255, exact in 32 bits. Where
// bytes multiply, one step gives 3 x red + 6 x green and blue in 16-bit lanes,
// and the next their sum times scale.
template <class Ops, RedAt redAt>
typename Ops::V OpaqueScaledKeyedWeights(typename Ops::V v, std::uint16_t scale) {
    if constexpr (Ops::kMultipliesBytes) {
        const std::uint32_t byteWeights = redAt == RedAt::Bit0 ? 0x00010603u : 0x00030601u;
        return Ops::MultiplyAdd16(Ops::MultiplyAddBytes(v, Ops::Set32(byteWeights)), Ops::Set16(scale));
    } else {
        return KeyWeightsTimes<Ops, redAt>(v, scale);
    }
}

// ScaledKeyedWeight of the pixels of v0 and v1, into lo and hi in the same
// order. The weight and alpha x scale each fit a 16-bit lane, so both vectors'
// worth is multiplied at once, the low and high halves of the products put
// back together into 32-bit lanes.
template <class Ops, RedAt redAt = RedAt::Bit16>
void ScaledKeyedWeights(typename Ops::V v0, typename Ops::V v1, std::uint16_t scale, typename Ops::V& lo,
                        typename Ops::V& hi) {
    const auto weight = Ops::PackSigned32(KeyWeights<Ops, redAt>(v0), KeyWeights<Ops, redAt>(v1));
    const auto alpha = Ops::PackSigned32(Ops::template ShiftRight32<24>(v0), Ops::template ShiftRight32<24>(v1));
    const auto scaledAlpha = Ops::MultiplyLow16(alpha, Ops::Set16(scale));
    const auto productLow = Ops::MultiplyLow16(weight, scaledAlpha);
    const auto productHigh = Ops::MultiplyHighUnsigned16(weight, scaledAlpha);
    lo = Ops::InterleaveLow16(productLow, productHigh);
    hi = Ops::InterleaveHigh16(productLow, productHigh);
}

// ScaledWordWeight of the words of v0 and v1: the sum and the scale sit in the
// low 16 bits of each lane with zero above, so one multiply-add gives the
// product exactly.
template <class Ops>
void ScaledWordWeights(typename Ops::V v0, typename Ops::V v1, std::uint16_t scale, typename Ops::V& lo,
                       typename Ops::V& hi) {
    const auto scales = Ops::Set32(scale);
    const auto lowByte = Ops::Set32(0xFF);
    lo = Ops::MultiplyAdd16(Ops::Add32(Ops::And(v0, lowByte), Ops::template ShiftRight32<24>(v0)), scales);
    hi = Ops::MultiplyAdd16(Ops::Add32(Ops::And(v1, lowByte), Ops::template ShiftRight32<24>(v1)), scales);
}

// The winners of two vectors of words, weighed by ScaledWeights.
template <class Ops, auto ScaledWeights>
void DissolveVectors(typename Ops::V p0, typename Ops::V p1, typename Ops::V q0, typename Ops::V q1, Scales scales,
                     typename Ops::V& result0, typename Ops::V& result1) {
    typename Ops::V inLo, inHi, outLo, outHi;
    ScaledWeights(p0, p1, scales.in, inLo, inHi);
    ScaledWeights(q0, q1, scales.out, outLo, outHi);
    result0 = Ops::Select(Ops::LessThan32(inLo, outLo), q0, p0);
    result1 = Ops::Select(Ops::LessThan32(inHi, outHi), q1, p1);
}

// DissolveVectors with the keyed weights of words that are all opaque.
template <class Ops, RedAt redAt>
void DissolveOpaqueVectors(typename Ops::V p0, typename Ops::V p1, typename Ops::V q0, typename Ops::V q1,
                           Scales scales, typename Ops::V& result0, typename Ops::V& result1) {
    const auto in0 = OpaqueScaledKeyedWeights<Ops, redAt>(p0, scales.in);
    const auto in1 = OpaqueScaledKeyedWeights<Ops, redAt>(p1, scales.in);
    const auto out0 = OpaqueScaledKeyedWeights<Ops, redAt>(q0, scales.out);
    const auto out1 = OpaqueScaledKeyedWeights<Ops, redAt>(q1, scales.out);
    result0 = Ops::Select(Ops::LessThan32(in0, out0), q0, p0);
    result1 = Ops::Select(Ops::LessThan32(in1, out1), q1, p1);
}

// Two vectors a step, weighed by ScaledWeights (ScaledWeight in vector form),
// the rest of the row scalar. The products stay below 2^31, so the signed
// compare is exact.
template <class Ops, auto ScaledWeight, auto ScaledWeights>
void DissolveRowVector(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, Scales scales) {
    constexpr int n = Ops::kWords;
    std::int32_t x = 0;
    for (; x + 2 * n <= words; x += 2 * n) {
        PrefetchAheadForWrite(in + x);
        PrefetchAheadForRead(out + x);
        const auto p0 = Ops::Load(in + x), p1 = Ops::Load(in + x + n);
        const auto q0 = Ops::Load(out + x), q1 = Ops::Load(out + x + n);
        typename Ops::V result0, result1;
        DissolveVectors<Ops, ScaledWeights>(p0, p1, q0, q1, scales, result0, result1);
        Ops::Store(in + x, result0);
        Ops::Store(in + x + n, result1);
    }
    DissolveRowScalar<ScaledWeight>(in + x, out + x, words - x, scales);
}

// The two tests in the widths of Ops.
template <class Ops>
void DissolveRow32Vector(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, Scales scales) {
    DissolveRowVector<Ops, ScaledKeyedWeight<>, ScaledKeyedWeights<Ops>>(in, out, words, scales);
}

template <class Ops>
void DissolveRowRgba32Vector(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, Scales scales) {
    DissolveRowVector<Ops, ScaledKeyedWeight<RedAt::Bit0>, ScaledKeyedWeights<Ops, RedAt::Bit0>>(in, out, words,
                                                                                                  scales);
}

template <class Ops>
void DissolveRowYU10Vector(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, Scales scales) {
    DissolveRowVector<Ops, ScaledWordWeight, ScaledWordWeights<Ops>>(in, out, words, scales);
}

}  // namespace

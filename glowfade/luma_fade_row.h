#pragma once
// The luminance fade's row, scalar and as one vector body for every width
// (Ops from vector_ops.h). Included by luma_fade.cpp and by the translation
// unit built for AVX2; everything in the unnamed namespace is internal to each.

#include <algorithm>
#include <cstdint>

#include "luma_fade.h"
#include "prefetch.h"
#include "vector_ops.h"

// The rows of each level, in the luma_fade_*.cpp files; LumaFadeRowAt hands them out.
void LumaFadeRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                     std::int32_t fadeDirection, std::int32_t lumaSource);
void LumaFadeRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                     std::int32_t fadeDirection, std::int32_t lumaSource);

namespace {

std::uint32_t Brightness(Pixel32 p) {
    const std::uint32_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
    return std::max(red, std::max(green, blue));
}

// 255 - L for a byte L is L with every bit turned over: the dark-first order.
std::uint32_t TurnOver(std::int32_t fadeDirection) { return fadeDirection != 0 ? 0u : 0xFFu; }

std::int32_t Weight(Pixel32 source, std::uint32_t turnOver, std::int32_t fadeOffset) {
    const std::int32_t weight = static_cast<std::int32_t>(Brightness(source) ^ turnOver) + fadeOffset;
    return weight < 0 ? 0 : weight > 255 ? 255 : weight;
}

// The choice of source is made once per row, not per pixel: it keeps the
// pixel loop free of that branch.
template <bool kFromIn>
void BlendRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
              std::uint32_t turnOver) {
    for (std::int32_t x = 0; x < columns; ++x) {
        const Pixel32 p = in[x], q = out[x];
        const std::int32_t weight = Weight(kFromIn ? p : q, turnOver, fadeOffset);
        in[x] = BlendPixel(p, q, static_cast<std::uint32_t>(weight));
    }
}

#if defined(__SSE2__)
// A vector of pixels at a time, with the reference's integers throughout:
// - the brightness is the largest byte of the source word and of the word
//   shifted down by one and by two bytes: byte 0 of their bytewise maximum;
// - clamping L + fadeOffset to 0..255 is an unsigned saturating byte add of a
//   positive shift or subtract of a negative one, the other being 0 (a shift
//   past -255 or 255 is held there: it already holds every weight at its end);
// - in each 16-bit lane, p + floor((q - p) x k / 256) is p plus the high half of
//   2(q - p) x 128k, both factors within the signed 16-bit range.
// Every operation works within 128-bit halves. The columns left over, fewer
// than a vector, take the scalar row.
template <class Ops>
struct LumaVectorConstants {
    LumaVectorConstants(std::int32_t fadeOffset, std::uint32_t turnOver) {
        const std::int32_t shift = std::clamp(fadeOffset, -255, 255);
        raise = Ops::Set8(static_cast<std::uint8_t>(shift > 0 ? shift : 0));
        lower = Ops::Set8(static_cast<std::uint8_t>(shift < 0 ? -shift : 0));
        turn = Ops::Set32(turnOver);
        lowBytes = Ops::Set32(0x00FF00FF);
    }
    typename Ops::V raise, lower, turn, lowBytes;
};

// A row that knows its settings before its pixels may leave out a step they
// make do nothing: the bright-first order turns nothing over (kTurnsOver
// false), a shift that is not negative lowers nothing (kLowers false), a
// negative one raises nothing (kRaises false).
template <class Ops, bool kFromIn, bool kTurnsOver = true, bool kRaises = true, bool kLowers = true>
typename Ops::V LumaBlendVector(typename Ops::V p, typename Ops::V q, const LumaVectorConstants<Ops>& c) {
    const auto source = kFromIn ? p : q;
    auto level = Ops::MaxUnsigned8(source, Ops::MaxUnsigned8(Ops::template ShiftRight32<8>(source),
                                                             Ops::template ShiftRight32<16>(source)));
    if constexpr (kTurnsOver) level = Ops::Xor(level, c.turn);
    if constexpr (kRaises) level = Ops::AddSaturateUnsigned8(level, c.raise);
    if constexpr (kLowers) level = Ops::SubtractSaturateUnsigned8(level, c.lower);
    // k x 128 in both 16-bit lanes of its word.
    const auto k = Ops::template ShiftLeft16<7>(Ops::LowByteToBoth16(level));
    const auto pBlueRed = Ops::And(p, c.lowBytes), qBlueRed = Ops::And(q, c.lowBytes);
    const auto pGreenAlpha = Ops::template ShiftRight16<8>(p), qGreenAlpha = Ops::template ShiftRight16<8>(q);
    const auto dBlueRed = Ops::Subtract16(qBlueRed, pBlueRed);
    const auto dGreenAlpha = Ops::Subtract16(qGreenAlpha, pGreenAlpha);
    const auto blueRed = Ops::Add16(pBlueRed, Ops::MultiplyHigh16(Ops::Add16(dBlueRed, dBlueRed), k));
    const auto greenAlpha = Ops::Add16(pGreenAlpha, Ops::MultiplyHigh16(Ops::Add16(dGreenAlpha, dGreenAlpha), k));
    return Ops::Or(blueRed, Ops::template ShiftLeft16<8>(greenAlpha));
}

template <class Ops, bool kFromIn>
void BlendRowVector(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                    std::uint32_t turnOver) {
    const LumaVectorConstants<Ops> constants(fadeOffset, turnOver);
    std::int32_t x = 0;
    for (; x + Ops::kWords <= columns; x += Ops::kWords) {
        PrefetchAheadForWrite(in + x);
        PrefetchAheadForRead(out + x);
        Ops::Store(in + x, LumaBlendVector<Ops, kFromIn>(Ops::Load(in + x), Ops::Load(out + x), constants));
    }
    BlendRow<kFromIn>(in + x, out + x, columns - x, fadeOffset, turnOver);
}

template <class Ops>
void LumaFadeRowVector(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                       std::int32_t fadeDirection, std::int32_t lumaSource) {
    if (lumaSource != 0)
        BlendRowVector<Ops, true>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
    else
        BlendRowVector<Ops, false>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
}
#endif

}  // namespace

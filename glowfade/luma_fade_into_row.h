/*
 * Moves a row's settings out of the pixel loop and into template arguments. LumaFadeRowIntoVector
 * settles the source, LumaRowIntoOrdered the turning over and LumaRowIntoShifted the sign of the
 * shift, which leads to one of twelve forms of LumaRowIntoVector for each Ops. That form hands
 * FusedRowVector a vector step and a scalar word step, which must give the same pixel for the same
 * input.
 */
#pragma once
// The luminance fade's row into a row of its own, in the widths of Ops:
// included by luma_fade_into.cpp and by the translation unit built for AVX2;
// internal to each of them.

#include "fused_row.h"
#include "luma_fade_into.h"
#include "luma_fade_row.h"

// The rows of each level, in the luma_fade_into*.cpp files; LumaFadeRowIntoAt hands them out.
bool LumaFadeRowIntoSse2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                         std::int32_t fadeOffset, std::int32_t fadeDirection, std::int32_t lumaSource,
                         RowStore store);
bool LumaFadeRowIntoAvx2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                         std::int32_t fadeOffset, std::int32_t fadeDirection, std::int32_t lumaSource,
                         RowStore store);
// This row is not among LumaFadeRowIntoAt's forms; it is reached through
// LumaFadeRowIntoAvx512BwIfRuns.
bool LumaFadeRowIntoAvx512Bw(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                             std::int32_t fadeOffset, std::int32_t fadeDirection, std::int32_t lumaSource,
                             RowStore store);

namespace {

// The scalar form of the blend, holding its settings by value. With turnOver 0xFF and fadeOffset
// -100, a brightness of 40 turns into 215 and gives a weight of 115.
template <bool kFromIn>
auto LumaWordStep(std::int32_t fadeOffset, std::uint32_t turnOver) {
    return [fadeOffset, turnOver](Pixel32 p, Pixel32 q) {
        return BlendPixel(p, q, static_cast<std::uint32_t>(Weight(kFromIn ? p : q, turnOver, fadeOffset)));
    };
}

#if defined(__SSE2__)
// A cache line of each row a step, each vector's blend with the steps its
// settings need.
template <class Ops, bool kFromIn, bool kTurnsOver, bool kRaises, bool kLowers>
bool LumaRowIntoVector(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                       std::int32_t fadeOffset, std::uint32_t turnOver, RowStore store) {
    // 64 bytes make four 16-byte vectors or two 32-byte ones.
    constexpr int kVectors = 64 / sizeof(typename Ops::V);
    // Built once for the row. The step below holds it by reference, so it has to outlive the
    // FusedRowVector call.
    const LumaVectorConstants<Ops> constants(fadeOffset, turnOver);
    const auto step = [&constants](const auto& p, const auto& q, auto& result) {
        for (int v = 0; v < kVectors; ++v)
            result[v] = LumaBlendVector<Ops, kFromIn, kTurnsOver, kRaises, kLowers>(p[v], q[v], constants);
    };
    return AllAlphaOpaque(FusedRowVector<Ops, kVectors>(dst, in, out, columns, store, step,
                                                        LumaWordStep<kFromIn>(fadeOffset, turnOver)));
}

template <class Ops, bool kFromIn, bool kTurnsOver>
bool LumaRowIntoShifted(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                        std::int32_t fadeOffset, std::uint32_t turnOver, RowStore store) {
    // Raising alone is enough here: with a shift of 100, a level of 200 saturates at 255, and the
    // subtraction left out would have taken away 0.
    if (fadeOffset > 0)
        return LumaRowIntoVector<Ops, kFromIn, kTurnsOver, true, false>(dst, in, out, columns, fadeOffset, turnOver,
                                                                        store);
    // The mirror case: with a shift of -100, a level of 40 saturates at 0.
    if (fadeOffset < 0)
        return LumaRowIntoVector<Ops, kFromIn, kTurnsOver, false, true>(dst, in, out, columns, fadeOffset, turnOver,
                                                                        store);
    // A shift of 0 comes at the middle of the transition, where the level itself is the weight and
    // already lies within 0 to 255.
    return LumaRowIntoVector<Ops, kFromIn, kTurnsOver, false, false>(dst, in, out, columns, fadeOffset, turnOver,
                                                                     store);
}

template <class Ops, bool kFromIn>
bool LumaRowIntoOrdered(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                        std::int32_t fadeOffset, std::uint32_t turnOver, RowStore store) {
    // The template flag has to agree with turnOver: the vector step skips its Xor when the flag is
    // false, while the word step applies turnOver regardless.
    if (turnOver != 0)
        return LumaRowIntoShifted<Ops, kFromIn, true>(dst, in, out, columns, fadeOffset, turnOver, store);
    return LumaRowIntoShifted<Ops, kFromIn, false>(dst, in, out, columns, fadeOffset, turnOver, store);
}

template <class Ops>
bool LumaFadeRowIntoVector(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                           std::int32_t fadeOffset, std::int32_t fadeDirection, std::int32_t lumaSource,
                           RowStore store) {
    if (lumaSource != 0)
        return LumaRowIntoOrdered<Ops, true>(dst, in, out, columns, fadeOffset, TurnOver(fadeDirection), store);
    return LumaRowIntoOrdered<Ops, false>(dst, in, out, columns, fadeOffset, TurnOver(fadeDirection), store);
}
#endif

}  // namespace

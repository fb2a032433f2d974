#pragma once
// The dissolve's RGBA row into a row of its own, in the widths of Ops: included
// by dissolve_into.cpp and by the translation unit built for AVX2; internal to
// each of them.

#include "dissolve_into.h"
#include "dissolve_rows.h"
#include "fused_row.h"

// The rows of each level, in the dissolve_into*.cpp files; DissolveRowRgba32IntoAt hands them out.
bool DissolveRowRgba32IntoSse2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t words,
                               std::int32_t threshold, RowStore store);
bool DissolveRowRgba32IntoAvx2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t words,
                               std::int32_t threshold, RowStore store);

namespace {

inline auto DissolveRgbaWordStep(Scales scales) {
    return [scales](std::uint32_t p, std::uint32_t q) {
        return ScaledKeyedWeight<RedAt::Bit0>(p, scales.in) < ScaledKeyedWeight<RedAt::Bit0>(q, scales.out) ? q : p;
    };
}

#if defined(__SSE2__)
template <class Ops>
bool DissolveRowRgba32IntoVector(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t words,
                                 std::int32_t threshold, RowStore store) {
    const Scales scales = ScalesFor(threshold);
    // Video is opaque: its words take the shorter test, a branch that holds
    // for whole frames.
    const auto step = [scales](const auto& p, const auto& q, auto& result) {
        if (Ops::EveryAlphaOpaque(Ops::And(Ops::And(p[0], q[0]), Ops::And(p[1], q[1]))))
            DissolveOpaqueVectors<Ops, RedAt::Bit0>(p[0], p[1], q[0], q[1], scales, result[0], result[1]);
        else
            DissolveVectors<Ops, ScaledKeyedWeights<Ops, RedAt::Bit0>>(p[0], p[1], q[0], q[1], scales, result[0],
                                                                       result[1]);
    };
    return AllAlphaOpaque(FusedRowVector<Ops, 2>(dst, in, out, words, store, step, DissolveRgbaWordStep(scales)));
}
#endif

}  // namespace

#pragma once
// The cross fade's row into a row of its own, in the widths of Ops: included by
// cross_fade_into.cpp and by the translation units built for AVX2 and
// AVX-512BW; internal to each of them.

#include "cross_fade_into.h"
#include "cross_fade_row.h"
#include "fused_row.h"

// The rows of each level, in the cross_fade_into*.cpp files; CrossFadeRowIntoAt hands them out.
bool CrossFadeRowIntoSse2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                          std::int32_t weight, RowStore store);
bool CrossFadeRowIntoAvx2(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                          std::int32_t weight, RowStore store);
bool CrossFadeRowIntoAvx512Bw(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                              std::int32_t weight, RowStore store);

namespace {

inline auto CrossFadeWordStep(std::int32_t weight) {
    const auto take = static_cast<std::uint32_t>(weight);
    return [take](Pixel32 p, Pixel32 q) { return BlendPixel(p, q, take); };
}

#if defined(__SSE2__)
// A cache line of each row a step.
template <class Ops>
bool CrossFadeRowIntoVector(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                            std::int32_t weight, RowStore store) {
    constexpr int kVectors = 64 / sizeof(typename Ops::V);
    const CrossFadeVectorWeights<Ops> weights(weight);
    const auto step = [&weights](const auto& p, const auto& q, auto& result) {
        for (int v = 0; v < kVectors; ++v) result[v] = CrossFadeVector(p[v], q[v], weights);
    };
    return AllAlphaOpaque(
        FusedRowVector<Ops, kVectors>(dst, in, out, columns, store, step, CrossFadeWordStep(weight)));
}
#endif

}  // namespace

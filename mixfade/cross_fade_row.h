#pragma once
// The cross fade's row as one vector body for every width (Ops from
// vector_ops.h), included by cross_fade.cpp and by the translation unit built
// for AVX2; internal to each of them.

#include <cstdint>

#include "cross_fade.h"
#include "prefetch.h"
#include "vector_ops.h"

// The rows of each level, in the cross_fade*.cpp files; CrossFadeRowAt hands them out.
void CrossFadeRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);
void CrossFadeRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);

namespace {

// A vector of pixels at a time, each channel widened to 16 bits: the same
// I x (256 - w) + O x w as the scalar row, which fits a 16-bit lane unsigned.
// The widening and the narrowing both work within 128-bit halves, so the
// pixels come back in their order.
template <class Ops>
struct CrossFadeVectorWeights {
    explicit CrossFadeVectorWeights(std::int32_t weight)
        : keep(Ops::Set16(static_cast<std::uint16_t>(256 - weight))),
          take(Ops::Set16(static_cast<std::uint16_t>(weight))),
          zero(Ops::Zero()) {}
    typename Ops::V keep, take, zero;
};

template <class Ops>
typename Ops::V CrossFadeVector(typename Ops::V i, typename Ops::V o, const CrossFadeVectorWeights<Ops>& w) {
    const auto low = Ops::Add16(Ops::MultiplyLow16(Ops::InterleaveLow8(i, w.zero), w.keep),
                                Ops::MultiplyLow16(Ops::InterleaveLow8(o, w.zero), w.take));
    const auto high = Ops::Add16(Ops::MultiplyLow16(Ops::InterleaveHigh8(i, w.zero), w.keep),
                                 Ops::MultiplyLow16(Ops::InterleaveHigh8(o, w.zero), w.take));
    return Ops::PackUnsigned16(Ops::template ShiftRight16<8>(low), Ops::template ShiftRight16<8>(high));
}

template <class Ops>
void CrossFadeRowVector(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight) {
    const CrossFadeVectorWeights<Ops> weights(weight);
    std::int32_t x = 0;
    for (; x + Ops::kWords <= columns; x += Ops::kWords) {
        PrefetchAheadForWrite(in + x);
        PrefetchAheadForRead(out + x);
        Ops::Store(in + x, CrossFadeVector(Ops::Load(in + x), Ops::Load(out + x), weights));
    }
    CrossFadeRowScalar(in + x, out + x, columns - x, weight);
}

}  // namespace

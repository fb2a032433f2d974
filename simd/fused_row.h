#pragma once
// The loop of the row kernels that read an In and an Out row and write a third
// row once: dst[x] = f(in[x], out[x]). dst may be in or out itself, as every
// word is read before its place is written. Every word read is ANDed into one,
// so the caller learns whether both rows were opaque without a pass of its
// own. A family gives its step twice: on words (the reference, and the ends of
// a row) and on vectors (from vector_ops.h); both must give the same words.
// Internal to each translation unit that includes it.

#include <cstdint>

#include "prefetch.h"
#include "row_store.h"
#include "vector_ops.h"

namespace {

// The words from 0 to count, one at a time; returns every word read, ANDed.
template <class WordStep>
std::uint32_t FusedWords(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
                         WordStep step) {
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::int32_t x = 0; x < count; ++x) {
        const std::uint32_t p = in[x], q = out[x];
        all &= p & q;
        dst[x] = step(p, q);
    }
    return all;
}

#if defined(__SSE2__)
// Whether rows of count words from a and from b share no word.
inline bool RowsApart(const std::uint32_t* a, const std::uint32_t* b, std::int32_t count) {
    const auto first = reinterpret_cast<std::uintptr_t>(a), second = reinterpret_cast<std::uintptr_t>(b);
    const auto bytes = static_cast<std::uintptr_t>(count) * sizeof(std::uint32_t);
    return first + bytes <= second || second + bytes <= first;
}

// kVectors vectors of each row a step: vectorStep(p, q, result) on arrays of
// that many. Streaming stores need dst aligned to a vector, so such a row
// begins with the words up to that point, stored through the cache and left
// unfenced. A row of dst apart from both inputs has its ends written by whole
// steps through the cache that overlap the steps between them (the words
// overlapped are written twice, the same both times); a row over an input
// takes single words at its ends, as the words it reads must not have been
// written yet.
template <class Ops, int kVectors, class VectorStep, class WordStep>
std::uint32_t FusedRowVector(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                             std::int32_t count, RowStore store, VectorStep vectorStep, WordStep wordStep) {
    using V = typename Ops::V;
    constexpr std::int32_t kStep = kVectors * Ops::kWords;
    const bool streaming = store == RowStore::Streaming;
    V allWords = Ops::Set32(0xFFFFFFFFu);
    const auto stepAt = [&](std::int32_t x, bool streams) {
        V p[kVectors], q[kVectors], result[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            p[v] = Ops::Load(in + x + v * Ops::kWords);
            q[v] = Ops::Load(out + x + v * Ops::kWords);
            allWords = Ops::And(allWords, Ops::And(p[v], q[v]));
        }
        vectorStep(p, q, result);
        for (int v = 0; v < kVectors; ++v) {
            if (streams)
                Ops::StoreStreaming(dst + x + v * Ops::kWords, result[v]);
            else
                Ops::Store(dst + x + v * Ops::kWords, result[v]);
        }
    };
    const bool wholeEnds = count >= kStep && RowsApart(dst, in, count) && RowsApart(dst, out, count);
    std::uint32_t all = 0xFFFFFFFFu;
    std::int32_t x = WordsBeforeVectorStores(dst, Ops::kWords, count, store);
    if (x > 0 && wholeEnds)
        stepAt(0, false);
    else
        all = FusedWords(dst, in, out, x, wordStep);
    for (; x + kStep <= count; x += kStep) {
        PrefetchAheadForRead(in + x);
        PrefetchAheadForRead(out + x);
        if (!streaming) PrefetchAheadForWrite(dst + x);
        stepAt(x, streaming);
    }
    if (x < count && wholeEnds)
        stepAt(count - kStep, false);
    else
        all &= FusedWords(dst + x, in + x, out + x, count - x, wordStep);
    std::uint32_t lanes[Ops::kWords];
    Ops::Store(lanes, allWords);
    for (const std::uint32_t lane : lanes) all &= lane;
    return all;
}
#endif

}  // namespace

#pragma once
// The loop of the row kernels that read an In and an Out row and write a third
// row once: dst[x] = f(in[x], out[x]). dst may be in or out itself, as every
// word is read before its place is written. Every word read is ANDed into one,
// so the caller learns whether both rows were opaque without a pass of its
// own. A family gives its step twice: on words (the reference, and the ends of
// a row) and on vectors (from vector_ops.h); both must give the same words.
// Internal to each translation unit that includes it.

#include <algorithm>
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

// The word of its cache line at which p stands, 0 to 15.
inline std::int32_t WordInLine(const std::uint32_t* p) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p) / sizeof(std::uint32_t) % 16);
}

// Bytes ahead at which the steps of whole lines fetch each input's lines:
// farther than the other rows' distance, as these rows keep pace with the
// memory (measured on the 512-bit luminance row, cold HD frames: 1.17x the
// bound at 2 KiB, 1.09x at 4 KiB, no better farther).
constexpr int kLinePrefetchBytes = 4096;

// kVectors vectors of each row a step: vectorStep(p, q, result) on arrays of
// that many. Streaming stores need dst aligned to a vector, so such a row
// begins with the words up to that point, stored through the cache and left
// unfenced. A row of dst apart from both inputs has its ends written by whole
// steps through the cache that overlap the steps between them (the words
// overlapped are written twice, the same both times); a row over an input
// takes single words at its ends, as the words it reads must not have been
// written yet.
//
// Where a vector is a whole cache line (Ops::kLoadsLines), dst is aligned to
// lines with either store, and In and Out are read as whole lines, each
// vector taken across the two lines it spans: a load across two lines costs
// about as much as two, and with every load across (inputs not aligned to
// lines, as from malloc) the 512-bit luminance row ran at 2.4x the bound,
// with whole lines at 1.1-1.2x. Only lines within both rows are read; the
// steps before and after them load as the others do.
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
    std::int32_t x =
        WordsBeforeVectorStores(dst, Ops::kWords, count, Ops::kLoadsLines ? RowStore::Streaming : store);
    if (x > 0 && wholeEnds)
        stepAt(0, false);
    else
        all = FusedWords(dst, in, out, x, wordStep);
    if constexpr (Ops::kLoadsLines) {
        static_assert(kVectors == 1 && Ops::kWords == 16, "a step of whole lines is one vector of 16 words");
        const std::int32_t inFrom = WordInLine(in + x), outFrom = WordInLine(out + x);
        // The line that holds in + x or out + x may begin before its row.
        if ((x < inFrom || x < outFrom) && x + kStep <= count) {
            stepAt(x, streaming);
            x += kStep;
        }
        // Each step reads the next lines of both rows, which end at most
        // 2 x kStep - from words past its x.
        const std::int32_t lastLines = count - 2 * kStep + std::min(inFrom, outFrom);
        if (x >= inFrom && x >= outFrom && x <= lastLines) {
            const std::uint32_t *inLine = in + x - inFrom, *outLine = out + x - outFrom;
            const V inIndex = Ops::WordsFromIndex(inFrom), outIndex = Ops::WordsFromIndex(outFrom);
            V inLow = Ops::LoadLine(inLine), outLow = Ops::LoadLine(outLine);
            for (; x <= lastLines; x += kStep) {
                FetchLine(reinterpret_cast<const char*>(inLine) + kLinePrefetchBytes);
                FetchLine(reinterpret_cast<const char*>(outLine) + kLinePrefetchBytes);
                if (!streaming) PrefetchAheadForWrite(dst + x);
                inLine += kStep;
                outLine += kStep;
                const V inHigh = Ops::LoadLine(inLine), outHigh = Ops::LoadLine(outLine);
                V p[1] = {Ops::WordsFrom(inLow, inHigh, inIndex)}, q[1] = {Ops::WordsFrom(outLow, outHigh, outIndex)};
                V result[1];
                allWords = Ops::And(allWords, Ops::And(p[0], q[0]));
                vectorStep(p, q, result);
                if (streaming)
                    Ops::StoreStreaming(dst + x, result[0]);
                else
                    Ops::Store(dst + x, result[0]);
                inLow = inHigh;
                outLow = outHigh;
            }
        }
    }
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

#pragma once
// How a row kernel that writes a buffer of its own (not one of its inputs)
// stores its words, and what it tells about the words it read.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Through the cache, or straight to memory with streaming stores: for frames
// too large to stay in the cache, where the output's lines would otherwise be
// read from memory only to be overwritten. The words written are the same,
// but streaming stores are not ordered with the others: a thread that made
// them calls FenceStreamingStores before another thread may read the words
// (once for many rows: each fence waits for the stores to drain).
enum class RowStore { Cached, Streaming };

static inline void FenceStreamingStores() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The words a row of count words begins with one at a time before its vector
// stores: for streaming stores, which need dst aligned to vectors of
// vectorWords words, those up to the first aligned word; none otherwise.
static inline std::int32_t WordsBeforeVectorStores(const std::uint32_t* dst, std::int32_t vectorWords,
                                                   std::int32_t count, RowStore store) {
    if (store != RowStore::Streaming) return 0;
    const auto misaligned = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(dst) / 4 % vectorWords);
    const std::int32_t words = misaligned == 0 ? 0 : vectorWords - misaligned;
    return words < count ? words : count;
}

// True when every alpha byte (bits 24-31) of the words ANDed into `all` is 255.
static inline bool AllAlphaOpaque(std::uint32_t all) { return all >> 24 == 255; }

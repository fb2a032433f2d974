#pragma once
// Software prefetch for the kernels: a cache line asked for before it is
// used, a couple of kilobytes ahead in the rows that stream through In and
// Out, the next row's lines in the rows that compute more. Measured on the
// 32-bit plug-ins, the processor's own prefetching alone left the memory idle
// for part of every row and cost the streaming kernels about a quarter over
// the bare read-two-write-one pass. A prefetch never faults, so it may run
// past a row's or the frame's end.

// Bytes ahead of the current word at which lines are fetched.
constexpr int kPrefetchAheadBytes = 2048;

// Fetch the cache line holding p.
static inline void FetchLine(const void* p) { __builtin_prefetch(p, 0); }
// Fetch it to be written.
static inline void FetchLineForWrite(const void* p) { __builtin_prefetch(p, 1); }

// Fetch the line holding p + kPrefetchAheadBytes: for reading, or for a line
// that will be written as well.
static inline void PrefetchAheadForRead(const void* p) { FetchLine(static_cast<const char*>(p) + kPrefetchAheadBytes); }
static inline void PrefetchAheadForWrite(const void* p) {
    __builtin_prefetch(static_cast<const char*>(p) + kPrefetchAheadBytes, 1);
}

#pragma once
// Software prefetch for the kernels that stream through In and Out: a cache
// line a couple of kilobytes ahead is asked for while the current one is
// worked on. Measured on the 32-bit plug-ins, the processor's own prefetching
// alone left the memory idle for part of every row and cost the streaming
// kernels about a quarter over the bare read-two-write-one pass. A prefetch
// never faults, so it may run past a row's or the frame's end.

// Bytes ahead of the current word at which lines are fetched.
constexpr int kPrefetchAheadBytes = 2048;

// Fetch the line holding p + kPrefetchAheadBytes: for reading, or for a line
// that will be written as well.
inline void PrefetchAheadForRead(const void* p) {
    __builtin_prefetch(static_cast<const char*>(p) + kPrefetchAheadBytes, 0);
}
inline void PrefetchAheadForWrite(const void* p) {
    __builtin_prefetch(static_cast<const char*>(p) + kPrefetchAheadBytes, 1);
}

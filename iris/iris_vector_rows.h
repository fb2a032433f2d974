#pragma once
// What the iris's vector rows share: the blocks a row is drawn in, the next
// row's fetch, and the row that copies the core run whole between the
// columns each width draws. Included by iris_pixel_rows_sse2.cpp and by the
// translation unit built for AVX2; everything in the unnamed namespace is
// internal to each.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "iris_pixel_rows.h"
#include "prefetch.h"

// The rows of each level; IrisPixelRowAt hands them out.
void IrisPixelRowSse2(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src);
void IrisPixelRowAvx2(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src);

// The vector rows copy a row's core run (see IrisCoreRun) whole and work
// through the rest in blocks of up to kIrisBlock pixels, a whole number of
// groups (four pixels in SSE2, eight in AVX2), in two passes. The first forms
// each pixel's distSq and, for a group with a pixel in the soft edge, the
// root and the quotient (and in SSE2 the weights); the second writes each
// pixel the word its test selects: Out inside the core, the blend in the soft
// edge, In beyond the rim, without a branch per pixel. The long roots and
// quotients depend on nothing but distSq and nothing waits on them until the
// second pass, so that the processor can take several at once. Columns left
// over, fewer than a group, go through the reference in SSE2 and as one group
// in copies of their words in AVX2; DrawRow keeps them to rows without a core
// run.
//
// The reference's operations go through double lanes unchanged: IEEE
// multiplication, addition, square root and division round the same in a lane
// as alone. distSq is held to the 32-bit range before its conversion, so that
// a steep ellipse's terms truncate and saturate as in TruncToInt32 (a NaN,
// which finite terms cannot give, would become -2^31 rather than 0: core
// either way).
namespace {

constexpr int kIrisBlock = 64;

// The widest group of pixels the vector rows take at a step (AVX2's); the
// narrower ones divide it.
constexpr int kWidestGroup = 8;

// Pixels a block of the row from x to last takes: up to kIrisBlock, in whole
// groups of `group` pixels.
template <int group>
inline int BlockPixels(std::int64_t x, std::int64_t last) {
    const std::int64_t left = last - x + 1;
    return left >= kIrisBlock ? kIrisBlock : static_cast<int>(left & -std::int64_t{group});
}

// The next row's words, fetched a few cache lines at a time as the blocks of
// this row are drawn. A row's blocks are mostly arithmetic; fetching meanwhile
// keeps the memory busy, where the processor's own prefetching stalls at every
// row's start and between the passes.
struct RowAhead {
    const char* dst;
    const char* src;
    const char* dstEnd;
};

constexpr int kAheadLinesPerBlock = 8;  // of each image: about a row's width over the blocks of a row
constexpr int kCacheLine = 64;

// The next row is fetched over this row's columns from to to: the next row's
// own reach differs from it by a few pixels.
inline RowAhead MakeRowAhead(const IrisRow& row, std::int64_t from, std::int64_t to) {
    if (row.nextDst == nullptr || row.nextSrc == nullptr || from > to) return {nullptr, nullptr, nullptr};
    return {reinterpret_cast<const char*>(row.nextDst + from), reinterpret_cast<const char*>(row.nextSrc + from),
            reinterpret_cast<const char*>(row.nextDst + to + 1)};
}

inline void FetchAhead(RowAhead& ahead) {
    for (int k = 0; k < kAheadLinesPerBlock && ahead.dst < ahead.dstEnd; ++k) {
        FetchLine(ahead.dst);
        FetchLine(ahead.src);
        ahead.dst += kCacheLine;
        ahead.src += kCacheLine;
    }
}

using DrawColumnsFn = void (*)(const IrisPixelField& f, const IrisRow& row, std::int64_t x, std::int64_t last,
                               Pixel32* dst, const Pixel32* src, RowAhead& ahead);

// A row drawn by drawColumns over the columns the rim may reach (see
// IrisRimReach), but for its core run, which is copied whole.
template <DrawColumnsFn drawColumns>
void DrawRow(const IrisPixelField& f, const IrisRow& row, Pixel32* dst, const Pixel32* src) {
    std::int64_t from, to;
    IrisRimReach(f, row, from, to);
    RowAhead ahead = MakeRowAhead(row, from, to);
    std::int64_t first, last;
    if (!IrisCoreRun(f, row, first, last) || first < from || last > to) {
        drawColumns(f, row, from, to, dst, src, ahead);
        return;
    }
    // The core run gives up a few columns at each end, drawn as core pixels
    // by the vector rows, so that the columns on each side of it come in
    // whole groups and no group is cut short.
    constexpr int g = kWidestGroup;
    first = std::min(from + (first - from + g - 1) / g * g, last + 1);
    last = std::max(to - (to - last + g - 1) / g * g, first - 1);
    drawColumns(f, row, from, first - 1, dst, src, ahead);
    std::memcpy(dst + first, src + first, static_cast<std::size_t>(last - first + 1) * sizeof(Pixel32));
    drawColumns(f, row, last + 1, to, dst, src, ahead);
}

}  // namespace

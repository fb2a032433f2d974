#include "iris_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "iris_pixel_rows.h"
#include "prefetch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline std::size_t PixelIndex(std::int64_t row, std::int64_t column, std::int32_t columns) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
}

// Progress of the pixel path: current and total over the rows of both fields'
// bands, in wrapping 32-bit arithmetic as the host receives them.
struct Progress {
    const RowCallbacks& callbacks;
    std::uint32_t evenRowMin, oddRowMin, total;

    // Reports row `row` of the field and asks whether to stop: true when asked to.
    bool ReportAndAskToStop(int field, std::int64_t row) const {
        const std::uint32_t current =
            static_cast<std::uint32_t>(field + 1) * static_cast<std::uint32_t>(row) - evenRowMin - oddRowMin;
        return ::ReportAndAskToStop(callbacks, static_cast<std::int32_t>(current), static_cast<std::int32_t>(total));
    }
};

// One field on the pixel path, each row drawn by drawRow; false when the host
// asked to stop.
bool DrawFieldPixels(const IrisFieldGeometry& g, int field, IrisPixelRowFn drawRow, Pixel32* inImage,
                     const Pixel32* outImage, std::int32_t columns, const Progress& progress) {
    IrisPixelField f = MakeIrisPixelField(g);
    const std::vector<double> colTerms = IrisColumnTerms(f);
    f.colTerms = colTerms.data();
    for (std::int64_t y = g.rowMin; y <= g.rowMax; y += 2) {
        if (progress.ReportAndAskToStop(field, y)) return false;
        IrisRow row = MakeIrisRow(f, y);
        if (y + 2 <= g.rowMax) {
            row.nextDst = inImage + PixelIndex(y + 2, 0, columns);
            row.nextSrc = outImage + PixelIndex(y + 2, 0, columns);
        }
        drawRow(f, row, inImage + PixelIndex(y, 0, columns), outImage + PixelIndex(y, 0, columns));
    }
    return true;
}

// Copies count words of a run. Large frames are copied with streaming stores:
// the run's words need not be read into the cache before they are overwritten,
// which spares the memory one of its three passes over a frame that would not
// stay in the cache anyway. Small frames keep ordinary stores and stay cached.
void CopyRun(Pixel32* dst, const Pixel32* src, std::size_t count, bool streaming) {
#if defined(__SSE2__)
    if (streaming) {
        while (count > 0 && (reinterpret_cast<std::uintptr_t>(dst) & 15) != 0) {
            *dst++ = *src++;
            --count;
        }
        for (; count >= 4; count -= 4, dst += 4, src += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    }
#else
    (void)streaming;
#endif
    std::memcpy(dst, src, count * sizeof(Pixel32));
}

// Frames of at least this many bytes take the streaming copy.
constexpr std::size_t kStreamingFrameBytes = std::size_t{4} << 20;

// A field's rows on the span path, of its parity: those the ellipse spans,
// within its bounding box. Empty when first > last.
struct SpanRows {
    std::int64_t first, last;
};

SpanRows FieldSpanRows(const IrisFieldGeometry& g, int parity, std::int32_t rows) {
    const double h = static_cast<double>(g.radiusPx) / std::fabs(static_cast<double>(g.axisScale));
    const double c = g.centerRow - h;
    const double m = g.centerRow + h;
    std::int64_t rowMin = c > 0.0 ? TruncToInt32(std::ceil(c)) : 0;
    std::int64_t rowMax = (rows - 1 <= m) ? rows - 1 : TruncToInt32(m);
    ToFieldParity(rowMin, rowMax, parity);
    // Eccentricities outside the editor's range can make the ellipse taller
    // than its bounding box; the box still bounds what is drawn.
    if (rowMin < g.rowMin) rowMin = g.rowMin;
    if (rowMax > g.rowMax) rowMax = g.rowMax;
    return {rowMin, rowMax};
}

// The words of one row that the span path copies: count from word `at` of the
// frame; count 0 for none.
struct SpanRun {
    std::size_t at = 0, count = 0;
};

// Row y's run inside the field's ellipse.
SpanRun RowSpan(const IrisFieldGeometry& g, std::int64_t y, std::int32_t columns) {
    const double dy = static_cast<double>(g.centerRow - y);
    const double radicand = g.outerSq - dy * dy * g.scaleSq;
    // A row that the ellipse does not reach (the row truncated up to 0 above
    // it, or one lost to rounding at its tip) draws nothing.
    if (radicand < 0.0) return {};
    const std::int64_t halfWidth = TruncToInt32(std::sqrt(radicand));
    const std::int64_t lastColumn = static_cast<std::int64_t>(columns) - 1;
    std::int64_t x0 = g.centerCol - halfWidth;
    std::int64_t x1 = g.centerCol + halfWidth;
    if (x0 <= 0) x0 = 0;
    if (x1 >= lastColumn) x1 = lastColumn;
    if (x1 < x0) return {};
    return {PixelIndex(y, x0, columns), static_cast<std::size_t>(x1 - x0 + 1)};
}

// Fetches the first kPrefetchAheadBytes of a run that is not the
// continuation of the one before it, so that the copy does not wait for
// memory at each gap between runs.
void FetchRunStart(Pixel32* dst, const Pixel32* src, const SpanRun& run, bool streaming) {
    const std::size_t bytes = std::min<std::size_t>(run.count * sizeof(Pixel32), kPrefetchAheadBytes);
    const char* from = reinterpret_cast<const char*>(src + run.at);
    char* to = reinterpret_cast<char*>(dst + run.at);
    for (std::size_t offset = 0; offset < bytes; offset += 64) {
        FetchLine(from + offset);
        if (!streaming) __builtin_prefetch(to + offset, 1);
    }
}

// The span path: each row's run inside its field's ellipse, copied whole.
// The rows go in memory order, each with its own field's geometry: the two
// fields own alternate rows, so the order changes no word, and memory sees
// one pass over the frame instead of two strided ones.
void DrawSpans(const IrisFieldGeometry& even, const IrisFieldGeometry& odd, Pixel32* inImage,
               const Pixel32* outImage, std::int32_t rows, std::int32_t columns, bool streaming) {
    const IrisFieldGeometry* fields[2] = {&even, &odd};
    const SpanRows spans[2] = {FieldSpanRows(even, 0, rows), FieldSpanRows(odd, 1, rows)};
    const auto runOf = [&](std::int64_t y) {
        const int parity = static_cast<int>(y & 1);
        if (y < spans[parity].first || y > spans[parity].last) return SpanRun{};
        return RowSpan(*fields[parity], y, columns);
    };
    const std::int64_t first = std::min(spans[0].first, spans[1].first);
    const std::int64_t last = std::max(spans[0].last, spans[1].last);
    SpanRun run = runOf(first);
    for (std::int64_t y = first; y <= last; ++y) {
        const SpanRun next = y < last ? runOf(y + 1) : SpanRun{};
        if (next.count > 0 && next.at != run.at + run.count) FetchRunStart(inImage, outImage, next, streaming);
        if (run.count > 0) CopyRun(inImage + run.at, outImage + run.at, run.count, streaming);
        run = next;
    }
}

}  // namespace

bool IrisUsesSpanPath(const IrisFieldGeometry& even, const IrisFieldGeometry& odd, const IrisParams& evenParams,
                      const IrisParams& oddParams) {
    return even.bandPx == 0 && odd.bandPx == 0 && evenParams.angle == 0.0f && oddParams.angle == 0.0f;
}

std::int32_t RenderIrisWith(SimdLevel level, const IrisParams& evenParams, const IrisParams& oddParams,
                            Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                            const RowCallbacks& callbacks) {
    IrisFieldGeometry even, odd;
    if (!ComputeIrisGeometry(evenParams, oddParams, rows, columns, even, odd)) return 1;

    if (IrisUsesSpanPath(even, odd, evenParams, oddParams)) {
        const bool streaming = PixelIndex(rows, 0, columns) * sizeof(Pixel32) >= kStreamingFrameBytes;
        DrawSpans(even, odd, inImage, outImage, rows, columns, streaming);
#if defined(__SSE2__)
        if (streaming) _mm_sfence();  // the streamed words reach memory before the host reads the frame
#endif
        return 1;
    }

    const IrisPixelRowFn drawRow = IrisPixelRowAt(level);
    const Progress progress{
        callbacks, static_cast<std::uint32_t>(even.rowMin), static_cast<std::uint32_t>(odd.rowMin),
        static_cast<std::uint32_t>(even.rowMax - even.rowMin) + static_cast<std::uint32_t>(odd.rowMax - odd.rowMin)};
    if (!DrawFieldPixels(even, 0, drawRow, inImage, outImage, columns, progress)) return 0;
    if (!DrawFieldPixels(odd, 1, drawRow, inImage, outImage, columns, progress)) return 0;
    return 1;
}

std::int32_t RenderIris(const IrisParams& evenParams, const IrisParams& oddParams, Pixel32* inImage,
                        const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                        const RowCallbacks& callbacks) {
    return RenderIrisWith(FastestSimdLevel(), evenParams, oddParams, inImage, outImage, rows, columns,
                          callbacks);
}

#include "iris_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// How far ahead of the word being copied the span path fetches Out. Measured
// on the 32-bit plug-in under Wine, 4 KiB kept the memory busy through the
// gaps between runs where 2 KiB left it waiting at each run's start; fetching
// In for the ordinary stores as well made small frames slower.
constexpr std::size_t kSpanFetchWords = 4096 / sizeof(Pixel32);

// Words in a cache line, the unit of the streaming stores.
constexpr std::size_t kLineWords = 64 / sizeof(Pixel32);

// Copies the runs of the span path, each fetched ahead as it goes. The fetch
// walks on from the end of a run into the start of the next one, so that the
// next run's first lines are on their way when its copy begins; it fetches no
// word that is not copied.
//
// Large frames are copied with streaming stores: the run's words need not be
// read into the cache before they are overwritten, which spares the memory one
// of its three passes over a frame that would not stay in the cache anyway.
// Only whole cache lines are streamed: a line written partly by streaming
// stores costs the memory a read and a write of its own, so the words of a
// run's first and last lines take ordinary stores. Small frames take ordinary
// stores throughout and stay cached.
class SpanCopier {
public:
    SpanCopier(Pixel32* inImage, const Pixel32* outImage, bool streaming)
        : in_(inImage), out_(outImage), streaming_(streaming) {}

    // Fetches the start of the first run, before anything else is copied.
    void FetchStart(const SpanRun& first) const {
        for (std::size_t offset = 0; offset < std::min(first.count, kSpanFetchWords); offset += kLineWords)
            FetchLine(out_ + first.at + offset);
    }

    // Copies run, fetching ahead into next (count 0 when there is none).
    void Copy(const SpanRun& run, const SpanRun& next) const {
        std::size_t at = run.at;
        const std::size_t end = run.at + run.count;
        const std::size_t lineOffset = reinterpret_cast<std::uintptr_t>(in_ + at) / sizeof(Pixel32) % kLineWords;
        const std::size_t toLine = (kLineWords - lineOffset) % kLineWords;
        if (toLine < run.count) {
            CopyWords(at, at + toLine);
            for (at += toLine; end - at >= kLineWords; at += kLineWords) {
                FetchAhead(at, end, next);
                CopyLine(at);
            }
        }
        FetchAhead(at, end, next);
        CopyWords(at, end);
    }

    // The streamed words reach memory before the host reads the frame.
    void Finish() const {
#if defined(__SSE2__)
        if (streaming_) _mm_sfence();
#endif
    }

private:
    // Fetches the line kSpanFetchWords beyond word at of a run ending at end,
    // or as far into the next run when that lies beyond the run.
    void FetchAhead(std::size_t at, std::size_t end, const SpanRun& next) const {
        std::size_t ahead = at + kSpanFetchWords;
        if (ahead >= end) {
            ahead = next.at + (ahead - end);
            if (ahead >= next.at + next.count) return;
        }
        FetchLine(out_ + ahead);
    }

    void CopyWords(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) in_[i] = out_[i];
    }

    // The 16 words of the In image's line from word at, which starts a line.
    void CopyLine(std::size_t at) const {
#if defined(__SSE2__)
        const __m128i* from = reinterpret_cast<const __m128i*>(out_ + at);
        __m128i* to = reinterpret_cast<__m128i*>(in_ + at);
        const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
        if (streaming_) {
            _mm_stream_si128(to, a);
            _mm_stream_si128(to + 1, b);
            _mm_stream_si128(to + 2, c);
            _mm_stream_si128(to + 3, d);
        } else {
            _mm_store_si128(to, a);
            _mm_store_si128(to + 1, b);
            _mm_store_si128(to + 2, c);
            _mm_store_si128(to + 3, d);
        }
#else
        CopyWords(at, at + kLineWords);
#endif
    }

    Pixel32* in_;
    const Pixel32* out_;
    bool streaming_;
};

// The span path: each row's run inside its field's ellipse, copied whole.
// The rows go in memory order, each with its own field's geometry: the two
// fields own alternate rows, so the order changes no word, and memory sees
// one pass over the frame instead of two strided ones.
void DrawSpans(const IrisFieldGeometry& even, const IrisFieldGeometry& odd, Pixel32* inImage,
               const Pixel32* outImage, std::int32_t rows, std::int32_t columns, bool streaming) {
    const IrisFieldGeometry* fields[2] = {&even, &odd};
    const SpanRows spans[2] = {FieldSpanRows(even, 0, rows), FieldSpanRows(odd, 1, rows)};
    const std::int64_t last = std::max(spans[0].last, spans[1].last);
    std::int64_t y = std::min(spans[0].first, spans[1].first);
    // The run of the next row from y on that has one; count 0 past the last.
    const auto nextRun = [&]() {
        for (; y <= last; ++y) {
            const int parity = static_cast<int>(y & 1);
            if (y < spans[parity].first || y > spans[parity].last) continue;
            const SpanRun run = RowSpan(*fields[parity], y, columns);
            if (run.count > 0) {
                ++y;
                return run;
            }
        }
        return SpanRun{};
    };
    const SpanCopier copier(inImage, outImage, streaming);
    SpanRun run = nextRun();
    copier.FetchStart(run);
    while (run.count > 0) {
        const SpanRun next = nextRun();
        copier.Copy(run, next);
        run = next;
    }
    copier.Finish();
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

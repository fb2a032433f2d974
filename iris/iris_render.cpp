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

// Row y's run inside the field's ellipse.
IrisRowRun RowSpan(const IrisFieldGeometry& g, std::int64_t y, std::int32_t columns) {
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
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1 - x0 + 1)};
}

// The words of one row that the span path copies: count from word `at` of the
// frame; count 0 for none.
struct SpanRun {
    std::size_t at = 0, count = 0;
};

// The span path's runs in memory order over the rows from `from` to before
// `to`, as the frame holds them; rows without a run are skipped.
class SpanRuns {
public:
    SpanRuns(const IrisSpanFrame& frame, std::int64_t from, std::int64_t to) : frame_(frame) {
        const std::int64_t runsEnd = frame.runsFrom + static_cast<std::int64_t>(frame.rowRuns.size());
        y_ = std::max(from, frame.runsFrom);
        end_ = std::min(to, runsEnd);
    }

    // The next row's run; count 0 past the last.
    SpanRun Next() {
        for (; y_ < end_; ++y_) {
            const IrisRowRun run = frame_.rowRuns[static_cast<std::size_t>(y_ - frame_.runsFrom)];
            if (run.count > 0) {
                const std::size_t at = PixelIndex(y_, run.first, frame_.columns);
                ++y_;
                return {at, static_cast<std::size_t>(run.count)};
            }
        }
        return SpanRun{};
    }

private:
    const IrisSpanFrame& frame_;
    std::int64_t y_, end_;
};

// Words at to at + count of a band, copied from the same words of `from`.
struct SpanSegment {
    const Pixel32* from = nullptr;
    std::size_t at = 0, count = 0;
};

// The segments of the rows from `first` to before `to`, in memory order, with
// word indices counted from the first row's start: each run of the span path
// (runs that meet taken as one) from Out, the words between them from In,
// unless In is the destination itself, where they stay as they are.
class BandSegments {
public:
    BandSegments(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage, std::int64_t first,
                 std::int64_t to, bool inStays)
        : runs_(frame, first, to),
          in_(inImage),
          out_(outImage),
          base_(PixelIndex(first, 0, frame.columns)),
          words_(PixelIndex(to, 0, frame.columns) - base_),
          inStays_(inStays) {
        run_ = NextRun();
    }

    // The next segment; count 0 past the frame's end.
    SpanSegment Next() {
        for (;;) {
            if (cursor_ >= words_) return {};
            const std::size_t runAt = run_.count > 0 ? run_.at : words_;
            if (cursor_ < runAt) {
                const SpanSegment between{in_, cursor_, runAt - cursor_};
                cursor_ = runAt;
                if (inStays_) continue;
                return between;
            }
            const std::size_t at = run_.at;
            std::size_t end = at;
            for (; run_.count > 0 && run_.at == end; run_ = NextRun()) end += run_.count;
            cursor_ = end;
            return {out_, at, end - at};
        }
    }

private:
    SpanRun NextRun() {
        SpanRun run = runs_.Next();
        if (run.count > 0) run.at -= base_;
        return run;
    }

    SpanRuns runs_;
    const Pixel32* in_;
    const Pixel32* out_;
    std::size_t base_, words_;
    bool inStays_;
    SpanRun run_;
    std::size_t cursor_ = 0;
};

// Words in a cache line, the unit of the fetches and the streaming stores.
constexpr std::size_t kLineWords = 64 / sizeof(Pixel32);

// How far ahead of the word being copied the span path fetches its source,
// counted in the words it copies. The runs of the two inputs take turns
// within a row, and each new run starts a stream the processor's own
// prefetching has not yet seen: the fetch keeps this much on its way across
// any number of segments, however short, so that none starts cold.
constexpr std::size_t kSpanFetchWords = 8192 / sizeof(Pixel32);

// Copies the segments of the span path and tells the words it read, ANDed,
// fetching ahead as it goes: a second walk over the same segments runs
// kSpanFetchWords ahead of the copy and fetches every line they read once. It
// may go past the band, into rows that a later band copies.
//
// Large frames are copied with streaming stores: the destination's words need
// not be read into the cache before they are overwritten, which spares the
// memory one of its passes over a frame that would not stay in the cache
// anyway. Only whole cache lines are streamed: a line written partly by
// streaming stores costs the memory a read and a write of its own, so the
// words of a segment's first and last lines take ordinary stores. Small
// frames take ordinary stores throughout and stay cached.
class SpanCopier {
public:
    SpanCopier(Pixel32* to, RowStore store, BandSegments fetchWalk)
        : to_(to), streaming_(store == RowStore::Streaming), fetchWalk_(fetchWalk) {
        TakeFetchSegment(fetchWalk_.Next());
    }

    // Copies segment, whose first word is at `position` of the walk, counted
    // in the words of the segments before it.
    Pixel32 Copy(const SpanSegment& segment, std::size_t position) {
        std::size_t at = segment.at;
        const std::size_t end = segment.at + segment.count;
        const std::size_t lineOffset = reinterpret_cast<std::uintptr_t>(to_ + at) / sizeof(Pixel32) % kLineWords;
        const std::size_t toLine = (kLineWords - lineOffset) % kLineWords;
        FetchTo(position + kSpanFetchWords);
        Pixel32 read = 0xFFFFFFFFu;
        if (toLine < segment.count) {
            read &= CopyWords(segment.from, at, at + toLine);
            Lines lines;
            // A line fetched for each line copied, in runs of lines that end
            // with the copy's segment or the fetch's.
            at += toLine;
            while (end - at >= kLineWords) {
                if (fetchLine_ >= fetchEnd_ && NextFetchSegment() == nullptr) break;
                const auto fetchable = static_cast<std::size_t>(fetchEnd_ - fetchLine_ + kLineWords - 1) / kLineWords;
                const std::size_t count = std::min((end - at) / kLineWords, fetchable);
                const Pixel32* fetch = fetchLine_;
                for (std::size_t i = 0; i < count; ++i, at += kLineWords, fetch += kLineWords) {
                    FetchLine(fetch);
                    lines.Copy(segment.from + at, to_ + at, streaming_);
                }
                fetchLine_ = fetch;
            }
            for (; end - at >= kLineWords; at += kLineWords) lines.Copy(segment.from + at, to_ + at, streaming_);
            read &= lines.Read();
        }
        return read & CopyWords(segment.from, at, end);
    }

private:
    // Fetches every line before position `to` that is not yet fetched.
    void FetchTo(std::size_t to) {
        for (const Pixel32* fetch = fetchLine_; fetch != nullptr; fetch = fetchLine_) {
            if (fetch >= fetchEnd_) {
                NextFetchSegment();
                continue;
            }
            const std::ptrdiff_t inSegment = fetch - (fetchSegment_.from + fetchSegment_.at);
            if (static_cast<std::ptrdiff_t>(to - fetchPosition_) <= inSegment) return;
            FetchLine(fetch);
            fetchLine_ = fetch + kLineWords;
        }
    }

    // The fetch's next segment, from the start of its first word's line; the
    // line to fetch, null past the walk's end.
    const Pixel32* NextFetchSegment() {
        fetchPosition_ += fetchSegment_.count;
        TakeFetchSegment(fetchWalk_.Next());
        return fetchLine_;
    }

    void TakeFetchSegment(const SpanSegment& segment) {
        fetchSegment_ = segment;
        if (segment.count == 0) {
            fetchLine_ = fetchEnd_ = nullptr;
            return;
        }
        const Pixel32* first = segment.from + segment.at;
        fetchLine_ = first - reinterpret_cast<std::uintptr_t>(first) / sizeof(Pixel32) % kLineWords;
        fetchEnd_ = first + segment.count;
        FetchPartLine(to_ + segment.at);
        FetchPartLine(to_ + segment.at + segment.count);
    }

    // The destination's line of word p, where the copy writes only part of
    // it: ordinary stores, which wait for the line to come from memory.
    static void FetchPartLine(const Pixel32* p) {
        if (reinterpret_cast<std::uintptr_t>(p) % 64 != 0) FetchLineForWrite(p);
    }

    Pixel32 CopyWords(const Pixel32* from, std::size_t first, std::size_t end) const {
        Pixel32 read = 0xFFFFFFFFu;
        for (std::size_t i = first; i < end; ++i) {
            const Pixel32 word = from[i];
            read &= word;
            to_[i] = word;
        }
        return read;
    }

    // Whole lines of 16 words, the destination's starting a line, and the
    // words read, ANDed.
    class Lines {
    public:
#if defined(__SSE2__)
        void Copy(const Pixel32* from, Pixel32* to, bool streaming) {
            const __m128i* source = reinterpret_cast<const __m128i*>(from);
            __m128i* line = reinterpret_cast<__m128i*>(to);
            const __m128i a = _mm_loadu_si128(source), b = _mm_loadu_si128(source + 1);
            const __m128i c = _mm_loadu_si128(source + 2), d = _mm_loadu_si128(source + 3);
            read_ = _mm_and_si128(read_, _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d)));
            if (streaming) {
                _mm_stream_si128(line, a);
                _mm_stream_si128(line + 1, b);
                _mm_stream_si128(line + 2, c);
                _mm_stream_si128(line + 3, d);
            } else {
                _mm_store_si128(line, a);
                _mm_store_si128(line + 1, b);
                _mm_store_si128(line + 2, c);
                _mm_store_si128(line + 3, d);
            }
        }
        Pixel32 Read() const {
            alignas(16) Pixel32 lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), read_);
            return lanes[0] & lanes[1] & lanes[2] & lanes[3];
        }

    private:
        __m128i read_ = _mm_set1_epi32(-1);
#else
        void Copy(const Pixel32* from, Pixel32* to, bool /*streaming*/) {
            for (std::size_t i = 0; i < kLineWords; ++i) {
                read_ &= from[i];
                to[i] = from[i];
            }
        }
        Pixel32 Read() const { return read_; }

    private:
        Pixel32 read_ = 0xFFFFFFFFu;
#endif
    };

    Pixel32* to_;
    bool streaming_;
    BandSegments fetchWalk_;
    SpanSegment fetchSegment_;
    std::size_t fetchPosition_ = 0;  // of the fetch segment's first word
    const Pixel32* fetchLine_ = nullptr;
    const Pixel32* fetchEnd_ = nullptr;
};

}  // namespace

bool IrisSpanFrameOf(const IrisParams& evenParams, const IrisParams& oddParams, std::int32_t rows,
                     std::int32_t columns, IrisSpanFrame& frame) {
    frame.rows = rows;
    frame.columns = columns;
    frame.draws = ComputeIrisGeometry(evenParams, oddParams, rows, columns, frame.even, frame.odd);
    frame.rowRuns.clear();
    frame.runsFrom = 0;
    if (!frame.draws) return true;
    if (!IrisUsesSpanPath(frame.even, frame.odd, evenParams, oddParams)) return false;
    // Each row with its own field's geometry: the two fields own alternate
    // rows, so drawing them in memory order changes no word, and memory sees
    // one pass over the frame instead of two strided ones.
    const SpanRows spans[2] = {FieldSpanRows(frame.even, 0, rows), FieldSpanRows(frame.odd, 1, rows)};
    const IrisFieldGeometry* fields[2] = {&frame.even, &frame.odd};
    const std::int64_t first = std::min(spans[0].first, spans[1].first);
    const std::int64_t last = std::max(spans[0].last, spans[1].last);
    if (first > last) return true;
    frame.runsFrom = first;
    frame.rowRuns.resize(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t y = first; y <= last; ++y) {
        const int parity = static_cast<int>(y & 1);
        if (y >= spans[parity].first && y <= spans[parity].last)
            frame.rowRuns[static_cast<std::size_t>(y - first)] = RowSpan(*fields[parity], y, columns);
    }
    return true;
}

Pixel32 DrawIrisSpansInto(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage, Pixel32* dst,
                          std::int32_t firstRow, std::int32_t rowCount, RowStore store) {
    const bool inStays = dst == inImage;
    BandSegments segments(frame, inImage, outImage, firstRow, std::int64_t{firstRow} + rowCount, inStays);
    // The fetch walks on into the rows after the band, as far as it reaches.
    const std::int64_t rowsAhead =
        frame.columns > 0 ? static_cast<std::int64_t>(kSpanFetchWords) / frame.columns + 1 : 0;
    const std::int64_t fetchTo = std::min<std::int64_t>(frame.rows, std::int64_t{firstRow} + rowCount + rowsAhead);
    SpanCopier copier(dst, store, BandSegments(frame, inImage, outImage, firstRow, fetchTo, inStays));
    Pixel32 read = 0xFFFFFFFFu;
    std::size_t position = 0;
    for (SpanSegment segment = segments.Next(); segment.count > 0; segment = segments.Next()) {
        read &= copier.Copy(segment, position);
        position += segment.count;
    }
    return read;
}

bool IrisUsesSpanPath(const IrisFieldGeometry& even, const IrisFieldGeometry& odd, const IrisParams& evenParams,
                      const IrisParams& oddParams) {
    return even.bandPx == 0 && odd.bandPx == 0 && evenParams.angle == 0.0f && oddParams.angle == 0.0f;
}

std::int32_t RenderIrisWith(SimdLevel level, const IrisParams& evenParams, const IrisParams& oddParams,
                            Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                            const RowCallbacks& callbacks) {
    IrisSpanFrame frame;
    const bool spans = IrisSpanFrameOf(evenParams, oddParams, rows, columns, frame);
    if (!frame.draws) return 1;
    if (spans) {
        const bool streaming = PixelIndex(rows, 0, columns) * sizeof(Pixel32) >= kStreamingFrameBytes;
        DrawIrisSpansInto(frame, inImage, outImage, inImage, 0, rows,
                          streaming ? RowStore::Streaming : RowStore::Cached);
        if (streaming) FenceStreamingStores();
        return 1;
    }

    const IrisFieldGeometry& even = frame.even;
    const IrisFieldGeometry& odd = frame.odd;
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

void IrisPixelFrameOf(SimdLevel level, const IrisSpanFrame& geometry, IrisPixelFrame& frame) {
    frame.columns = geometry.columns;
    frame.drawRow = IrisPixelRowAt(level);
    const IrisFieldGeometry* fields[2] = {&geometry.even, &geometry.odd};
    for (int parity = 0; parity < 2; ++parity) {
        IrisPixelField& f = frame.fields[parity];
        f = MakeIrisPixelField(*fields[parity]);
        frame.columnTerms[parity] = IrisColumnTerms(f);
        frame.rowMin[parity] = geometry.draws ? fields[parity]->rowMin : 0;
        frame.rowMax[parity] = geometry.draws ? fields[parity]->rowMax : -1;
    }
}

void DrawIrisPixelRows(const IrisPixelFrame& frame, Pixel32* inImage, const Pixel32* outImage, std::int32_t firstRow,
                       std::int32_t rowCount) {
    IrisPixelField fields[2] = {frame.fields[0], frame.fields[1]};
    for (int parity = 0; parity < 2; ++parity) fields[parity].colTerms = frame.columnTerms[parity].data();
    const auto drawn = [&frame](std::int64_t y) {
        const int parity = static_cast<int>(y & 1);
        return y >= frame.rowMin[parity] && y <= frame.rowMax[parity];
    };
    const std::int32_t columns = frame.columns;
    const std::int64_t end = std::int64_t{firstRow} + rowCount;
    for (std::int64_t y = firstRow; y < end; ++y) {
        if (!drawn(y)) continue;
        const IrisPixelField& f = fields[y & 1];
        IrisRow row = MakeIrisRow(f, y);
        const std::size_t at = PixelIndex(y - firstRow, 0, columns);
        // The next row of the band that is drawn, which the row fetches as it goes.
        for (std::int64_t next = y + 1; next < end && next <= y + 2; ++next)
            if (drawn(next)) {
                row.nextDst = inImage + PixelIndex(next - firstRow, 0, columns);
                row.nextSrc = outImage + PixelIndex(next - firstRow, 0, columns);
                break;
            }
        frame.drawRow(f, row, inImage + at, outImage + at);
    }
}

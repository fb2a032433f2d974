#include "iris_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "iris_pixel_rows.h"
#include "iris_span_copy.h"
#include "prefetch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

// Whole lines of 16 words, the destination's starting a line, and the words
// read, ANDed: SSE2 vectors, or words where the build has none.
class LineCopy {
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

Pixel32 DrawIrisSpansIntoSse2(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage,
                              Pixel32* dst, std::int32_t firstRow, std::int32_t rowCount, RowStore store) {
    return DrawSpansWith<LineCopy>(frame, inImage, outImage, dst, firstRow, rowCount, store);
}

DrawIrisSpansFn DrawIrisSpansIntoAvx512IfRuns() {
#if defined(IRIS_SPANS_AVX512)
    return Avx512BwFormIfRuns(DrawIrisSpansIntoAvx512);
#else
    return nullptr;
#endif
}

Pixel32 DrawIrisSpansInto(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage, Pixel32* dst,
                          std::int32_t firstRow, std::int32_t rowCount, RowStore store) {
    // A 512-bit load is a whole line only where the inputs lie in their lines
    // as the output does; one across two lines costs more than it saves.
    const auto lineOffset = [dst](const Pixel32* p) {
        return (reinterpret_cast<std::uintptr_t>(p) ^ reinterpret_cast<std::uintptr_t>(dst)) % 64;
    };
    const DrawIrisSpansFn wide = DrawIrisSpansIntoAvx512IfRuns();
    const bool linesMeet = lineOffset(inImage) == 0 && lineOffset(outImage) == 0;
    const DrawIrisSpansFn draw = wide != nullptr && linesMeet ? wide : DrawIrisSpansIntoSse2;
    return draw(frame, inImage, outImage, dst, firstRow, rowCount, store);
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

#include "iris_render.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "iris_pixel_rows.h"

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

// One field on the span path: each row's run inside the ellipse, copied whole.
void DrawFieldSpans(const IrisFieldGeometry& g, int parity, Pixel32* inImage, const Pixel32* outImage,
                    std::int32_t rows, std::int32_t columns, bool streaming) {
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

    const std::int64_t lastColumn = static_cast<std::int64_t>(columns) - 1;
    for (std::int64_t y = rowMin; y <= rowMax; y += 2) {
        const double dy = static_cast<double>(g.centerRow - y);
        const double radicand = g.outerSq - dy * dy * g.scaleSq;
        // A row that the ellipse does not reach (the row truncated up to 0
        // above it, or one lost to rounding at its tip) draws nothing.
        if (radicand < 0.0) continue;
        const std::int64_t halfWidth = TruncToInt32(std::sqrt(radicand));
        std::int64_t x0 = g.centerCol - halfWidth;
        std::int64_t x1 = g.centerCol + halfWidth;
        if (x0 <= 0) x0 = 0;
        if (x1 >= lastColumn) x1 = lastColumn;
        const std::int64_t count = x1 - x0 + 1;
        if (count > 0)
            CopyRun(inImage + PixelIndex(y, x0, columns), outImage + PixelIndex(y, x0, columns),
                    static_cast<std::size_t>(count), streaming);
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
        DrawFieldSpans(even, 0, inImage, outImage, rows, columns, streaming);
        DrawFieldSpans(odd, 1, inImage, outImage, rows, columns, streaming);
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

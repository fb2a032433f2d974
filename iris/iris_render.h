#pragma once
// Draws one frame of the iris over the In image: inside each field's ellipse
// the Out image, in its soft edge a blend, outside it the In image as it was.

#include <cstdint>
#include <vector>

#include "cpu_features.h"
#include "iris_geometry.h"
#include "iris_pixel_rows.h"
#include "pixel.h"
#include "row_loop.h"
#include "row_store.h"

// Even rows use evenParams, odd rows oddParams. Pixels outside a field's
// bounding box, and rows of the other parity, are never touched by that field.
//
// With no soft edge and no angle in either field the span path copies each
// row's run inside the ellipse whole, without callbacks. Otherwise the pixel
// path tests every pixel of each bounding box, the even field first; before
// each row it reports progress and asks whether to stop, and a stop leaves that
// row and every later one untouched. Either callback may be empty.
//
// Returns 1 when the frame is finished (also when there is nothing to draw),
// 0 when the host asked to stop.
std::int32_t RenderIris(const IrisParams& evenParams, const IrisParams& oddParams, Pixel32* inImage,
                        const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                        const RowCallbacks& callbacks);

// True when RenderIris takes the span path for these parameters and this size.
bool IrisUsesSpanPath(const IrisFieldGeometry& even, const IrisFieldGeometry& odd, const IrisParams& evenParams,
                      const IrisParams& oddParams);

// The columns of one row that the span path copies: count from column first;
// count 0 for none.
struct IrisRowRun {
    std::int32_t first = 0, count = 0;
};

// A frame as the span path sees it: both fields' geometry, and on the span
// path each row's run, worked out once for any number of bands of its rows.
struct IrisSpanFrame {
    IrisFieldGeometry even, odd;
    std::int32_t rows = 0, columns = 0;
    bool draws = false;  // false: RenderIris has nothing to draw
    // The runs of the rows from runsFrom on, those either field's ellipse
    // spans; the rows outside them have none.
    std::vector<IrisRowRun> rowRuns;
    std::int64_t runsFrom = 0;
};

// Fills frame; true when RenderIris draws these parameters at this size on the
// span path, or draws nothing; false when it takes the pixel path.
bool IrisSpanFrameOf(const IrisParams& evenParams, const IrisParams& oddParams, std::int32_t rows,
                     std::int32_t columns, IrisSpanFrame& frame);

// The rows from firstRow to firstRow + rowCount - 1 of what the span path makes
// of the frame, written into dst: each row's run from outImage, every other
// word from inImage. The three point at row firstRow; dst may be inImage, whose
// words outside the runs then stay as they are, unread. Rows go in memory
// order, each with its own field's geometry, whole cache lines of dst stored
// as `store` says (the caller fences streaming stores). Returns every word
// read, ANDed.
Pixel32 DrawIrisSpansInto(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage, Pixel32* dst,
                          std::int32_t firstRow, std::int32_t rowCount, RowStore store);

// DrawIrisSpansInto's forms, the same words: whole cache lines copied in SSE2
// vectors (words where the build has none), the form the Windows plug-ins
// take; and in 512-bit vectors, null where the build lacks it or the
// processor does not run it. DrawIrisSpansInto takes the second where it runs
// and both inputs start at the output's word of a cache line.
using DrawIrisSpansFn = Pixel32 (*)(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage,
                                    Pixel32* dst, std::int32_t firstRow, std::int32_t rowCount, RowStore store);
Pixel32 DrawIrisSpansIntoSse2(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage,
                              Pixel32* dst, std::int32_t firstRow, std::int32_t rowCount, RowStore store);
DrawIrisSpansFn DrawIrisSpansIntoAvx512IfRuns();

// RenderIris with the pixel path's rows drawn at the given level (the
// reference where it does not run here); the span path is the same for all.
// RenderIris takes the fastest level.
std::int32_t RenderIrisWith(SimdLevel level, const IrisParams& evenParams, const IrisParams& oddParams,
                            Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                            const RowCallbacks& callbacks);

// A frame as the pixel path sees it: each field's terms and its columns'
// shares of the squared distance, worked out once for any number of bands of
// its rows.
struct IrisPixelFrame {
    IrisPixelField fields[2];            // even, odd; colTerms are set as a band draws
    std::vector<double> columnTerms[2];  // IrisColumnTerms of each field
    std::int64_t rowMin[2] = {0, 0}, rowMax[2] = {-1, -1};  // each of its field's parity
    std::int32_t columns = 0;
    IrisPixelRowFn drawRow = nullptr;
};

// The pixel path's frame of a frame's geometry (IrisSpanFrameOf gives it),
// its rows drawn at the given level; one that draws nothing has no rows.
void IrisPixelFrameOf(SimdLevel level, const IrisSpanFrame& geometry, IrisPixelFrame& frame);

// The rows from firstRow to firstRow + rowCount - 1 of what the pixel path
// makes of the frame, drawn over inImage from outImage, which point at row
// firstRow: the same words as RenderIris, without callbacks. Rows go in memory
// order, each with its own field's terms.
void DrawIrisPixelRows(const IrisPixelFrame& frame, Pixel32* inImage, const Pixel32* outImage, std::int32_t firstRow,
                       std::int32_t rowCount);

#pragma once
// Draws one frame of the iris over the In image: inside each field's ellipse
// the Out image, in its soft edge a blend, outside it the In image as it was.

#include <cstdint>

#include "cpu_features.h"
#include "iris_geometry.h"
#include "pixel.h"
#include "row_loop.h"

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

// RenderIris with the pixel path's rows drawn at the given level (the
// reference where it does not run here); the span path is the same for all.
// RenderIris takes the fastest level.
std::int32_t RenderIrisWith(SimdLevel level, const IrisParams& evenParams, const IrisParams& oddParams,
                            Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                            const RowCallbacks& callbacks);

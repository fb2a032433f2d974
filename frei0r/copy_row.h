#pragma once
// A row of the first input copied into the output while every word of both
// inputs is ANDed: a transition that draws over a copy of its first input
// learns in the same pass whether both inputs were opaque.

#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"
#include "row_store.h"

// dst[x] = first[x] for width words; returns every word of first and second
// ANDed. dst may be first or second (every word is read before its place is
// written); streaming stores are left unfenced.
using CopyRowTellingOpacityFn = Pixel32 (*)(Pixel32* dst, const Pixel32* first, const Pixel32* second,
                                            std::int32_t width, RowStore store);

// The reference, one word at a time.
Pixel32 CopyRowTellingOpacityScalar(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                                    RowStore store);

// A level's row: the scalar one for Scalar and where the level does not run here.
CopyRowTellingOpacityFn CopyRowTellingOpacityAt(SimdLevel level);

#pragma once
// The dissolve's row of RGBA words written into a row of its own: for frames
// whose result goes to a third buffer, so that In and Out are read and the
// result written once each, with no copy of In first.

#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"
#include "row_store.h"

// dst gets the words DissolveRowRgba32 would leave over in; in and out stay as
// they are, and dst may be either of them. Returns true when every alpha byte
// of in and out is 255. DissolveRowRgba32IntoScalar is the reference, and
// every level writes its words; DissolveRowRgba32IntoAt gives a level's row
// (the reference for Scalar and where the level does not run here).
using DissolveRowIntoFn = bool (*)(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                                   std::int32_t words, std::int32_t threshold, RowStore store);
bool DissolveRowRgba32IntoScalar(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t words,
                                 std::int32_t threshold, RowStore store);
DissolveRowIntoFn DissolveRowRgba32IntoAt(SimdLevel level);

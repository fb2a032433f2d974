#pragma once
// The cross fade's row written into a row of its own: for frames whose result
// goes to a third buffer, so that In and Out are read and the result written
// once each, with no copy of In first.

#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"
#include "row_store.h"

// dst gets the words CrossFadeRow would leave over in; in and out stay as they
// are, and dst may be either of them. Returns true when every alpha byte of in
// and out is 255. CrossFadeRowIntoScalar is the reference, and every level
// writes its words; CrossFadeRowIntoAt gives a level's row (the reference for
// Scalar and where the level does not run here).
using CrossFadeRowIntoFn = bool (*)(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                                    std::int32_t weight, RowStore store);
bool CrossFadeRowIntoScalar(Pixel32* dst, const Pixel32* in, const Pixel32* out, std::int32_t columns,
                            std::int32_t weight, RowStore store);
CrossFadeRowIntoFn CrossFadeRowIntoAt(SimdLevel level);
// The row in 512-bit vectors where this build has it (the native one) and the
// processor and the operating system run AVX-512BW; nullptr elsewhere. It
// writes the reference's words too, but stands outside the levels.
CrossFadeRowIntoFn CrossFadeRowIntoAvx512BwIfRuns();
// The fastest row here: the 512-bit one where it runs, else the fastest level's.
CrossFadeRowIntoFn CrossFadeRowIntoFastest();

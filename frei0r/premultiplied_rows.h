#pragma once
// Straight RGBA words and their premultiplied form, one at a time and a row
// at a time. frei0r hosts hand straight words; a transition that mixes
// pixels mixes them premultiplied, and its result is made straight again.
// The word functions are the reference: every level's row gives their words.

#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"
#include "row_store.h"

// A straight pixel premultiplied by its alpha, each colour rounded to nearest,
// and back: colours divided by alpha, rounded and held to 255; alpha 0 gives 0.
// Opaque pixels are the same in both forms.
Pixel32 Premultiplied(Pixel32 straight);
Pixel32 Straightened(Pixel32 premultiplied);

// Both inputs' rows premultiplied in one pass: toFirst[x] =
// Premultiplied(first[x]) and toSecond[x] = Premultiplied(second[x]) for
// count words; each output may be its input. Returns every word of both
// inputs ANDed, so that the caller learns whether all were opaque.
using PremultiplyRowsFn = std::uint32_t (*)(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first,
                                            const Pixel32* second, std::int32_t count);

// A mix of the premultiplied rows premultipliedFirst and premultipliedSecond,
// made straight into dst: a pixel the mix left or took whole given back
// exactly, the others straightened. dst[x] is first[x] where mixed[x] equals
// premultipliedFirst[x], else second[x] where it equals premultipliedSecond[x],
// else Straightened(mixed[x]). dst may be mixed, first or second; streaming
// stores are left unfenced.
using StraightenMixRowFn = void (*)(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                                    const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond,
                                    std::int32_t count, RowStore store);

std::uint32_t PremultiplyRowsScalar(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first, const Pixel32* second,
                                    std::int32_t count);
void StraightenMixRowScalar(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                            const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond, std::int32_t count,
                            RowStore store);

// A level's rows: the scalar ones for Scalar and where the level does not run here.
PremultiplyRowsFn PremultiplyRowsAt(SimdLevel level);
StraightenMixRowFn StraightenMixRowAt(SimdLevel level);

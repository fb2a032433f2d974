#pragma once
// The threshold dissolve: every pixel of the result is either its In or its Out
// pixel, whole, chosen by weighing the two against a threshold from 0 to 255.

#include <cstddef>
#include <cstdint>

#include "cpu_features.h"
#include "pixel.h"
#include "row_loop.h"

// The compression code of a "YU10" frame format: two pixels in every 32-bit word.
constexpr std::uint32_t kYU10Compression = 0x30315559;

// True when the frame's format header (a BITMAPINFOHEADER) names "YU10" in its
// compression word at byte 16; a NULL header is an ordinary 32-bit frame.
bool IsYU10Format(const void* frameFormat);

// The threshold of one field: parameter 1 of the key-frame block at the field's
// time, plus 0.5 and truncated toward zero (127.5 gives 128). A block that has
// no parameter 1, or cannot be read, gives 0. Values beyond the int32 range
// saturate, NaN gives 0.
std::int32_t FieldThreshold(const void* block, std::size_t blockBytes, float time);

// Words in one row: columns for 32-bit frames, columns / 2 (integer division)
// for "YU10" frames; 0 for columns of 0 or less.
std::int32_t DissolveWordsPerRow(std::int32_t columns, bool yu10);

// 32-bit frames: where w x A of the In pixel times T is less than w x A of the
// Out pixel times (255 - T), with w = 3 x red + 6 x green + blue and A the
// alpha byte, the Out pixel replaces the In pixel. Equal products keep In.
//
// "YU10" frames: the same test on each word of columns / 2 per row, with the
// weight the sum of the word's bytes in bits 0-7 and bits 24-31 and no alpha;
// a word is taken or left whole.
//
// Both work over inImage in place, even rows with evenRowThreshold and odd rows
// with oddRowThreshold; thresholds outside 0..255 are held to the nearer end.
// Before each row they report (row number from 1, rows) and ask whether to
// stop; the row during which a stop was asked is still finished. Either
// callback may be empty. Both return 1.
std::int32_t DissolveRows32(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                            std::int32_t evenRowThreshold, std::int32_t oddRowThreshold, const RowCallbacks& callbacks);
std::int32_t DissolveRowsYU10(std::uint32_t* inImage, const std::uint32_t* outImage, std::int32_t rows,
                              std::int32_t columns, std::int32_t evenRowThreshold, std::int32_t oddRowThreshold,
                              const RowCallbacks& callbacks);

// One row of words against one threshold (held to 0..255), the step of the
// renderers above. The Scalar forms are the plain reference, and every level
// agrees with them on every bit; the ...At functions give a level's row (the
// reference for Scalar and where the level does not run here), DissolveRow32
// and DissolveRowYU10 are the fastest level's.
using DissolveRowFn = void (*)(std::uint32_t* in, const std::uint32_t* out, std::int32_t words,
                               std::int32_t threshold);
void DissolveRow32Scalar(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold);
void DissolveRowYU10Scalar(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);
DissolveRowFn DissolveRow32At(SimdLevel level);
DissolveRowFn DissolveRowYU10At(SimdLevel level);
void DissolveRow32(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold);
void DissolveRowYU10(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold);

// DissolveRow32 on RGBA words (red in bits 0-7, blue in bits 16-23), as
// frei0r hands them: the weight reads red and blue where they sit, so that
// DissolveRowRgba32(in, out) is DissolveRow32 between the words with red and
// blue exchanged, exchanged back.
void DissolveRowRgba32Scalar(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold);
DissolveRowFn DissolveRowRgba32At(SimdLevel level);
void DissolveRowRgba32(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold);

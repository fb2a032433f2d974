/*
 * Picks In or Out whole for each word by comparing their scaled weights, and supplies what a
 * renderer needs around that test: format detection, a threshold from key frames and the words in
 * a row. A threshold becomes a pair of scales in ScalesFor, which the scalar and vector rows
 * share. Both image renderers choose a row function for the processor and pass it to one common
 * loop.
 */
#include "dissolve.h"

#include <cstring>

#include "dissolve_rows.h"
#include "keyframe.h"

namespace {

// The row step both renderers share, each row against its field's threshold;
// the row in hand is finished even when a stop was asked.
std::int32_t DissolveRows(DissolveRowFn row, std::uint32_t* inImage, const std::uint32_t* outImage, std::int32_t rows,
                          std::int32_t words, std::int32_t evenRowThreshold, std::int32_t oddRowThreshold,
                          const RowCallbacks& callbacks) {
    ForEachRow(rows, RowNumbering::FromOne, StopLeaves::LaterRows, callbacks, [&](std::int32_t r) {
        // A negative width counts as 0 here, so the pointers stay at the image start and the row
        // function, given the negative count, does no work.
        const std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(words > 0 ? words : 0);
        row(inImage + offset, outImage + offset, words, (r & 1) ? oddRowThreshold : evenRowThreshold);
    });
    return 1;
}

}  // namespace

bool IsYU10Format(const void* frameFormat) {
    if (frameFormat == nullptr) return false;
    std::uint32_t compression;
    // Copied bytewise because the header pointer carries no alignment promise; at least 20 bytes
    // must be readable.
    std::memcpy(&compression, static_cast<const unsigned char*>(frameFormat) + 16, sizeof compression);
    return compression == kYU10Compression;
}

std::int32_t FieldThreshold(const void* block, std::size_t blockBytes, float time) {
    float value = 0.0f;
    if (EvaluateKeyframe(KeyValueForm::Integer, 1, time, block, blockBytes, &value) == 0) return 0;
    // Added in double, where a large float keeps its half. Truncation then rounds negatives
    // upward: -2.0 becomes -1.5 and gives -1.
    const double rounded = static_cast<double>(value) + 0.5;
    if (!(rounded == rounded)) return 0;  // NaN
    // The cast is undefined outside the int32 range, so both ends are settled before it.
    if (rounded >= 2147483647.0) return 2147483647;
    if (rounded <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(rounded);
}

std::int32_t DissolveWordsPerRow(std::int32_t columns, bool yu10) {
    if (columns <= 0) return 0;
    // An odd width drops its last pixel: 7 columns give 3 words, and the seventh pixel is not part
    // of the row.
    return yu10 ? columns / 2 : columns;
}

void DissolveRow32Scalar(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    // Threshold 128 scales In by 128 and Out by 127. At 0 the In side weighs nothing, so Out wins
    // wherever its own weight is above 0; at 255 the Out side weighs nothing and every In pixel
    // stays, because the test is a strict less-than.
    DissolveRowScalar<ScaledKeyedWeight<>>(in, out, words, ScalesFor(threshold));
}

void DissolveRowRgba32Scalar(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    DissolveRowScalar<ScaledKeyedWeight<RedAt::Bit0>>(in, out, words, ScalesFor(threshold));
}

void DissolveRowYU10Scalar(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold) {
    // Without alpha the largest product is 510 x 255 = 130,050. A word holds two pixels, so both
    // change together.
    DissolveRowScalar<ScaledWordWeight>(in, out, words, ScalesFor(threshold));
}

#if defined(__SSE2__)
void DissolveRow32Sse2(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    DissolveRow32Vector<Sse2Ops>(in, out, words, ScalesFor(threshold));
}

void DissolveRowYU10Sse2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold) {
    DissolveRowYU10Vector<Sse2Ops>(in, out, words, ScalesFor(threshold));
}

void DissolveRowRgba32Sse2(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    DissolveRowRgba32Vector<Sse2Ops>(in, out, words, ScalesFor(threshold));
}
#endif

DissolveRowFn DissolveRow32At(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(DissolveRow32Scalar, DissolveRow32Sse2, DissolveRow32Avx2));
}

DissolveRowFn DissolveRowRgba32At(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(DissolveRowRgba32Scalar, DissolveRowRgba32Sse2, DissolveRowRgba32Avx2));
}

DissolveRowFn DissolveRowYU10At(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(DissolveRowYU10Scalar, DissolveRowYU10Sse2, DissolveRowYU10Avx2));
}

void DissolveRow32(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    // Looks up the level on each call; the image renderers below do it once for all rows.
    DissolveRow32At(FastestSimdLevel())(in, out, words, threshold);
}

void DissolveRowYU10(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold) {
    DissolveRowYU10At(FastestSimdLevel())(in, out, words, threshold);
}

void DissolveRowRgba32(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    DissolveRowRgba32At(FastestSimdLevel())(in, out, words, threshold);
}

std::int32_t DissolveRows32(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                            std::int32_t evenRowThreshold, std::int32_t oddRowThreshold,
                            const RowCallbacks& callbacks) {
    // The threshold is clamped inside the row function, so raw field thresholds may be passed on.
    return DissolveRows(DissolveRow32At(FastestSimdLevel()), inImage, outImage, rows, DissolveWordsPerRow(columns, false),
                        evenRowThreshold, oddRowThreshold, callbacks);
}

std::int32_t DissolveRowsYU10(std::uint32_t* inImage, const std::uint32_t* outImage, std::int32_t rows,
                              std::int32_t columns, std::int32_t evenRowThreshold, std::int32_t oddRowThreshold,
                              const RowCallbacks& callbacks) {
    // Columns are still counted in pixels here and halved to words, which also sets the distance
    // between rows.
    return DissolveRows(DissolveRowYU10At(FastestSimdLevel()), inImage, outImage, rows, DissolveWordsPerRow(columns, true),
                        evenRowThreshold, oddRowThreshold, callbacks);
}

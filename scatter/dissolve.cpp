#include "dissolve.h"

#include <cstring>

#include "keyframe.h"

namespace {

// Weights of one row's threshold: the In side is scaled by T, the Out side by 255 - T.
struct Scales {
    std::uint32_t in;
    std::uint32_t out;
};

Scales ScalesFor(std::int32_t threshold) {
    const std::int32_t t = threshold < 0 ? 0 : threshold > 255 ? 255 : threshold;
    return {static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(255 - t)};
}

// (3 x red + 6 x green + blue) x alpha: at most 650,250, and at most
// 165,813,750 once scaled, so 32-bit arithmetic is exact.
inline std::uint32_t KeyedWeight(std::uint32_t p) {
    const std::uint32_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF, alpha = p >> 24;
    return (3 * red + 6 * green + blue) * alpha;
}

// The bytes in bits 0-7 and bits 24-31 of a "YU10" word: 0 to 510.
inline std::uint32_t WordWeight(std::uint32_t p) { return (p & 0xFF) + (p >> 24); }

// The winner is stored whichever side it is: writing an unchanged In word back
// costs nothing against the branch a random mix of winners would mispredict.
template <std::uint32_t (*Weight)(std::uint32_t)>
void DissolveRow(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, Scales scales) {
    for (std::int32_t x = 0; x < words; ++x) {
        const std::uint32_t p = in[x];
        const std::uint32_t q = out[x];
        in[x] = Weight(p) * scales.in < Weight(q) * scales.out ? q : p;
    }
}

// The row loop both renderers share: progress and the abort test before each
// row, the row in hand finished even when a stop was asked.
template <std::uint32_t (*Weight)(std::uint32_t)>
std::int32_t DissolveRows(std::uint32_t* inImage, const std::uint32_t* outImage, std::int32_t rows,
                          std::int32_t words, std::int32_t evenRowThreshold, std::int32_t oddRowThreshold,
                          TestAbortFn testAbort, ProgressIndicateFn progress) {
    const Scales even = ScalesFor(evenRowThreshold);
    const Scales odd = ScalesFor(oddRowThreshold);
    std::int32_t abortResult = 0;
    for (std::int32_t rowNumber = 0; rowNumber < rows && abortResult == 0;) {
        ++rowNumber;
        if (progress) progress(rowNumber, rows);
        if (testAbort) abortResult = testAbort();
        const std::int32_t r = rowNumber - 1;
        const std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(words > 0 ? words : 0);
        DissolveRow<Weight>(inImage + offset, outImage + offset, words, (r & 1) ? odd : even);
    }
    return 1;
}

}  // namespace

bool IsYU10Format(const void* frameFormat) {
    if (frameFormat == nullptr) return false;
    std::uint32_t compression;
    std::memcpy(&compression, static_cast<const unsigned char*>(frameFormat) + 16, sizeof compression);
    return compression == kYU10Compression;
}

std::int32_t FieldThreshold(const void* block, std::size_t blockBytes, float time) {
    float value = 0.0f;
    if (EvaluateKeyframe(KeyValueForm::Integer, 1, time, block, blockBytes, &value) == 0) return 0;
    const double rounded = static_cast<double>(value) + 0.5;
    if (!(rounded == rounded)) return 0;  // NaN
    if (rounded >= 2147483647.0) return 2147483647;
    if (rounded <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(rounded);
}

std::int32_t DissolveWordsPerRow(std::int32_t columns, bool yu10) {
    if (columns <= 0) return 0;
    return yu10 ? columns / 2 : columns;
}

std::int32_t DissolveRows32(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                            std::int32_t evenRowThreshold, std::int32_t oddRowThreshold, TestAbortFn testAbort,
                            ProgressIndicateFn progress) {
    return DissolveRows<KeyedWeight>(inImage, outImage, rows, DissolveWordsPerRow(columns, false),
                                     evenRowThreshold, oddRowThreshold, testAbort, progress);
}

std::int32_t DissolveRowsYU10(std::uint32_t* inImage, const std::uint32_t* outImage, std::int32_t rows,
                              std::int32_t columns, std::int32_t evenRowThreshold, std::int32_t oddRowThreshold,
                              TestAbortFn testAbort, ProgressIndicateFn progress) {
    return DissolveRows<WordWeight>(inImage, outImage, rows, DissolveWordsPerRow(columns, true),
                                    evenRowThreshold, oddRowThreshold, testAbort, progress);
}

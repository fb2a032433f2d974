#include "dissolve.h"

#include <cstring>

#include "keyframe.h"

namespace {

// One row's threshold as the two scales of the test: the In side is scaled by
// T, the Out side by 255 - T.
struct Scales {
    std::uint16_t in;
    std::uint16_t out;
};

Scales ScalesFor(std::int32_t threshold) {
    const std::int32_t t = threshold < 0 ? 0 : threshold > 255 ? 255 : threshold;
    return {static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(255 - t)};
}

// (3 x red + 6 x green + blue) x alpha x scale, taken as w x (alpha x scale):
// both factors fit 16 bits (2550 and 65,025) and the product, at most
// 165,813,750, fits 32, so the arithmetic is exact. Two 16-bit factors also
// let the compiler use the cheap widening multiplies of the vector unit.
inline std::uint32_t ScaledKeyedWeight(std::uint32_t p, std::uint16_t scale) {
    const std::uint16_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF, alpha = p >> 24;
    const std::uint16_t weight = static_cast<std::uint16_t>(3 * red + 6 * green + blue);
    const std::uint16_t scaledAlpha = static_cast<std::uint16_t>(alpha * scale);
    return static_cast<std::uint32_t>(weight) * scaledAlpha;
}

// The bytes in bits 0-7 and bits 24-31 of a "YU10" word (0 to 510) x scale.
inline std::uint32_t ScaledWordWeight(std::uint32_t p, std::uint16_t scale) {
    const std::uint16_t weight = static_cast<std::uint16_t>((p & 0xFF) + (p >> 24));
    return static_cast<std::uint32_t>(weight) * scale;
}

// The winner is stored whichever side it is: writing an unchanged In word back
// costs nothing against the branch a random mix of winners would mispredict.
template <std::uint32_t (*ScaledWeight)(std::uint32_t, std::uint16_t)>
void DissolveRow(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, Scales scales) {
    for (std::int32_t x = 0; x < words; ++x) {
        const std::uint32_t p = in[x];
        const std::uint32_t q = out[x];
        in[x] = ScaledWeight(p, scales.in) < ScaledWeight(q, scales.out) ? q : p;
    }
}

// The row loop both renderers share: progress and the abort test before each
// row, the row in hand finished even when a stop was asked.
template <std::uint32_t (*ScaledWeight)(std::uint32_t, std::uint16_t)>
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
        DissolveRow<ScaledWeight>(inImage + offset, outImage + offset, words, (r & 1) ? odd : even);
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
    return DissolveRows<ScaledKeyedWeight>(inImage, outImage, rows, DissolveWordsPerRow(columns, false),
                                     evenRowThreshold, oddRowThreshold, testAbort, progress);
}

std::int32_t DissolveRowsYU10(std::uint32_t* inImage, const std::uint32_t* outImage, std::int32_t rows,
                              std::int32_t columns, std::int32_t evenRowThreshold, std::int32_t oddRowThreshold,
                              TestAbortFn testAbort, ProgressIndicateFn progress) {
    return DissolveRows<ScaledWordWeight>(inImage, outImage, rows, DissolveWordsPerRow(columns, true),
                                    evenRowThreshold, oddRowThreshold, testAbort, progress);
}

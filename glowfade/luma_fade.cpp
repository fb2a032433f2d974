#include "luma_fade.h"

#include "cpu_features.h"
#include "prefetch.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

std::uint32_t Brightness(Pixel32 p) {
    const std::uint32_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
    return std::max(red, std::max(green, blue));
}

// 255 - L for a byte L is L with every bit turned over: the dark-first order.
std::uint32_t TurnOver(std::int32_t fadeDirection) { return fadeDirection != 0 ? 0u : 0xFFu; }

std::int32_t Weight(Pixel32 source, std::uint32_t turnOver, std::int32_t fadeOffset) {
    const std::int32_t weight = static_cast<std::int32_t>(Brightness(source) ^ turnOver) + fadeOffset;
    return weight < 0 ? 0 : weight > 255 ? 255 : weight;
}

// The choice of source is made once per row, not per pixel: it keeps the
// pixel loop free of that branch.
template <bool kFromIn>
void BlendRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
              std::uint32_t turnOver) {
    for (std::int32_t x = 0; x < columns; ++x) {
        const Pixel32 p = in[x], q = out[x];
        const std::int32_t weight = Weight(kFromIn ? p : q, turnOver, fadeOffset);
        in[x] = BlendPixel(p, q, static_cast<std::uint32_t>(weight));
    }
}

#if defined(__SSE2__)

// Four pixels at a time, with the reference's integers throughout:
// - the brightness is the largest byte of the source word and of the word
//   shifted down by one and by two bytes: byte 0 of their bytewise maximum;
// - clamping L + fadeOffset to 0..255 is an unsigned saturating byte add of a
//   positive shift or subtract of a negative one, the other being 0 (a shift
//   past -255 or 255 is held there: it already holds every weight at its end);
// - in each 16-bit lane, p + floor((q - p) x k / 256) is p plus the high half of
//   2(q - p) x 128k, both factors within the signed 16-bit range.
template <bool kFromIn>
void BlendRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                  std::uint32_t turnOver) {
    const std::int32_t shift = std::clamp(fadeOffset, -255, 255);
    const __m128i raise = _mm_set1_epi8(static_cast<char>(shift > 0 ? shift : 0));
    const __m128i lower = _mm_set1_epi8(static_cast<char>(shift < 0 ? -shift : 0));
    const __m128i turn = _mm_set1_epi32(static_cast<int>(turnOver));
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    std::int32_t x = 0;
    for (; x + 4 <= columns; x += 4) {
        PrefetchAheadForWrite(in + x);
        PrefetchAheadForRead(out + x);
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i source = kFromIn ? p : q;
        __m128i level = _mm_max_epu8(source, _mm_max_epu8(_mm_srli_epi32(source, 8), _mm_srli_epi32(source, 16)));
        level = _mm_subs_epu8(_mm_adds_epu8(_mm_xor_si128(level, turn), raise), lower);
        // k x 128 in both 16-bit lanes of its word.
        const __m128i k = _mm_slli_epi16(
            _mm_and_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(level, 0xA0), 0xA0), lowBytes), 7);
        const __m128i pBlueRed = _mm_and_si128(p, lowBytes), qBlueRed = _mm_and_si128(q, lowBytes);
        const __m128i pGreenAlpha = _mm_srli_epi16(p, 8), qGreenAlpha = _mm_srli_epi16(q, 8);
        const __m128i dBlueRed = _mm_sub_epi16(qBlueRed, pBlueRed);
        const __m128i dGreenAlpha = _mm_sub_epi16(qGreenAlpha, pGreenAlpha);
        const __m128i blueRed = _mm_add_epi16(pBlueRed, _mm_mulhi_epi16(_mm_add_epi16(dBlueRed, dBlueRed), k));
        const __m128i greenAlpha =
            _mm_add_epi16(pGreenAlpha, _mm_mulhi_epi16(_mm_add_epi16(dGreenAlpha, dGreenAlpha), k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x), _mm_or_si128(blueRed, _mm_slli_epi16(greenAlpha, 8)));
    }
    BlendRow<kFromIn>(in + x, out + x, columns - x, fadeOffset, turnOver);
}

#define LUMA_AVX2 __attribute__((target("avx2")))

// BlendRowSse2 eight pixels wide: every operation works within 128-bit halves.
template <bool kFromIn>
LUMA_AVX2 void BlendRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                            std::uint32_t turnOver) {
    const std::int32_t shift = std::clamp(fadeOffset, -255, 255);
    const __m256i raise = _mm256_set1_epi8(static_cast<char>(shift > 0 ? shift : 0));
    const __m256i lower = _mm256_set1_epi8(static_cast<char>(shift < 0 ? -shift : 0));
    const __m256i turn = _mm256_set1_epi32(static_cast<int>(turnOver));
    const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i spreadLevel =
        _mm256_setr_epi8(0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128, 12, -128, 0, -128, 0, -128, 4,
                         -128, 4, -128, 8, -128, 8, -128, 12, -128, 12, -128);
    std::int32_t x = 0;
    for (; x + 8 <= columns; x += 8) {
        PrefetchAheadForWrite(in + x);
        PrefetchAheadForRead(out + x);
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        const __m256i source = kFromIn ? p : q;
        __m256i level =
            _mm256_max_epu8(source, _mm256_max_epu8(_mm256_srli_epi32(source, 8), _mm256_srli_epi32(source, 16)));
        level = _mm256_subs_epu8(_mm256_adds_epu8(_mm256_xor_si256(level, turn), raise), lower);
        // Byte 0 of each word into both of its 16-bit lanes (index -128 writes a zero byte).
        const __m256i k = _mm256_slli_epi16(_mm256_shuffle_epi8(level, spreadLevel), 7);
        const __m256i pBlueRed = _mm256_and_si256(p, lowBytes), qBlueRed = _mm256_and_si256(q, lowBytes);
        const __m256i pGreenAlpha = _mm256_srli_epi16(p, 8), qGreenAlpha = _mm256_srli_epi16(q, 8);
        const __m256i dBlueRed = _mm256_sub_epi16(qBlueRed, pBlueRed);
        const __m256i dGreenAlpha = _mm256_sub_epi16(qGreenAlpha, pGreenAlpha);
        const __m256i blueRed =
            _mm256_add_epi16(pBlueRed, _mm256_mulhi_epi16(_mm256_add_epi16(dBlueRed, dBlueRed), k));
        const __m256i greenAlpha =
            _mm256_add_epi16(pGreenAlpha, _mm256_mulhi_epi16(_mm256_add_epi16(dGreenAlpha, dGreenAlpha), k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(in + x),
                            _mm256_or_si256(blueRed, _mm256_slli_epi16(greenAlpha, 8)));
    }
    BlendRowSse2<kFromIn>(in + x, out + x, columns - x, fadeOffset, turnOver);
}

#endif

}  // namespace

std::int32_t LumaFadeOffset(float t) {
    const double offset = static_cast<double>(t) * 510.0 - 255.0;
    // Clamping first keeps the conversion defined; past either end every
    // weight is already clamped, so the frame does not change.
    if (!(offset > -255.0)) return -255;
    if (offset >= 255.0) return 255;
    return static_cast<std::int32_t>(offset);
}

std::int32_t LumaFadeWeight(Pixel32 in, Pixel32 out, std::int32_t fadeOffset, std::int32_t fadeDirection,
                            std::int32_t lumaSource) {
    return Weight(lumaSource != 0 ? in : out, TurnOver(fadeDirection), fadeOffset);
}

void LumaFadeRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                          std::int32_t fadeDirection, std::int32_t lumaSource) {
    if (lumaSource != 0)
        BlendRow<true>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
    else
        BlendRow<false>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
}

#if defined(__SSE2__)
void LumaFadeRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                     std::int32_t fadeDirection, std::int32_t lumaSource) {
    if (lumaSource != 0)
        BlendRowSse2<true>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
    else
        BlendRowSse2<false>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
}

bool LumaFadeRowAvx2Runs() { return CpuHasAvx2(); }

LUMA_AVX2 void LumaFadeRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                               std::int32_t fadeDirection, std::int32_t lumaSource) {
    if (lumaSource != 0)
        BlendRowAvx2<true>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
    else
        BlendRowAvx2<false>(in, out, columns, fadeOffset, TurnOver(fadeDirection));
}
#endif

bool LumaFadeKernelRuns(LumaFadeKernel kernel) {
    switch (kernel) {
        case LumaFadeKernel::Reference:
            return true;
#if defined(__SSE2__)
        case LumaFadeKernel::Sse2:
            return true;
        case LumaFadeKernel::Avx2:
            return LumaFadeRowAvx2Runs();
#endif
        default:
            return false;
    }
}

LumaFadeKernel FastestLumaFadeKernel() {
    for (const LumaFadeKernel kernel : {LumaFadeKernel::Avx2, LumaFadeKernel::Sse2})
        if (LumaFadeKernelRuns(kernel)) return kernel;
    return LumaFadeKernel::Reference;
}

LumaFadeRowFn LumaFadeRowOf(LumaFadeKernel kernel) {
    if (!LumaFadeKernelRuns(kernel)) return LumaFadeRowReference;
    switch (kernel) {
#if defined(__SSE2__)
        case LumaFadeKernel::Sse2:
            return LumaFadeRowSse2;
        case LumaFadeKernel::Avx2:
            return LumaFadeRowAvx2;
#endif
        default:
            return LumaFadeRowReference;
    }
}

void LumaFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t fadeOffset,
                 std::int32_t fadeDirection, std::int32_t lumaSource) {
    LumaFadeRowOf(FastestLumaFadeKernel())(in, out, columns, fadeOffset, fadeDirection, lumaSource);
}

std::int32_t LumaFadeRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                          float t, std::int32_t fadeDirection, std::int32_t lumaSource, TestAbortFn testAbort,
                          ProgressIndicateFn progress) {
    return LumaFadeRowsWith(FastestLumaFadeKernel(), inImage, outImage, rows, columns, t, fadeDirection, lumaSource,
                            testAbort, progress);
}

std::int32_t LumaFadeRowsWith(LumaFadeKernel kernel, Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                              std::int32_t columns, float t, std::int32_t fadeDirection, std::int32_t lumaSource,
                              TestAbortFn testAbort, ProgressIndicateFn progress) {
    const LumaFadeRowFn blendRow = LumaFadeRowOf(kernel);
    const std::int32_t fadeOffset = LumaFadeOffset(t);
    for (std::int32_t row = 0; row < rows; ++row) {
        if (progress) progress(row, rows);
        // A stop leaves this row and all later rows with their In values.
        if (testAbort && testAbort() != 0) return 0;
        if (columns <= 0) continue;
        const std::size_t offset = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
        blendRow(inImage + offset, outImage + offset, columns, fadeOffset, fadeDirection, lumaSource);
    }
    return rows;
}

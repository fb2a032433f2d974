/*
 * Turns a transition time into a weight in 256ths and blends Out over In, row by row and in place.
 * The renderer fixes both field weights and the row function once, then lets the row loop drive
 * the callbacks and hand each row to that function.
 */
#include "cross_fade.h"

#include <cstddef>

#include "cross_fade_row.h"

std::int32_t CrossFadeWeight(float time) {
    // Written as a negated test so that NaN, which fails every comparison, returns here and never
    // reaches the integer cast.
    if (!(time > 0.0f)) return 0;
    if (time >= 1.0f) return 256;
    // 0.5 gives 128; a time just under 1 gives 255, so 256 comes only from the test above.
    return static_cast<std::int32_t>(time * 256.0f);
}

void CrossFadeRowScalar(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight) {
    const std::uint32_t take = static_cast<std::uint32_t>(weight);
    for (std::int32_t x = 0; x < columns; ++x) in[x] = BlendPixel(in[x], out[x], take);
}

#if defined(__SSE2__)
void CrossFadeRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight) {
    CrossFadeRowVector<Sse2Ops>(in, out, columns, weight);
}
#endif

CrossFadeRowFn CrossFadeRowAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(CrossFadeRowScalar, CrossFadeRowSse2, CrossFadeRowAvx2));
}

void CrossFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight) {
    CrossFadeRowAt(FastestSimdLevel())(in, out, columns, weight);
}

std::int32_t CrossFadeRender(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                             std::int32_t columns, float evenRowTime, float oddRowTime,
                             const RowCallbacks& callbacks) {
    const std::int32_t oddRowWeight = CrossFadeWeight(oddRowTime);
    const std::int32_t evenRowWeight = CrossFadeWeight(evenRowTime);
    const CrossFadeRowFn blendRow = CrossFadeRowAt(FastestSimdLevel());
    // The row during which the host asked to stop is still blended.
    ForEachRow(rows, RowNumbering::FromOne, StopLeaves::LaterRows, callbacks, [&](std::int32_t r) {
        // Leaves before a negative width could become a huge unsigned offset.
        if (columns <= 0) return;
        const std::int32_t weight = (r & 1) ? oddRowWeight : evenRowWeight;
        // Multiplied as size_t, since rows times columns may exceed 32 bits.
        const std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        blendRow(inImage + offset, outImage + offset, columns, weight);
    });
    return 1;
}

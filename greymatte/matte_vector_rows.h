#pragma once
// The matte's vector rows: the blend row's driver, one template over the
// four-pixel step of each width, and what the steps share. Included by
// matte_blend_rows.cpp and by the translation unit built for AVX2; everything
// in the unnamed namespace is internal to each.

#include <cstddef>
#include <cstdint>

#include "matte_blend_rows.h"
#include "prefetch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The rows of each level; MatteBlendRowAt hands them out.
void MatteBlendRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const MatteWeightTable& table, const MatteNextRow& next);
void MatteBlendRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const MatteWeightTable& table, const MatteNextRow& next);

// The control values of a row whose frame columns fall on the control columns
// one by one, for 24-bit pixels, sixteen a step in AVX2 (of which it needs the
// byte shuffles only), never reading past the row's rowBytes. Returns how many
// values it wrote; the scalar form does the rest.
std::int32_t StraightRgbValuesAvx2(const std::uint8_t* row, std::size_t rowBytes, std::int32_t columns,
                                   std::uint8_t* values);

#if defined(__SSE2__)

// The vector forms hold each pixel's four bytes in four 16-bit lanes, p from
// In and q from Out, and beside them the pixel's spread entry: the multiplier
// M mod 2^16 in four lanes and the again mask in four. The byte is
// p + (d & again) + the signed high half of d x (M mod 2^16), d = q - p: at
// least -1, which the saturating pack writes as 0.

namespace {

// Fetches the next row's cache lines as a row goes: at each 16 pixels (a
// line of In and one of Out) a line of each of its streams, so that memory
// works on them while the row computes.
class NextRowFetch {
public:
    explicit NextRowFetch(const MatteNextRow& next)
        : in_(LineOf(next.in)), out_(LineOf(next.out)),
          control_(next.controlBytes == 0 ? in_ : LineOf(next.control)),
          controlBytes_(next.controlBytes == 0 ? 0
                                               : reinterpret_cast<std::uintptr_t>(next.control) + next.controlBytes - control_),
          any_(next.in != nullptr && next.out != nullptr) {}
    // Whether there is a next row.
    bool Any() const { return any_; }
    // Before pixels x to x + 15.
    void Lines(std::int32_t x) const {
        const std::uintptr_t at = 4 * static_cast<std::uintptr_t>(x);
        Fetch(in_ + at);
        Fetch(out_ + at);
        if (at < controlBytes_) Fetch(control_ + at);
    }

private:
    static std::uintptr_t LineOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63}; }
    static void Fetch(std::uintptr_t address) { FetchLine(reinterpret_cast<const void*>(address)); }
    std::uintptr_t in_, out_, control_;
    std::uintptr_t controlBytes_;  // from control_
    bool any_;
};

inline __m128i SpreadEntry(const MatteWeightTable& table, std::uint8_t value) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table.spread[value]));
}

// Four pixels from in, out and values on, blended in place.
using MatteBlendFourFn = void (*)(Pixel32* in, const Pixel32* out, const std::uint8_t* values,
                                  const MatteWeightTable& table);

// The row of every width: four pixels a step, sixteen between the next row's
// fetches, the last few through the reference arithmetic. A table without
// every integer form takes the reference.
template <MatteBlendFourFn blendFour>
void MatteBlendRowVector(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                         const MatteWeightTable& table, const MatteNextRow& next) {
    if (!table.integer) return MatteBlendRowReference(in, out, columns, values, table, next);
    const NextRowFetch fetch(next);
    std::int32_t x = 0;
    if (fetch.Any())
        for (; x + 16 <= columns; x += 16) {
            fetch.Lines(x);
            for (int k = 0; k < 16; k += 4) blendFour(in + x + k, out + x + k, values + x + k, table);
        }
    for (; x + 4 <= columns; x += 4) blendFour(in + x, out + x, values + x, table);
    for (; x < columns; ++x) in[x] = BlendScaled(in[x], out[x], table.scaled[values[x]]);
}

}  // namespace

#endif

// The dissolve's rows in 256-bit vectors: this file alone is built for AVX2,
// and its functions are called only where the processor has it.

#include "dissolve.h"
#include "dissolve_rows.h"

#if defined(__AVX2__)
void DissolveRow32Avx2(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    DissolveRow32Vector<Avx2Ops>(in, out, words, ScalesFor(threshold));
}

void DissolveRowRgba32Avx2(Pixel32* in, const Pixel32* out, std::int32_t words, std::int32_t threshold) {
    DissolveRowRgba32Vector<Avx2Ops>(in, out, words, ScalesFor(threshold));
}

void DissolveRowYU10Avx2(std::uint32_t* in, const std::uint32_t* out, std::int32_t words, std::int32_t threshold) {
    DissolveRowYU10Vector<Avx2Ops>(in, out, words, ScalesFor(threshold));
}
#endif

#pragma once
// The cross fade: every channel moves in a straight line from In to Out.

#include <cstdint>

#include "host_callbacks.h"
#include "pixel.h"

// The Out image's share in 256ths for a transition time: time x 256 truncated
// toward zero. Times before the start give 0 (the In image), times past the
// end give 256 (the Out image), and NaN gives 0.
std::int32_t CrossFadeWeight(float time);

// Blends one row in place: each channel becomes bits 8-15 of
// I x 256 + (O - I) x weight, for weight 0 to 256. CrossFadeRow takes the
// widest path the processor has; CrossFadeRowScalar is the plain reference,
// and every path agrees with it on every bit. The SSE2 form exists where the
// target has SSE2, the AVX2 form on x86 builds, to be called only where
// CpuHasAvx2().
void CrossFadeRow(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);
void CrossFadeRowScalar(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);
#if defined(__SSE2__)
void CrossFadeRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);
#endif
#if defined(__i386__) || defined(__x86_64__)
#define CROSS_FADE_HAS_AVX2_PATH 1
void CrossFadeRowAvx2(Pixel32* in, const Pixel32* out, std::int32_t columns, std::int32_t weight);
#else
#define CROSS_FADE_HAS_AVX2_PATH 0
#endif

// Blends rows x columns pixels over inImage, even rows at evenRowTime and odd
// rows at oddRowTime. Before each row it reports (row number from 1, rows) and
// asks whether to stop; the row during which a stop was asked is still blended.
// Either callback may be NULL. Returns 1.
std::int32_t CrossFadeRender(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                             std::int32_t columns, float evenRowTime, float oddRowTime,
                             TestAbortFn testAbort, ProgressIndicateFn progress);

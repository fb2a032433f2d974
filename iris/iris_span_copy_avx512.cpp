// The span path's copy in 512-bit vectors, a cache line each: this file alone
// is built for AVX-512, only in the native build, and its function is called
// only where CpuHasAvx512Bw() says so.

// GCC 12's 512-bit intrinsics start their unused result lanes from a
// deliberately uninitialised vector, which -Wmaybe-uninitialized (and, in the
// sanitizer builds, -Wuninitialized) reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <immintrin.h>

#include "iris_span_copy.h"

#if defined(__AVX512F__)
namespace {

// A whole line in one vector, the destination's starting a line, and the
// words read, ANDed.
class LineCopy512 {
public:
    void Copy(const Pixel32* from, Pixel32* to, bool streaming) {
        const __m512i line = _mm512_loadu_si512(from);
        read_ = _mm512_and_si512(read_, line);
        if (streaming)
            _mm512_stream_si512(reinterpret_cast<__m512i*>(to), line);
        else
            _mm512_store_si512(to, line);
    }
    Pixel32 Read() const { return static_cast<Pixel32>(_mm512_reduce_and_epi32(read_)); }

private:
    __m512i read_ = _mm512_set1_epi32(-1);
};

}  // namespace

Pixel32 DrawIrisSpansIntoAvx512(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage,
                                Pixel32* dst, std::int32_t firstRow, std::int32_t rowCount, RowStore store) {
    return DrawSpansWith<LineCopy512>(frame, inImage, outImage, dst, firstRow, rowCount, store);
}
#endif

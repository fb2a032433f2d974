#pragma once
// The vector operations the kernels are written in, one struct per width, so
// that one kernel body (a template over Ops) serves each width. Sse2Ops is
// there wherever the target has SSE2; Avx2Ops only in a translation unit built
// for AVX2, whose functions run only where CpuHasAvx2() says so. All lanes
// are 16 or 32 bits wide as the names say; the 256-bit pack and unpack work
// within each 128-bit half, exactly as the 128-bit forms do. Both are
// internal to each translation unit, so that no copy built for AVX2 can stand
// in for another at link time. Avx512Ops, in translation units built for
// AVX-512BW alone, has only the operations its rows use; its vector is a
// cache line, which it can also load whole and take words across.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__) || defined(__AVX512BW__)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__)
struct Sse2Ops {
    using V = __m128i;
    static constexpr int kWords = 4;  // 32-bit words per vector
    static constexpr bool kMultipliesBytes = false;  // no MultiplyAddBytes
    static constexpr bool kLoadsLines = false;  // a vector is less than a cache line

    static V Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(std::uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    // Straight to memory, past the cache; p aligned to the vector's size.
    static void StoreStreaming(std::uint32_t* p, V v) { _mm_stream_si128(reinterpret_cast<V*>(p), v); }
    static V Set32(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    static V Set16(std::uint16_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    // b where mask is all ones, a where it is zero.
    static V Select(V mask, V b, V a) { return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a)); }
    template <int n> static V ShiftLeft32(V v) { return _mm_slli_epi32(v, n); }
    template <int n> static V ShiftRight32(V v) { return _mm_srli_epi32(v, n); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V MultiplyAdd16(V a, V b) { return _mm_madd_epi16(a, b); }
    static V MultiplyLow16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MultiplyHighUnsigned16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V PackSigned32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V InterleaveLow16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V InterleaveHigh16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V LessThan32(V a, V b) { return _mm_cmplt_epi32(a, b); }
    static V Zero() { return _mm_setzero_si128(); }
    template <int n> static V ShiftRight16(V v) { return _mm_srli_epi16(v, n); }
    static V InterleaveLow8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V InterleaveHigh8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V PackUnsigned16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V Set8(std::uint8_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V MaxUnsigned8(V a, V b) { return _mm_max_epu8(a, b); }
    static V AddSaturateUnsigned8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SubtractSaturateUnsigned8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V Subtract16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V MultiplyHigh16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    template <int n> static V ShiftLeft16(V v) { return _mm_slli_epi16(v, n); }
    // Byte 0 of each 32-bit word, zero-extended, into both of its 16-bit lanes.
    static V LowByteToBoth16(V v) {
        return _mm_and_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xA0), 0xA0), _mm_set1_epi32(0x00FF00FF));
    }
    // Whether the alpha byte (bits 24-31) of every word is 255.
    static bool EveryAlphaOpaque(V v) {
        const V alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF;
    }
};
#endif

#if defined(__AVX2__)
struct Avx2Ops {
    using V = __m256i;
    static constexpr int kWords = 8;
    static constexpr bool kMultipliesBytes = true;
    static constexpr bool kLoadsLines = false;

    static V Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(std::uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static void StoreStreaming(std::uint32_t* p, V v) { _mm256_stream_si256(reinterpret_cast<V*>(p), v); }
    static V Set32(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static V Set16(std::uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Select(V mask, V b, V a) { return _mm256_blendv_epi8(a, b, mask); }
    template <int n> static V ShiftLeft32(V v) { return _mm256_slli_epi32(v, n); }
    template <int n> static V ShiftRight32(V v) { return _mm256_srli_epi32(v, n); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V MultiplyAdd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V MultiplyLow16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MultiplyHighUnsigned16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V PackSigned32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V InterleaveLow16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V InterleaveHigh16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V LessThan32(V a, V b) { return _mm256_cmpgt_epi32(b, a); }
    static V Zero() { return _mm256_setzero_si256(); }
    template <int n> static V ShiftRight16(V v) { return _mm256_srli_epi16(v, n); }
    static V InterleaveLow8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V InterleaveHigh8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V PackUnsigned16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V Set8(std::uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V MaxUnsigned8(V a, V b) { return _mm256_max_epu8(a, b); }
    static V AddSaturateUnsigned8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SubtractSaturateUnsigned8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V Subtract16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V MultiplyHigh16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    template <int n> static V ShiftLeft16(V v) { return _mm256_slli_epi16(v, n); }
    // One byte shuffle: index -128 writes a zero byte.
    static V LowByteToBoth16(V v) {
        return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128,
                                                       12, -128, 0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128,
                                                       12, -128, 12, -128));
    }
    static bool EveryAlphaOpaque(V v) {
        return _mm256_testc_si256(v, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) != 0;
    }
    // Each unsigned byte of a times the signed byte of b beside it, pairs
    // summed into 16-bit lanes (held to the signed 16-bit range).
    static V MultiplyAddBytes(V a, V b) { return _mm256_maddubs_epi16(a, b); }
};
#endif

#if defined(__AVX512BW__)
struct Avx512Ops {
    using V = __m512i;
    static constexpr int kWords = 16;
    static constexpr bool kMultipliesBytes = false;
    static constexpr bool kLoadsLines = true;  // LoadLine and WordsFrom

    static V Load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    // A whole cache line: p aligned to 64 bytes.
    static V LoadLine(const std::uint32_t* p) { return _mm512_load_si512(p); }
    // The 16 words of the line pair low:high that begin at word `from` of
    // low, for the `from` of WordsFromIndex(from), 0 to 15.
    static V WordsFrom(V low, V high, V from) { return _mm512_permutex2var_epi32(low, from, high); }
    static V WordsFromIndex(std::int32_t from) {
        return _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                _mm512_set1_epi32(from));
    }
    static void Store(std::uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
    static void StoreStreaming(std::uint32_t* p, V v) { _mm512_stream_si512(reinterpret_cast<V*>(p), v); }
    static V Set32(std::uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
    static V Set8(std::uint8_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    template <int n> static V ShiftRight32(V v) { return _mm512_srli_epi32(v, n); }
    template <int n> static V ShiftLeft16(V v) { return _mm512_slli_epi16(v, n); }
    template <int n> static V ShiftRight16(V v) { return _mm512_srli_epi16(v, n); }
    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Subtract16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V MultiplyHigh16(V a, V b) { return _mm512_mulhi_epi16(a, b); }
    static V MaxUnsigned8(V a, V b) { return _mm512_max_epu8(a, b); }
    static V AddSaturateUnsigned8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V SubtractSaturateUnsigned8(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V Set16(std::uint16_t x) { return _mm512_set1_epi16(static_cast<short>(x)); }
    static V Zero() { return _mm512_setzero_si512(); }
    static V MultiplyLow16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    // The unpacks and the pack work within each 128-bit quarter, so that a
    // widening and the narrowing after it leave the words in their order.
    static V InterleaveLow8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V InterleaveHigh8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V PackUnsigned16(V a, V b) { return _mm512_packus_epi16(a, b); }
    // The byte shuffle works within each 128-bit quarter, as the 256-bit one does within halves.
    static V LowByteToBoth16(V v) {
        return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(_mm_setr_epi8(0, -128, 0, -128, 4, -128, 4, -128, 8, -128,
                                                                           8, -128, 12, -128, 12, -128)));
    }
};
#endif

}  // namespace

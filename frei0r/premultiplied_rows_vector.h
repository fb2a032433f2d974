#pragma once
// The premultiplied rows in the widths of Ops: included by
// premultiplied_rows.cpp and by the translation unit built for AVX2; internal
// to each of them.

#include "premultiplied_rows.h"
#include "prefetch.h"
#include "vector_ops.h"

// The rows of each level, in the premultiplied_rows*.cpp files; the ...At functions hand them out.
std::uint32_t PremultiplyRowsSse2(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first, const Pixel32* second,
                                  std::int32_t count);
std::uint32_t PremultiplyRowsAvx2(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first, const Pixel32* second,
                                  std::int32_t count);
void StraightenMixRowSse2(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                          const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond, std::int32_t count,
                          RowStore store);
void StraightenMixRowAvx2(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                          const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond, std::int32_t count,
                          RowStore store);

namespace {

inline Pixel32 StraightenedMixWord(Pixel32 mixed, Pixel32 first, Pixel32 second, Pixel32 premultipliedFirst,
                                   Pixel32 premultipliedSecond) {
    if (mixed == premultipliedFirst) return first;
    if (mixed == premultipliedSecond) return second;
    return Straightened(mixed);
}

inline std::uint32_t PremultiplyWords(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first,
                                      const Pixel32* second, std::int32_t count) {
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::int32_t x = 0; x < count; ++x) {
        const Pixel32 p = first[x], q = second[x];
        all &= p & q;
        toFirst[x] = Premultiplied(p);
        toSecond[x] = Premultiplied(q);
    }
    return all;
}

inline void StraightenMixWords(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                               const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond,
                               std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x)
        dst[x] = StraightenedMixWord(mixed[x], first[x], second[x], premultipliedFirst[x], premultipliedSecond[x]);
}

#if defined(__SSE2__)
// What the rows need beyond vector_ops.h: alpha spread over a pixel's 16-bit
// lanes, and 32-bit lanes as floats.
struct PremultipliedSse2 : Sse2Ops {
    using F = __m128;
    // In each pixel of four 16-bit lanes (blue, green, red, alpha): alpha in
    // the colours' lanes and 255 in its own, which keeps alpha as it is.
    static V AlphaToColours16(V v) {
        return _mm_or_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF),
                            _mm_set1_epi64x(0x00FF000000000000));
    }
    static V Minimum16(V a, V b) { return _mm_min_epi16(a, b); }
    static V Equal32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static bool AllOnes(V mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    static F SetFloat(float x) { return _mm_set1_ps(x); }
    static F ToFloat(V v) { return _mm_cvtepi32_ps(v); }
    static V TruncatedToInt(F f) { return _mm_cvttps_epi32(f); }
    static F AddFloat(F a, F b) { return _mm_add_ps(a, b); }
    static F MultiplyFloat(F a, F b) { return _mm_mul_ps(a, b); }
    static F DivideFloat(F a, F b) { return _mm_div_ps(a, b); }
    static F MaximumFloat(F a, F b) { return _mm_max_ps(a, b); }
};
#endif

#if defined(__AVX2__)
struct PremultipliedAvx2 : Avx2Ops {
    using F = __m256;
    static V AlphaToColours16(V v) {
        return _mm256_or_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF),
                               _mm256_set1_epi64x(0x00FF000000000000));
    }
    static V Minimum16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Equal32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static bool AllOnes(V mask) { return _mm256_movemask_epi8(mask) == -1; }
    static F SetFloat(float x) { return _mm256_set1_ps(x); }
    static F ToFloat(V v) { return _mm256_cvtepi32_ps(v); }
    static V TruncatedToInt(F f) { return _mm256_cvttps_epi32(f); }
    static F AddFloat(F a, F b) { return _mm256_add_ps(a, b); }
    static F MultiplyFloat(F a, F b) { return _mm256_mul_ps(a, b); }
    static F DivideFloat(F a, F b) { return _mm256_div_ps(a, b); }
    static F MaximumFloat(F a, F b) { return _mm256_max_ps(a, b); }
};
#endif

#if defined(__SSE2__)
// Whether every word's alpha is 255, and whether every word's alpha is 0:
// pictures with alpha are mostly opaque or clear, and such words need no
// arithmetic.
template <class Ops>
bool AllOpaque(typename Ops::V words) {
    const typename Ops::V alpha = Ops::Set32(0xFF000000u);
    return Ops::AllOnes(Ops::Equal32(Ops::And(words, alpha), alpha));
}
template <class Ops>
bool AllClear(typename Ops::V words) {
    return Ops::AllOnes(Ops::Equal32(Ops::And(words, Ops::Set32(0xFF000000u)), Ops::Zero()));
}

// Premultiplied() of every word: c x a / 255 rounded to nearest is the high
// half of (c x a + 128) x 257, exactly, for every colour and alpha. Opaque
// words are their own premultiplied form, and clear ones become 0.
template <class Ops>
typename Ops::V PremultipliedVector(typename Ops::V straight) {
    using V = typename Ops::V;
    if (AllOpaque<Ops>(straight)) return straight;
    if (AllClear<Ops>(straight)) return Ops::Zero();
    const auto pixelPair = [](V lanes) {
        const V product = Ops::MultiplyLow16(lanes, Ops::AlphaToColours16(lanes));
        return Ops::MultiplyHighUnsigned16(Ops::Add16(product, Ops::Set16(128)), Ops::Set16(257));
    };
    const V zero = Ops::Zero();
    return Ops::PackUnsigned16(pixelPair(Ops::InterleaveLow8(straight, zero)),
                               pixelPair(Ops::InterleaveHigh8(straight, zero)));
}

// One colour of Straightened(), at bits shift to shift + 7 of each word, in
// place: (c x 255 + a / 2) / a rounded down, with c held to a first (a colour
// at or above its alpha gives 255). In floats, (c x 255 + a / 2 + 1/2) times
// the rounded reciprocal of a is within 2^-15 of the exact quotient, whose
// distance from the next integer is at least 1/2a; so its integer part is the
// quotient's. Alpha 0 is divided by 1, which gives 0 as colours held to 0.
template <class Ops, int shift>
typename Ops::V StraightenedColour(typename Ops::V mixed, typename Ops::V alpha, typename Ops::F halfAlpha,
                                   typename Ops::F reciprocal) {
    const typename Ops::V colour =
        Ops::Minimum16(Ops::And(Ops::template ShiftRight32<shift>(mixed), Ops::Set32(0xFF)), alpha);
    const typename Ops::F scaled =
        Ops::AddFloat(Ops::MultiplyFloat(Ops::ToFloat(colour), Ops::SetFloat(255.0f)), halfAlpha);
    return Ops::template ShiftLeft32<shift>(Ops::TruncatedToInt(Ops::MultiplyFloat(scaled, reciprocal)));
}

// Straightened() of every word; alpha 255 gives each colour back, and
// alpha 0 gives 0.
template <class Ops>
typename Ops::V StraightenedVector(typename Ops::V mixed) {
    using V = typename Ops::V;
    if (AllOpaque<Ops>(mixed)) return mixed;
    if (AllClear<Ops>(mixed)) return Ops::Zero();
    const V alpha = Ops::template ShiftRight32<24>(mixed);
    const typename Ops::F one = Ops::SetFloat(1.0f);
    const typename Ops::F reciprocal = Ops::DivideFloat(one, Ops::MaximumFloat(Ops::ToFloat(alpha), one));
    const typename Ops::F halfAlpha =
        Ops::AddFloat(Ops::ToFloat(Ops::template ShiftRight32<1>(alpha)), Ops::SetFloat(0.5f));
    V result = Ops::And(mixed, Ops::Set32(0xFF000000u));
    result = Ops::Or(result, StraightenedColour<Ops, 0>(mixed, alpha, halfAlpha, reciprocal));
    result = Ops::Or(result, StraightenedColour<Ops, 8>(mixed, alpha, halfAlpha, reciprocal));
    return Ops::Or(result, StraightenedColour<Ops, 16>(mixed, alpha, halfAlpha, reciprocal));
}

template <class Ops>
std::uint32_t PremultiplyRowsVector(Pixel32* toFirst, Pixel32* toSecond, const Pixel32* first, const Pixel32* second,
                                    std::int32_t count) {
    using V = typename Ops::V;
    V allWords = Ops::Set32(0xFFFFFFFFu);
    std::int32_t x = 0;
    for (; x + Ops::kWords <= count; x += Ops::kWords) {
        PrefetchAheadForRead(first + x);
        PrefetchAheadForRead(second + x);
        const V p = Ops::Load(first + x), q = Ops::Load(second + x);
        allWords = Ops::And(allWords, Ops::And(p, q));
        Ops::Store(toFirst + x, PremultipliedVector<Ops>(p));
        Ops::Store(toSecond + x, PremultipliedVector<Ops>(q));
    }
    std::uint32_t all = PremultiplyWords(toFirst + x, toSecond + x, first + x, second + x, count - x);
    std::uint32_t lanes[Ops::kWords];
    Ops::Store(lanes, allWords);
    for (const std::uint32_t lane : lanes) all &= lane;
    return all;
}

// Streaming stores need dst aligned to a vector, so such a row begins with
// single words up to that point.
template <class Ops>
void StraightenMixRowVector(Pixel32* dst, const Pixel32* mixed, const Pixel32* first, const Pixel32* second,
                            const Pixel32* premultipliedFirst, const Pixel32* premultipliedSecond, std::int32_t count,
                            RowStore store) {
    using V = typename Ops::V;
    const bool streaming = store == RowStore::Streaming;
    std::int32_t x = WordsBeforeVectorStores(dst, Ops::kWords, count, store);
    StraightenMixWords(dst, mixed, first, second, premultipliedFirst, premultipliedSecond, x);
    for (; x + Ops::kWords <= count; x += Ops::kWords) {
        const V mix = Ops::Load(mixed + x);
        const V fromSecond = Ops::Select(Ops::Equal32(mix, Ops::Load(premultipliedSecond + x)),
                                         Ops::Load(second + x), StraightenedVector<Ops>(mix));
        const V result =
            Ops::Select(Ops::Equal32(mix, Ops::Load(premultipliedFirst + x)), Ops::Load(first + x), fromSecond);
        if (streaming)
            Ops::StoreStreaming(dst + x, result);
        else
            Ops::Store(dst + x, result);
    }
    StraightenMixWords(dst + x, mixed + x, first + x, second + x, premultipliedFirst + x, premultipliedSecond + x,
                       count - x);
}
#endif

}  // namespace

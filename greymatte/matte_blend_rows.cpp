#include "matte_blend_rows.h"

#include "matte_render.h"
#include "matte_vector_rows.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

double MatteScaledWeight(float weight) { return static_cast<double>(weight) * static_cast<double>(kBlendScale); }

Pixel32 BlendScaled(Pixel32 in, Pixel32 out, double scaledWeight) {
    Pixel32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int p = static_cast<int>((in >> shift) & 0xFF);
        const int q = static_cast<int>((out >> shift) & 0xFF);
        const double value = static_cast<double>(q - p) * scaledWeight + p;
        result |= static_cast<Pixel32>(static_cast<int>(value)) << shift;
    }
    return result;
}

namespace {

// The largest multiplier: the 16-bit lanes hold M - 2^16 from 0x8000 up, as a
// signed value below 0x8000.
constexpr std::uint32_t kMaxMultiplier = 0x17FFF;
// From this multiplier on the lanes add d once more.
constexpr std::uint32_t kAddDifference = 0x8000;

// (q - p) x scaledWeight + p lands strictly between the same whole numbers as
// the exact sum when the product keeps this far from them: a double of at most
// 511 is within 2^-45 of the real value.
constexpr double kWholeNumberMargin = 0x1p-40;

// Weight 0 keeps p (multiplier 0), and a weight beyond 0 to 255 (or not a
// number) has no form: true where that settles it, with the answer in has.
bool SettledWithoutChecks(float weight, std::uint32_t& lanes, bool& has) {
    lanes = 0;
    has = weight == 0.0f;
    return has || !(weight > 0.0f && weight <= 255.0f);
}

// The multipliers tried, in this order: below = scaled x 2^16 truncated, and
// below + 1. Those that give floor(a x scaled) for every a from 1 to 255 form
// an interval of width above 1 (neighbouring fractions of denominators up to
// 255 lie at least 1 / (255 x 254) apart) around scaled x 2^16, which holds
// one of the two. -a needs a x M not to be a multiple of 2^16 besides
// (floor(-a x M / 2^16) is then -floor(a x M / 2^16) - 1, as -a x scaled
// gives). That rules out only multiples of 2^9, j x 2^9 for scaled just above
// j / 128, where the interval reaches 2 past below: below + 1 holds.
constexpr int kCandidates = 2;
std::uint32_t Candidate(std::uint32_t below, int n) { return below + static_cast<std::uint32_t>(n); }
bool InRange(std::uint32_t m) { return m >= 1 && m <= kMaxMultiplier; }

}  // namespace

bool MatteIntegerLanes(float weight, std::uint32_t& lanes) {
    bool has;
    if (SettledWithoutChecks(weight, lanes, has)) return has;
    const double scaled = MatteScaledWeight(weight);
    // floor(a x scaled) as the doubles give it; -a rounds to the negated
    // product. The loops run through without leaving early, which lets them
    // vectorise.
    std::int32_t floors[256] = {};
    bool nearWhole = false;
    for (int a = 1; a < 256; ++a) {
        const double product = a * scaled;  // 0 to 255 and a bit
        const std::int32_t whole = static_cast<std::int32_t>(product);
        const double fraction = product - whole;  // exact
        nearWhole |= (fraction < kWholeNumberMargin) | (fraction > 1.0 - kWholeNumberMargin);
        floors[a] = whole;
    }
    if (nearWhole) return false;
    auto givesEveryFloor = [&floors](std::uint32_t m) {
        bool every = true;
        for (std::uint32_t a = 1; a < 256; ++a) {
            const std::uint32_t product = a * m;
            every &= (static_cast<std::int32_t>(product >> 16) == floors[a]) & ((product & 0xFFFF) != 0);
        }
        return every;
    };
    const std::uint32_t below = static_cast<std::uint32_t>(scaled * 65536.0);
    for (int n = 0; n < kCandidates; ++n) {
        const std::uint32_t m = Candidate(below, n);
        if (InRange(m) && givesEveryFloor(m)) {
            lanes = m;
            return true;
        }
    }
    return false;
}

#if defined(__SSE2__)

namespace {

// The a of the checks, 1 to 255, eight a step, as doubles and as 16-bit lanes:
// the first step takes 1 where a would be 0 (its product is whole), which
// repeats a check of a = 1.
struct LanesCheckSteps {
    alignas(16) double a[256];
    alignas(16) std::uint16_t a16[256];
    LanesCheckSteps() {
        for (int i = 0; i < 256; ++i) {
            a[i] = i == 0 ? 1.0 : i;
            a16[i] = static_cast<std::uint16_t>(i == 0 ? 1 : i);
        }
    }
};
const LanesCheckSteps kLanesCheckSteps;

}  // namespace

bool MatteIntegerLanesSse2(float weight, std::uint32_t& lanes) {
    bool has;
    if (SettledWithoutChecks(weight, lanes, has)) return has;
    const double scaled = MatteScaledWeight(weight);
    const std::uint32_t below = static_cast<std::uint32_t>(scaled * 65536.0);
    const __m128d scale = _mm_set1_pd(scaled);
    const __m128d one = _mm_set1_pd(1.0);
    // The least distance of a fraction from a whole number: fraction and
    // 1 - fraction (exact from 0.5 up) as the reference compares them.
    __m128d nearest = one;
    // Each candidate's low 16 bits, and all ones where it has bit 16 (a x M
    // then has a more in its high half).
    __m128i low[kCandidates], high[kCandidates], gives[kCandidates];
    for (int n = 0; n < kCandidates; ++n) {
        const std::uint32_t m = Candidate(below, n);
        low[n] = _mm_set1_epi16(static_cast<std::int16_t>(m & 0xFFFF));
        high[n] = _mm_set1_epi16(static_cast<std::int16_t>((m & 0x10000) != 0 ? -1 : 0));
        gives[n] = _mm_set1_epi16(-1);
    }
    const __m128i zero = _mm_setzero_si128();
    for (int a = 0; a < 256; a += 8) {
        __m128i wholes[4];
        for (int k = 0; k < 4; ++k) {
            const __m128d product = _mm_mul_pd(_mm_load_pd(kLanesCheckSteps.a + a + 2 * k), scale);
            wholes[k] = _mm_cvttpd_epi32(product);
            const __m128d fraction = _mm_sub_pd(product, _mm_cvtepi32_pd(wholes[k]));
            nearest = _mm_min_pd(nearest, _mm_min_pd(fraction, _mm_sub_pd(one, fraction)));
        }
        // floor(a x scaled) in 16-bit lanes, a + 0 to a + 7; each below 2^15.
        const __m128i floors = _mm_packs_epi32(_mm_unpacklo_epi64(wholes[0], wholes[1]),
                                               _mm_unpacklo_epi64(wholes[2], wholes[3]));
        const __m128i a16 = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanesCheckSteps.a16 + a));
        for (int n = 0; n < kCandidates; ++n) {
            const __m128i productHigh = _mm_add_epi16(_mm_mulhi_epu16(a16, low[n]), _mm_and_si128(a16, high[n]));
            const __m128i productLow = _mm_mullo_epi16(a16, low[n]);
            gives[n] = _mm_and_si128(gives[n], _mm_andnot_si128(_mm_cmpeq_epi16(productLow, zero),
                                                                _mm_cmpeq_epi16(productHigh, floors)));
        }
    }
    nearest = _mm_min_sd(nearest, _mm_unpackhi_pd(nearest, nearest));
    if (_mm_cvtsd_f64(nearest) < kWholeNumberMargin) return false;
    for (int n = 0; n < kCandidates; ++n) {
        const std::uint32_t m = Candidate(below, n);
        if (InRange(m) && _mm_movemask_epi8(gives[n]) == 0xFFFF) {
            lanes = m;
            return true;
        }
    }
    return false;
}

#endif

namespace {

inline bool FastestMatteIntegerLanes(float weight, std::uint32_t& lanes) {
#if defined(__SSE2__)
    return MatteIntegerLanesSse2(weight, lanes);
#else
    return MatteIntegerLanes(weight, lanes);
#endif
}

}  // namespace

MatteWeightTable MakeMatteWeightTable(const float (&weights)[256]) {
    MatteWeightTable table;
    table.integer = true;
    for (int v = 0; v < 256; ++v) {
        table.scaled[v] = MatteScaledWeight(weights[v]);
        table.lanes[v] = 0;
        if (!table.integer) continue;  // the rows take the reference: no lanes are read
        // Neighbouring control values often share a weight (runs of 0 and 255).
        if (v > 0 && weights[v] == weights[v - 1])
            table.lanes[v] = table.lanes[v - 1];
        else
            table.integer = FastestMatteIntegerLanes(weights[v], table.lanes[v]);
    }
    for (int v = 0; v < 256; ++v) {
        const std::uint32_t lanes = table.lanes[v];
        const std::uint16_t again = lanes >= kAddDifference ? 0xFFFF : 0;
        for (int lane = 0; lane < 4; ++lane) {
            table.spread[v][lane] = static_cast<std::uint16_t>(lanes);
            table.spread[v][4 + lane] = again;
        }
    }
    return table;
}

void MatteBlendRowReference(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                            const MatteWeightTable& table, const MatteNextRow&) {
    for (std::int32_t x = 0; x < columns; ++x) in[x] = BlendScaled(in[x], out[x], table.scaled[values[x]]);
}

#if defined(__SSE2__)

namespace {

// p + (d & again) is p, or q where the multiplier has 2^16 more than its lanes hold.
inline __m128i BlendLanesSse2(__m128i p, __m128i q, __m128i multiplier, __m128i again) {
    const __m128i d = _mm_sub_epi16(q, p);
    return _mm_add_epi16(_mm_add_epi16(p, _mm_and_si128(d, again)), _mm_mulhi_epi16(d, multiplier));
}

// Four pixels from x on: two pixels' entries give the multipliers (low
// halves) and the again masks (high halves) of their eight lanes.
inline void BlendFourSse2(Pixel32* in, const Pixel32* out, const std::uint8_t* values, const MatteWeightTable& table) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i e0 = SpreadEntry(table, values[0]), e1 = SpreadEntry(table, values[1]);
    const __m128i e2 = SpreadEntry(table, values[2]), e3 = SpreadEntry(table, values[3]);
    const __m128i low = BlendLanesSse2(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero),
                                       _mm_unpacklo_epi64(e0, e1), _mm_unpackhi_epi64(e0, e1));
    const __m128i high = BlendLanesSse2(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero),
                                        _mm_unpacklo_epi64(e2, e3), _mm_unpackhi_epi64(e2, e3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(in), _mm_packus_epi16(low, high));
}

}  // namespace

void MatteBlendRowSse2(Pixel32* in, const Pixel32* out, std::int32_t columns, const std::uint8_t* values,
                       const MatteWeightTable& table, const MatteNextRow& next) {
    MatteBlendRowVector<BlendFourSse2>(in, out, columns, values, table, next);
}

#endif

MatteBlendRowFn MatteBlendRowAt(SimdLevel level) {
    return SimdFormAt(level, SIMD_FORMS(MatteBlendRowReference, MatteBlendRowSse2, MatteBlendRowAvx2));
}

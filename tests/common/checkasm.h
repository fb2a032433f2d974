#pragma once
// Every optimised row kernel against its scalar reference, in the manner of a
// hand-written-assembly checker: random rows of many widths, odd ones among
// them, starting at every alignment of the In and the Out row, for every
// parameter value that matters. Both run on copies of the same words; every
// output word and the guard words around the row must agree, and the Out row
// must be left as it was. The first difference is described in full.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "test_frames.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

// A row kernel works in place over in, reading out, count words with one
// parameter (a weight, a threshold). A kernel with more parameters than one
// is checked through a small adapter that reads them from its own table at
// the index it is given, and names them through describe.
using RowKernel = void (*)(std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
                           std::int32_t parameter);

struct RowKernelCase {
    std::string name;
    RowKernel reference;
    RowKernel optimised;
    std::vector<std::int32_t> parameters;
    SimdLevel level = SimdLevel::Scalar;  // the level it needs: skipped where that does not run
    std::string (*describe)(std::int32_t parameter) = nullptr;  // NULL: "parameter N"
};

// Each vector level's row of a family (rowAt) against its reference, named
// family + the level's name.
template <class RowAt>
void AddLevels(std::vector<RowKernelCase>& table, const std::string& family, RowKernel reference, RowAt rowAt,
               const std::vector<std::int32_t>& parameters,
               std::string (*describe)(std::int32_t parameter) = nullptr) {
    for (const SimdLevel level : kSimdLevels)
        if (level != SimdLevel::Scalar)
            table.push_back({family + SimdLevelName(level), reference, rowAt(level), parameters, level, describe});
}

// Every value from first to last, for parameter lists.
inline std::vector<std::int32_t> ParameterRange(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> values;
    for (std::int32_t v = first; v <= last; ++v) values.push_back(v);
    return values;
}

namespace checkasm {

constexpr std::int32_t kGuardWords = 16;
constexpr std::int32_t kMaxOffset = 3;
// Around every vector width and its halves and doubles, long rows and a whole
// picture row.
constexpr std::int32_t kWidths[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,   15,  16,
                                    17, 23, 31, 32, 33, 47, 63, 64, 65, 127, 129, 255, 1023, 1921};

// Random words, or words whose bytes come from the ends and the middle of the
// byte range, where ties and overflows are made.
enum class Data { Random, Extremes };

inline std::vector<std::uint32_t> Words(std::size_t count, Data data, std::uint64_t seed) {
    static const std::uint8_t kBytes[] = {0, 1, 2, 127, 128, 129, 254, 255};
    std::vector<std::uint32_t> words = RandomFrame(count, seed);
    if (data == Data::Extremes) {
        for (std::uint32_t& w : words) {
            std::uint32_t mixed = 0;
            for (int b = 0; b < 4; ++b) mixed |= std::uint32_t{kBytes[(w >> (8 * b)) & 7]} << (8 * b);
            w = mixed;
        }
    }
    return words;
}

inline std::string Hex(std::uint32_t w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(w));
    return text;
}

// Where word i of a buffer lies relative to `count` words from start: a row's
// words, or with columns given a frame's pixels (x, y), between guard words.
inline std::string Place(std::size_t i, std::int32_t start, std::int32_t count, std::int32_t columns = 0) {
    const long long at = static_cast<long long>(i) - start;
    const std::string what = columns > 0 ? " the frame" : " the row";
    if (at < 0) return "guard word " + std::to_string(-at) + " before" + what;
    if (at >= count) return "guard word " + std::to_string(at - count + 1) + " after" + what;
    if (columns > 0) return "pixel (" + std::to_string(at % columns) + ", " + std::to_string(at / columns) + ")";
    return "word " + std::to_string(at);
}

// The first word at which two buffers differ, or their size when none does.
inline std::size_t FirstDifferingWord(const std::vector<std::uint32_t>& actual,
                                      const std::vector<std::uint32_t>& expected) {
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    return i;
}

// Word i as the report gives it: its place, both values and what it held
// before, with `more` (", Out ...") inside the parentheses.
inline std::string DescribeDifference(std::size_t i, const std::vector<std::uint32_t>& actual,
                                      const std::vector<std::uint32_t>& expected,
                                      const std::vector<std::uint32_t>& before, std::int32_t start,
                                      std::int32_t count, std::int32_t columns = 0, const std::string& more = "") {
    return Place(i, start, count, columns) + " is " + Hex(actual[i]) + ", the reference gives " + Hex(expected[i]) +
           " (In " + Hex(before[i]) + more + ")";
}

}  // namespace checkasm

// "" when the optimised kernel matches its reference everywhere; otherwise
// the first difference: the case, the word, both values and the inputs.
inline std::string CompareRowKernels(const RowKernelCase& k) {
    using namespace checkasm;
    std::uint64_t seed = 1;
    std::vector<std::uint32_t> expected, actual, outSeen;  // reused: no allocation per case
    for (const Data data : {Data::Random, Data::Extremes}) {
        for (const std::int32_t width : kWidths) {
            for (std::int32_t inOffset = 0; inOffset <= kMaxOffset; ++inOffset) {
                for (std::int32_t outOffset = 0; outOffset <= kMaxOffset; ++outOffset) {
                    const std::size_t size = static_cast<std::size_t>(2 * kGuardWords + kMaxOffset + width);
                    const std::vector<std::uint32_t> in = Words(size, data, ++seed);
                    const std::vector<std::uint32_t> out = Words(size, data, ++seed);
                    const std::int32_t inStart = kGuardWords + inOffset, outStart = kGuardWords + outOffset;
                    for (const std::int32_t parameter : k.parameters) {
                        expected = in;
                        actual = in;
                        outSeen = out;
                        k.reference(expected.data() + inStart, out.data() + outStart, width, parameter);
                        k.optimised(actual.data() + inStart, outSeen.data() + outStart, width, parameter);
                        if (actual == expected && outSeen == out) continue;
                        const std::string where = k.name + ", " +
                                                  (k.describe ? k.describe(parameter)
                                                              : "parameter " + std::to_string(parameter)) +
                                                  ", width " + std::to_string(width) + ", In row at +" +
                                                  std::to_string(inOffset) + ", Out row at +" +
                                                  std::to_string(outOffset) +
                                                  (data == Data::Random ? ", random words" : ", extreme bytes");
                        const std::size_t i = FirstDifferingWord(actual, expected);
                        if (i < size) {
                            const std::size_t o = i - inStart + outStart;
                            return where + ": " +
                                   DescribeDifference(i, actual, expected, in, inStart, width, 0,
                                                      o < size ? ", Out " + Hex(out[o]) : std::string());
                        }
                        for (std::size_t i = 0; i < size; ++i) {
                            if (outSeen[i] == out[i]) continue;
                            return where + ": the Out row changed at " + Place(i, outStart, width) + ": " +
                                   Hex(out[i]) + " became " + Hex(outSeen[i]);
                        }
                    }
                }
            }
        }
    }
    return "";
}

// A fused row kernel writes count words into dst from in and out, leaving both
// as they are (dst may be either of them), and tells whether every alpha byte
// of in and out was 255. It must write the very words its family's in-place
// kernel leaves over in.
using FusedRowKernel = bool (*)(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                                std::int32_t count, std::int32_t parameter);

struct FusedRowKernelCase {
    std::string name;
    RowKernel inPlace;         // the family's in-place kernel at the same level
    FusedRowKernel reference;  // the fused scalar reference
    FusedRowKernel fused;
    std::vector<std::int32_t> parameters;
    SimdLevel level = SimdLevel::Scalar;
    std::string (*describe)(std::int32_t parameter) = nullptr;
    // For a kernel that needs more than its level: whether it runs here.
    bool (*runsHere)() = nullptr;
    // The In and Out rows start at every word offset up to this one (dst at
    // up to twice as many): more for kernels whose loads depend on where a
    // row stands in its cache line.
    std::int32_t maxOffset = checkasm::kMaxOffset;
};

namespace checkasm {

// Opaque words, but for one word of In or Out (which, and where, from the
// seed) made translucent in every other row: the fused kernels' opacity must
// see any single word, wherever it lies.
inline void MakeOpaque(std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, std::int32_t inStart,
                       std::int32_t outStart, std::int32_t width, std::uint64_t seed) {
    for (auto* words : {&in, &out})
        for (std::uint32_t& w : *words) w |= 0xFF000000u;
    if (width == 0 || seed % 2 == 0) return;
    const bool inIt = (seed / 2) % 2 != 0;
    std::vector<std::uint32_t>& words = inIt ? in : out;
    const std::size_t at = static_cast<std::size_t>(inIt ? inStart : outStart) +
                           static_cast<std::size_t>((seed / 4) % static_cast<std::uint64_t>(width));
    words[at] &= 0xFEFFFFFFu;
}

// While it lives, the words of a buffer around its row of count words from
// start are unreadable where the build has AddressSanitizer, so that a kernel
// that reads past either end of its rows is caught (within the granules the
// sanitizer can mark: all but a word at the start).
class GuardsUnreadable {
public:
    GuardsUnreadable(const std::vector<std::uint32_t>& buffer, std::int32_t start, std::int32_t count)
        : buffer_(buffer) {
        Mark(buffer_.data(), static_cast<std::size_t>(start));
        const std::size_t end = static_cast<std::size_t>(start) + static_cast<std::size_t>(count);
        Mark(buffer_.data() + end, buffer_.size() - end);
    }
    ~GuardsUnreadable() {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(buffer_.data(), buffer_.size() * sizeof(std::uint32_t));
#endif
    }
    GuardsUnreadable(const GuardsUnreadable&) = delete;
    GuardsUnreadable& operator=(const GuardsUnreadable&) = delete;

private:
    static void Mark([[maybe_unused]] const std::uint32_t* words, [[maybe_unused]] std::size_t count) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(words, count * sizeof(std::uint32_t));
#endif
    }
    const std::vector<std::uint32_t>& buffer_;
};

inline bool RowOpaque(const std::uint32_t* words, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        if (words[i] >> 24 != 255) return false;
    return true;
}

}  // namespace checkasm

// "" when the fused kernel writes, for every row, width, alignment of In, Out
// and dst and parameter, the words of the in-place kernel and of the fused
// reference, touches nothing around dst, leaves In and Out as they were,
// answers the opacity of In and Out rightly, and writes the same words over
// In or Out when dst is that row; otherwise the first difference.
inline std::string CompareFusedRowKernels(const FusedRowKernelCase& k) {
    using namespace checkasm;
    // Random words, extreme bytes, or opaque words (random or extreme colours)
    // with at most one translucent.
    enum class Kind { Random, Extremes, Opaque, OpaqueExtremes };
    std::uint64_t seed = 1;
    std::vector<std::uint32_t> inPlace, expected, actual, inSeen, outSeen;  // reused: no allocation per case
    for (const Kind kind : {Kind::Random, Kind::Extremes, Kind::Opaque, Kind::OpaqueExtremes}) {
        const bool opaqueKind = kind == Kind::Opaque || kind == Kind::OpaqueExtremes;
        const Data data = kind == Kind::Extremes || kind == Kind::OpaqueExtremes ? Data::Extremes : Data::Random;
        for (const std::int32_t width : kWidths) {
            for (std::int32_t inOffset = 0; inOffset <= k.maxOffset; ++inOffset) {
                for (std::int32_t outOffset = 0; outOffset <= k.maxOffset; ++outOffset) {
                    // Every dst alignment within twice the In and Out offsets' span, across them.
                    const std::int32_t dstOffsets = 2 * (k.maxOffset + 1);
                    const std::int32_t dstOffset = (4 * inOffset + outOffset) % dstOffsets;
                    const std::size_t size = static_cast<std::size_t>(2 * kGuardWords + dstOffsets + width);
                    const std::int32_t inStart = kGuardWords + inOffset, outStart = kGuardWords + outOffset;
                    const std::int32_t dstStart = kGuardWords + dstOffset;
                    std::vector<std::uint32_t> in = Words(size, data, ++seed);
                    std::vector<std::uint32_t> out = Words(size, data, ++seed);
                    if (opaqueKind) MakeOpaque(in, out, inStart, outStart, width, ++seed);
                    const std::vector<std::uint32_t> dst = Words(size, Data::Random, ++seed);
                    const bool opaque = RowOpaque(in.data() + inStart, width) && RowOpaque(out.data() + outStart, width);
                    for (const std::int32_t parameter : k.parameters) {
                        const auto where = [&] {
                            return k.name + ", " +
                                   (k.describe ? k.describe(parameter) : "parameter " + std::to_string(parameter)) +
                                   ", width " + std::to_string(width) + ", In row at +" + std::to_string(inOffset) +
                                   ", Out row at +" + std::to_string(outOffset) + ", dst at +" +
                                   std::to_string(dstOffset) +
                                   (kind == Kind::Random     ? ", random words"
                                    : kind == Kind::Extremes ? ", extreme bytes"
                                    : kind == Kind::Opaque   ? ", opaque words"
                                                             : ", opaque words of extreme bytes");
                        };
                        inPlace = in;
                        k.inPlace(inPlace.data() + inStart, out.data() + outStart, width, parameter);
                        expected = dst;
                        const bool referenceOpaque = k.reference(expected.data() + dstStart, in.data() + inStart,
                                                                 out.data() + outStart, width, parameter);
                        actual = dst;
                        inSeen = in;
                        outSeen = out;
                        bool fusedOpaque = false;
                        {
                            const GuardsUnreadable inGuards(inSeen, inStart, width), outGuards(outSeen, outStart, width);
                            fusedOpaque = k.fused(actual.data() + dstStart, inSeen.data() + inStart,
                                                  outSeen.data() + outStart, width, parameter);
                        }
                        if (inSeen != in || outSeen != out) return where() + ": an input row changed";
                        if (referenceOpaque != opaque || fusedOpaque != opaque)
                            return where() + ": opacity " + (opaque ? "true" : "false") + " answered " +
                                   (referenceOpaque ? "true" : "false") + " by the reference and " +
                                   (fusedOpaque ? "true" : "false") + " by the kernel";
                        for (std::int32_t x = 0; x < width; ++x)
                            if (expected[dstStart + x] != inPlace[inStart + x])
                                return where() + ": the reference's word " + std::to_string(x) + " is " +
                                       Hex(expected[dstStart + x]) + ", the in-place kernel gives " +
                                       Hex(inPlace[inStart + x]);
                        const std::size_t i = FirstDifferingWord(actual, expected);
                        if (i < size)
                            return where() + ": " + Place(i, dstStart, width) + " of dst is " + Hex(actual[i]) +
                                   ", the reference gives " + Hex(expected[i]);
                        // Over In itself and over Out itself.
                        for (const bool overIn : {true, false}) {
                            actual = overIn ? in : out;
                            const std::int32_t start = overIn ? inStart : outStart;
                            k.fused(actual.data() + start, overIn ? actual.data() + inStart : in.data() + inStart,
                                    overIn ? out.data() + outStart : actual.data() + outStart, width, parameter);
                            for (std::int32_t x = 0; x < width; ++x)
                                if (actual[start + x] != inPlace[inStart + x])
                                    return where() + ": over " + (overIn ? "In" : "Out") + ", word " +
                                           std::to_string(x) + " is " + Hex(actual[start + x]) +
                                           ", the in-place kernel gives " + Hex(inPlace[inStart + x]);
                        }
                    }
                }
            }
        }
    }
    return "";
}

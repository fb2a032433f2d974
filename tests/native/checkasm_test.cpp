// Every optimised kernel against its scalar reference, word for word. The
// same source runs natively and, as the 32-bit code that ships, under Wine.
// A new kernel family is one AddLevels line in KernelTable().

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checkasm.h"
#include "cross_fade.h"
#include "cross_fade_into.h"
#include "dissolve.h"
#include "dissolve_into.h"
#include "luma_fade.h"
#include "luma_fade_into.h"

namespace {

// Every threshold, and some beyond 0..255 that are held to the ends.
std::vector<std::int32_t> Thresholds() {
    std::vector<std::int32_t> values = ParameterRange(-2, 257);
    values.insert(values.end(), {-2147483647 - 1, 2147483647});
    return values;
}

// One luminance row's settings: the frame's shift and the two settings bytes,
// widened with their sign.
struct LumaRowSettings {
    std::int32_t fadeOffset, fadeDirection, lumaSource;
};

// Every shift with each choice of direction and source once; the settings
// bytes 0x80 and 0xFF and 0x7F as set at the shifts around the ends and the
// middle; shifts past -255 and 255, which hold the weights at their ends.
const std::vector<LumaRowSettings>& LumaSettingsTable() {
    static const std::vector<LumaRowSettings> table = [] {
        std::vector<LumaRowSettings> settings;
        for (std::int32_t offset = -255; offset <= 255; ++offset) {
            settings.push_back({offset, 1, 0});
            settings.push_back({offset, 0, 1});
        }
        for (const std::int32_t direction : {0, 1, -128, 127})
            for (const std::int32_t source : {0, 1, -128, -1})
                for (const std::int32_t offset : {-1000, -256, -255, -254, -128, -1, 0, 1, 128, 254, 255, 256, 1000})
                    settings.push_back({offset, direction, source});
        return settings;
    }();
    return table;
}

std::vector<std::int32_t> EveryLumaSetting() { return ParameterRange(0, static_cast<std::int32_t>(LumaSettingsTable().size()) - 1); }

// A setting for each form of the vector row (either source, either
// direction, a negative, no and a positive shift): for the checks that vary
// where the rows stand more than the settings.
std::vector<std::int32_t> LumaSettingOfEachForm() {
    std::vector<std::int32_t> parameters;
    const std::vector<LumaRowSettings>& table = LumaSettingsTable();
    for (const std::int32_t direction : {0, 1})
        for (const std::int32_t source : {0, 1})
            for (const std::int32_t offset : {-128, 0, 128})
                for (std::size_t i = 0; i < table.size(); ++i)
                    if (table[i].fadeOffset == offset && table[i].fadeDirection == direction &&
                        table[i].lumaSource == source) {
                        parameters.push_back(static_cast<std::int32_t>(i));
                        break;
                    }
    return parameters;
}

std::string DescribeLumaSetting(std::int32_t parameter) {
    const LumaRowSettings& s = LumaSettingsTable()[static_cast<std::size_t>(parameter)];
    return "offset " + std::to_string(s.fadeOffset) + ", direction " + std::to_string(s.fadeDirection) + ", source " +
           std::to_string(s.lumaSource);
}

// A luminance row in the harness's one-parameter form: the row of a level, or
// the reference, at the settings the parameter indexes.
template <SimdLevel kLevel>
void LumaRowAt(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    const LumaRowSettings& s = LumaSettingsTable()[static_cast<std::size_t>(parameter)];
    LumaFadeRowAt(kLevel)(in, out, count, s.fadeOffset, s.fadeDirection, s.lumaSource);
}
void LumaRowFastest(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    const LumaRowSettings& s = LumaSettingsTable()[static_cast<std::size_t>(parameter)];
    LumaFadeRow(in, out, count, s.fadeOffset, s.fadeDirection, s.lumaSource);
}
RowKernel LumaRowOfLevel(SimdLevel level) {
    switch (level) {
        case SimdLevel::Sse2:
            return LumaRowAt<SimdLevel::Sse2>;
        case SimdLevel::Avx2:
            return LumaRowAt<SimdLevel::Avx2>;
        default:
            return LumaRowAt<SimdLevel::Scalar>;
    }
}
const RowKernel kLumaReference = LumaRowAt<SimdLevel::Scalar>;

// The fused rows in the harness's one-parameter form, one struct per family:
// Row<level, store> and the family's in-place row at a level.
struct CrossFadeInto {
    template <SimdLevel kLevel, RowStore kStore>
    static bool Row(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
                    std::int32_t weight) {
        return CrossFadeRowIntoAt(kLevel)(dst, in, out, count, weight, kStore);
    }
    static RowKernel InPlace(SimdLevel level) { return CrossFadeRowAt(level); }
    template <RowStore kStore>
    static bool Avx512BwRow(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                            std::int32_t count, std::int32_t weight) {
        return CrossFadeRowIntoAvx512BwIfRuns()(dst, in, out, count, weight, kStore);
    }
    static bool Avx512BwRuns() { return CrossFadeRowIntoAvx512BwIfRuns() != nullptr; }
};
struct DissolveRgba32Into {
    template <SimdLevel kLevel, RowStore kStore>
    static bool Row(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
                    std::int32_t threshold) {
        return DissolveRowRgba32IntoAt(kLevel)(dst, in, out, count, threshold, kStore);
    }
    static RowKernel InPlace(SimdLevel level) { return DissolveRowRgba32At(level); }
};
struct LumaFadeInto {
    template <SimdLevel kLevel, RowStore kStore>
    static bool Row(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
                    std::int32_t parameter) {
        const LumaRowSettings& s = LumaSettingsTable()[static_cast<std::size_t>(parameter)];
        return LumaFadeRowIntoAt(kLevel)(dst, in, out, count, s.fadeOffset, s.fadeDirection, s.lumaSource, kStore);
    }
    static RowKernel InPlace(SimdLevel level) { return LumaRowOfLevel(level); }
    template <RowStore kStore>
    static bool Avx512BwRow(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                            std::int32_t count, std::int32_t parameter) {
        const LumaRowSettings& s = LumaSettingsTable()[static_cast<std::size_t>(parameter)];
        return LumaFadeRowIntoAvx512BwIfRuns()(dst, in, out, count, s.fadeOffset, s.fadeDirection, s.lumaSource,
                                               kStore);
    }
    static bool Avx512BwRuns() { return LumaFadeRowIntoAvx512BwIfRuns() != nullptr; }
};

template <class Family, SimdLevel kLevel>
FusedRowKernel FusedRow(RowStore store) {
    return store == RowStore::Streaming ? Family::template Row<kLevel, RowStore::Streaming>
                                        : Family::template Row<kLevel, RowStore::Cached>;
}

// The fused scalar reference against the in-place scalar row, then each
// vector level, with either store, against the fused reference and that
// level's in-place row.
template <class Family>
void AddFusedLevels(std::vector<FusedRowKernelCase>& table, const std::string& family,
                    const std::vector<std::int32_t>& parameters,
                    std::string (*describe)(std::int32_t parameter) = nullptr) {
    const FusedRowKernel reference = FusedRow<Family, SimdLevel::Scalar>(RowStore::Cached);
    table.push_back({family + "Scalar", Family::InPlace(SimdLevel::Scalar), reference, reference, parameters,
                     SimdLevel::Scalar, describe});
    for (const RowStore store : {RowStore::Cached, RowStore::Streaming}) {
        const std::string storeName = store == RowStore::Streaming ? "Streaming" : "Cached";
        table.push_back({family + "Sse2" + storeName, Family::InPlace(SimdLevel::Sse2), reference,
                         FusedRow<Family, SimdLevel::Sse2>(store), parameters, SimdLevel::Sse2, describe});
        table.push_back({family + "Avx2" + storeName, Family::InPlace(SimdLevel::Avx2), reference,
                         FusedRow<Family, SimdLevel::Avx2>(store), parameters, SimdLevel::Avx2, describe});
    }
}

// A family's AVX2 fused row written over In: what its 512-bit row must leave in dst.
template <class Family>
void Avx2OverIn(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    Family::template Row<SimdLevel::Avx2, RowStore::Cached>(in, in, out, count, parameter);
}

// A family's 512-bit row (Family::Avx512BwRow), which stands outside the
// levels: with either store against the fused reference and the AVX2 row over
// In, at every parameter, and, as it reads whole cache lines, with In and Out
// at every word of a line at lineParameters. Skipped where it does not run.
template <class Family>
void AddFusedAvx512Bw(std::vector<FusedRowKernelCase>& table, const std::string& family,
                      const std::vector<std::int32_t>& parameters, const std::vector<std::int32_t>& lineParameters,
                      std::string (*describe)(std::int32_t parameter) = nullptr) {
    const FusedRowKernel reference = FusedRow<Family, SimdLevel::Scalar>(RowStore::Cached);
    for (const RowStore store : {RowStore::Cached, RowStore::Streaming}) {
        const std::string name = family + "Avx512Bw" + (store == RowStore::Streaming ? "Streaming" : "Cached");
        const FusedRowKernel row = store == RowStore::Streaming ? Family::template Avx512BwRow<RowStore::Streaming>
                                                                : Family::template Avx512BwRow<RowStore::Cached>;
        table.push_back({name, Avx2OverIn<Family>, reference, row, parameters, SimdLevel::Avx2, describe,
                         Family::Avx512BwRuns});
        table.push_back({name + "AtEveryWordOfALine", Avx2OverIn<Family>, reference, row, lineParameters,
                         SimdLevel::Avx2, describe, Family::Avx512BwRuns, 15});
    }
}

const std::vector<FusedRowKernelCase>& FusedKernelTable() {
    static const std::vector<FusedRowKernelCase> table = [] {
        std::vector<FusedRowKernelCase> t;
        AddFusedLevels<CrossFadeInto>(t, "CrossFadeRowInto", ParameterRange(0, 256));
        AddFusedLevels<DissolveRgba32Into>(t, "DissolveRowRgba32Into", Thresholds());
        AddFusedLevels<LumaFadeInto>(t, "LumaFadeRowInto", EveryLumaSetting(), DescribeLumaSetting);
        // The weights at the ends, either side of the middle and next to the ends.
        AddFusedAvx512Bw<CrossFadeInto>(t, "CrossFadeRowInto", ParameterRange(0, 256), {0, 1, 127, 128, 255, 256});
        AddFusedAvx512Bw<LumaFadeInto>(t, "LumaFadeRowInto", EveryLumaSetting(), LumaSettingOfEachForm(),
                                       DescribeLumaSetting);
        return t;
    }();
    return table;
}

const std::vector<RowKernelCase>& KernelTable() {
    static const std::vector<RowKernelCase> table = [] {
        std::vector<RowKernelCase> t = {
            // The rows the renders take, through each family's choice of level.
            {"CrossFadeRow", CrossFadeRowScalar, CrossFadeRow, ParameterRange(0, 256)},
            {"DissolveRow32", DissolveRow32Scalar, DissolveRow32, Thresholds()},
            {"DissolveRowYU10", DissolveRowYU10Scalar, DissolveRowYU10, Thresholds()},
            {"DissolveRowRgba32", DissolveRowRgba32Scalar, DissolveRowRgba32, Thresholds()},
            {"LumaFadeRow", kLumaReference, LumaRowFastest, EveryLumaSetting(), SimdLevel::Scalar,
             DescribeLumaSetting},
        };
        AddLevels(t, "CrossFadeRow", CrossFadeRowScalar, CrossFadeRowAt, ParameterRange(0, 256));
        AddLevels(t, "DissolveRow32", DissolveRow32Scalar, DissolveRow32At, Thresholds());
        AddLevels(t, "DissolveRowYU10", DissolveRowYU10Scalar, DissolveRowYU10At, Thresholds());
        AddLevels(t, "DissolveRowRgba32", DissolveRowRgba32Scalar, DissolveRowRgba32At, Thresholds());
        AddLevels(t, "LumaFadeRow", kLumaReference, LumaRowOfLevel, EveryLumaSetting(), DescribeLumaSetting);
        return t;
    }();
    return table;
}

class CheckAsmTest : public ::testing::TestWithParam<RowKernelCase> {};

TEST_P(CheckAsmTest, MatchesTheReferenceOnEveryWordAndGuard) {
    const RowKernelCase& kernel = GetParam();
    if (!SimdLevelRuns(kernel.level)) GTEST_SKIP() << "this build or processor lacks the kernel's instructions";
    const std::string difference = CompareRowKernels(kernel);
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Kernels, CheckAsmTest, ::testing::ValuesIn(KernelTable()),
                         [](const ::testing::TestParamInfo<RowKernelCase>& info) { return info.param.name; });

class FusedCheckAsmTest : public ::testing::TestWithParam<FusedRowKernelCase> {};

TEST_P(FusedCheckAsmTest, WritesTheInPlaceWordsAndTellsTheOpacity) {
    const FusedRowKernelCase& kernel = GetParam();
    if (!SimdLevelRuns(kernel.level)) GTEST_SKIP() << "this build or processor lacks the kernel's instructions";
    if (kernel.runsHere && !kernel.runsHere())
        GTEST_SKIP() << "this build, processor or operating system lacks AVX-512BW";
    const std::string difference = CompareFusedRowKernels(kernel);
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(FusedKernels, FusedCheckAsmTest, ::testing::ValuesIn(FusedKernelTable()),
                         [](const ::testing::TestParamInfo<FusedRowKernelCase>& info) { return info.param.name; });

// Every family hands out a vector row for each level that runs here, and the
// renders take the fastest.
TEST(CheckAsmTableTest, EveryLevelThatRunsHasItsOwnRow) {
    for (const SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2}) {
        if (!SimdLevelRuns(level)) continue;
        EXPECT_NE(CrossFadeRowAt(level), CrossFadeRowScalar) << SimdLevelName(level);
        EXPECT_NE(DissolveRow32At(level), DissolveRow32Scalar) << SimdLevelName(level);
        EXPECT_NE(DissolveRowYU10At(level), DissolveRowYU10Scalar) << SimdLevelName(level);
        EXPECT_NE(DissolveRowRgba32At(level), DissolveRowRgba32Scalar) << SimdLevelName(level);
        EXPECT_NE(LumaFadeRowAt(level), LumaFadeRowReference) << SimdLevelName(level);
        EXPECT_NE(CrossFadeRowIntoAt(level), CrossFadeRowIntoScalar) << SimdLevelName(level);
        EXPECT_NE(DissolveRowRgba32IntoAt(level), DissolveRowRgba32IntoScalar) << SimdLevelName(level);
        EXPECT_NE(LumaFadeRowIntoAt(level), LumaFadeRowIntoReference) << SimdLevelName(level);
    }
    if (SimdLevelRuns(SimdLevel::Avx2)) {
        EXPECT_NE(CrossFadeRowAt(SimdLevel::Sse2), CrossFadeRowAt(SimdLevel::Avx2));
    }
    EXPECT_TRUE(SimdLevelRuns(FastestSimdLevel()));
#if defined(__SSE2__)
    EXPECT_NE(FastestSimdLevel(), SimdLevel::Scalar);
    EXPECT_EQ(FastestSimdLevel() == SimdLevel::Avx2, CpuHasAvx2());
#endif
#if defined(__x86_64__) && !defined(_WIN32)
    // The native build has the 512-bit row, and takes it wherever it runs.
    EXPECT_EQ(LumaFadeRowIntoAvx512BwIfRuns() != nullptr, CpuHasAvx512Bw());
    EXPECT_EQ(CrossFadeRowIntoAvx512BwIfRuns() != nullptr, CpuHasAvx512Bw());
    if (CpuHasAvx512Bw()) {
        EXPECT_EQ(LumaFadeRowIntoFastest(), LumaFadeRowIntoAvx512BwIfRuns());
        EXPECT_EQ(CrossFadeRowIntoFastest(), CrossFadeRowIntoAvx512BwIfRuns());
    }
#else
    EXPECT_EQ(LumaFadeRowIntoAvx512BwIfRuns(), nullptr);
    EXPECT_EQ(CrossFadeRowIntoAvx512BwIfRuns(), nullptr);
#endif
    // Without it the fastest row is the fastest level's.
    if (LumaFadeRowIntoAvx512BwIfRuns() == nullptr) {
        EXPECT_EQ(LumaFadeRowIntoFastest(), LumaFadeRowIntoAt(FastestSimdLevel()));
    }
    if (CrossFadeRowIntoAvx512BwIfRuns() == nullptr) {
        EXPECT_EQ(CrossFadeRowIntoFastest(), CrossFadeRowIntoAt(FastestSimdLevel()));
    }
}

// The harness itself: a kernel that differs in one word is caught, and said where.
void OffByOneAtWordFive(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t weight) {
    CrossFadeRowScalar(in, out, count, weight);
    if (count > 5 && weight == 3) in[5] ^= 1;
}
void WritesPastTheRow(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t weight) {
    CrossFadeRowScalar(in, out, count, weight);
    if (count == 7) in[count] = 0;
}

TEST(CheckAsmHarnessTest, ReportsTheFirstDifferingWordAndAnyWriteOutsideTheRow) {
    const std::string word = CompareRowKernels({"broken", CrossFadeRowScalar, OffByOneAtWordFive, {0, 3}});
    EXPECT_NE(word.find("broken, parameter 3, width 6, In row at +0, Out row at +0, random words: word 5 is"),
              std::string::npos)
        << word;
    const std::string guard = CompareRowKernels({"spill", CrossFadeRowScalar, WritesPastTheRow, {0}});
    EXPECT_NE(guard.find("width 7, In row at +0, Out row at +0, random words: guard word 1 after the row is 0x00000000"),
              std::string::npos)
        << guard;
}

// A kernel of several parameters is reported with its settings, by name.
void LumaOffByOneAtWordFive(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    kLumaReference(in, out, count, parameter);
    if (count > 5) in[5] ^= 1;
}
void LumaWritesPastTheRow(std::uint32_t* in, const std::uint32_t* out, std::int32_t count, std::int32_t parameter) {
    kLumaReference(in, out, count, parameter);
    if (count == 7) in[count] = 0;
}

TEST(CheckAsmHarnessTest, NamesTheSettingsOfAKernelOfSeveralParameters) {
    const std::string word = CompareRowKernels(
        {"broken", kLumaReference, LumaOffByOneAtWordFive, {0}, SimdLevel::Scalar, DescribeLumaSetting});
    EXPECT_NE(word.find("broken, offset -255, direction 1, source 0, width 6, In row at +0, Out row at +0, random "
                        "words: word 5 is"),
              std::string::npos)
        << word;
    const std::string guard = CompareRowKernels(
        {"spill", kLumaReference, LumaWritesPastTheRow, {0}, SimdLevel::Scalar, DescribeLumaSetting});
    EXPECT_NE(guard.find("width 7, In row at +0, Out row at +0, random words: guard word 1 after the row is "
                         "0x00000000"),
              std::string::npos)
        << guard;
}

// The fused harness itself: each kind of fault is caught, and said what it is.
bool FusedReference(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
                    std::int32_t weight) {
    return CrossFadeRowIntoScalar(dst, in, out, count, weight, RowStore::Cached);
}
bool FusedOffByOneAtWordFive(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                             std::int32_t count, std::int32_t weight) {
    const bool opaque = FusedReference(dst, in, out, count, weight);
    if (count > 5) dst[5] ^= 1;
    return opaque;
}
bool FusedWritesPastTheRow(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                           std::int32_t count, std::int32_t weight) {
    const bool opaque = FusedReference(dst, in, out, count, weight);
    if (count == 7) dst[count] = 0;
    return opaque;
}
bool FusedMissesTheLastWordsAlpha(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                                  std::int32_t count, std::int32_t weight) {
    const bool opaque = FusedReference(dst, in, out, count > 0 ? count - 1 : 0, weight);
    if (count > 0) FusedReference(dst + count - 1, in + count - 1, out + count - 1, 1, weight);
    return opaque;
}
bool FusedWritesOverIn(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out, std::int32_t count,
                       std::int32_t weight) {
    const bool opaque = FusedReference(dst, in, out, count, weight);
    if (count > 3) const_cast<std::uint32_t*>(in)[3] = dst[3] ^ 1;
    return opaque;
}
// Right into a row of its own, wrong when dst is Out: In copied to dst, then
// blended there, overwrites Out before it is read.
bool FusedCopiesThenBlends(std::uint32_t* dst, const std::uint32_t* in, const std::uint32_t* out,
                           std::int32_t count, std::int32_t weight) {
    bool opaque = true;
    for (std::int32_t x = 0; x < count; ++x) {
        opaque &= (in[x] & out[x]) >> 24 == 255;
        dst[x] = in[x];
    }
    CrossFadeRowScalar(dst, out, count, weight);
    return opaque;
}

TEST(CheckAsmHarnessTest, CatchesEveryFaultOfAFusedKernel) {
    const struct {
        FusedRowKernel kernel;
        const char* report;
    } faults[] = {
        {FusedOffByOneAtWordFive, "width 6, In row at +0, Out row at +0, dst at +0, random words: word 5 of dst is"},
        {FusedWritesPastTheRow, "width 7, In row at +0, Out row at +0, dst at +0, random words: guard word 1 after "
                                "the row of dst is 0x00000000"},
        {FusedMissesTheLastWordsAlpha, "width 1, In row at +0, Out row at +0, dst at +0, random words: opacity "
                                       "false answered false by the reference and true by the kernel"},
        {FusedWritesOverIn, "width 4, In row at +0, Out row at +0, dst at +0, random words: an input row changed"},
        {FusedCopiesThenBlends, "width 1, In row at +0, Out row at +0, dst at +0, random words: over Out, word 0 is"},
    };
    for (const auto& fault : faults) {
        const std::string report = CompareFusedRowKernels(
            {"broken", CrossFadeRowScalar, FusedReference, fault.kernel, {3}, SimdLevel::Scalar});
        EXPECT_NE(report.find(fault.report), std::string::npos) << fault.report << "\n" << report;
    }
    EXPECT_EQ(CompareFusedRowKernels({"sound", CrossFadeRowScalar, FusedReference, FusedReference, {0, 3, 256}}), "");
}

}  // namespace

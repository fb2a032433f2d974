#pragma once
// The vector levels a kernel is written for, and which of them this build and
// this processor run. Every kernel family keeps a scalar form, its reference,
// and hands out its rows by level: the renders take FastestSimdLevel(), the
// tests and benchmarks force each level in turn.

#include <initializer_list>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

// Narrowest first.
enum class SimdLevel { Scalar, Sse2, Avx2 };

constexpr SimdLevel kSimdLevels[] = {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2};

static inline bool CpuHasAvx2() {
#if defined(__i386__) || defined(__x86_64__)
    // Asked before the runtime's own start-up code may have run (a library's
    // first call can come early), so the table is filled here first. The
    // answer includes the operating system saving the wide registers.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

// AVX-512 F and BW (and VL, which code built for them may use on the narrower
// registers), with the operating system saving the opmask and the whole ZMM
// registers (XCR0 bits 1, 2, 5, 6 and 7). No SimdLevel stands for it: only
// rows that name it themselves are built for it.
static inline bool CpuHasAvx512Bw() {
#if defined(__i386__) || defined(__x86_64__)
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid_max(0, nullptr) < 7) return false;
        __cpuid(1, eax, ebx, ecx, edx);
        if ((ecx & bit_OSXSAVE) == 0) return false;
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        constexpr unsigned kFeatures = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
        if ((ebx & kFeatures) != kFeatures) return false;
        unsigned xcr0 = 0, xcr0High = 0;
        __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
        constexpr unsigned kSavedState = 0xE6;  // SSE, AVX, opmask, ZMM 0-15 high halves, ZMM 16-31
        return (xcr0 & kSavedState) == kSavedState;
    }();
    return has;
#else
    return false;
#endif
}

// True when this build has code of the level and this processor can run it.
// The AVX2 bodies are built on every x86 target, each in a file of its own
// compiled for AVX2, and called only where the processor has it.
static inline bool SimdLevelRuns(SimdLevel level) {
    switch (level) {
        case SimdLevel::Scalar:
            return true;
        case SimdLevel::Sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case SimdLevel::Avx2:
#if defined(__SSE2__)
            return CpuHasAvx2();
#else
            return false;
#endif
    }
    return false;
}

// A kernel family's form for a level, from its scalar, SSE2 and AVX2 forms:
// the scalar form wherever the level does not run here. Name the forms through
// SIMD_FORMS, so that a build without SSE2 never refers to the vector ones.
template <class Form>
static inline Form SimdFormAt(SimdLevel level, Form scalar, Form sse2, Form avx2) {
    if (!SimdLevelRuns(level)) return scalar;
    if (level == SimdLevel::Avx2) return avx2;
    if (level == SimdLevel::Sse2) return sse2;
    return scalar;
}
#if defined(__SSE2__)
#define SIMD_FORMS(scalar, sse2, avx2) scalar, sse2, avx2
#else
#define SIMD_FORMS(scalar, sse2, avx2) scalar, scalar, scalar
#endif

// The widest level that runs here.
static inline SimdLevel FastestSimdLevel() {
    for (const SimdLevel level : {SimdLevel::Avx2, SimdLevel::Sse2})
        if (SimdLevelRuns(level)) return level;
    return SimdLevel::Scalar;
}

// A kernel family's fastest form here: its 512-bit form where this build has
// it and it runs (widestIfRuns not nullptr), else its fastest level's form.
template <class Form>
static inline Form FastestForm(Form widestIfRuns, Form (*atLevel)(SimdLevel)) {
    return widestIfRuns != nullptr ? widestIfRuns : atLevel(FastestSimdLevel());
}

// form where the processor and the operating system run AVX-512BW, else nullptr.
template <class Form>
static inline Form Avx512BwFormIfRuns(Form form) {
    return CpuHasAvx512Bw() ? form : nullptr;
}

static inline const char* SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Scalar:
            return "Scalar";
        case SimdLevel::Sse2:
            return "Sse2";
        case SimdLevel::Avx2:
            return "Avx2";
    }
    return "?";
}

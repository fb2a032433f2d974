#pragma once
// The wider vector paths this processor offers beyond the build's baseline,
// asked once. The kernels keep a path for the baseline and take a wider one
// only where the answer is yes.

inline bool CpuHasAvx2() {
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

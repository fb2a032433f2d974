/*
 * Prints the failed condition, then aborts so the run ends as a crash.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

void FuzzFault(const char* what) {
    std::fprintf(stderr, "fuzz target check failed: %s\n", what);
    std::abort();
}

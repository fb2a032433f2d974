#!/usr/bin/env bash
# Sets up the machine and builds both sides: the native kernels with their tests
# and benchmarks, and the 32-bit Windows plug-ins, host stand-ins and tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# Each step says what it does on the error output, so that a caller that
# silences the compiler's lines still shows where the build stands.
step() { echo "build: $*" >&2; }

step "checking the packages (scripts/setup.sh installs what is missing)"
bash "$ROOT/scripts/setup.sh"

step "building the native side in $NATIVE_BUILD"
cmake -S "$ROOT" -B "$NATIVE_BUILD" -DCMAKE_BUILD_TYPE=Release -DWERROR="$WERROR" >/dev/null
cmake --build "$NATIVE_BUILD" -j "$JOBS"

step "building the 32-bit Windows side in $WIN_BUILD"
cmake -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-i686.cmake" \
      -DNATIVE_BUILD_DIR="$NATIVE_BUILD" -DWERROR="$WERROR" >/dev/null
cmake --build "$WIN_BUILD" -j "$JOBS"

step "making the Wine prefix in $WINEPREFIX where it is missing"
bash "$ROOT/scripts/wine-prefix.sh"

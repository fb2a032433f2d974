#!/usr/bin/env bash
# Sets up, builds both sides and runs every test: the native unit tests, then
# the Windows tests under Wine on a virtual X display (for the message boxes
# and dialogs they read off the screen).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

bash "$ROOT/scripts/build.sh"

echo "== native tests"
ctest --test-dir "$NATIVE_BUILD" --output-on-failure -j "$JOBS"

echo "== native tests under AddressSanitizer and UBSan"
cmake -S "$ROOT" -B "$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DWERROR="$WERROR" >/dev/null
cmake --build "$SANITIZE_BUILD" -j "$JOBS" >/dev/null
ctest --test-dir "$SANITIZE_BUILD" --output-on-failure -j "$JOBS"

echo "== the frei0r shared objects under ThreadSanitizer"
cmake -S "$ROOT" -B "$THREAD_SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREAD=ON -DWERROR="$WERROR" >/dev/null
cmake --build "$THREAD_SANITIZE_BUILD" -j "$JOBS" --target frei0r_tests >/dev/null
# Without address randomisation: this ThreadSanitizer cannot map its shadow
# memory on kernels that randomise mappings with more than 28 bits.
TSAN_OPTIONS="halt_on_error=1" setarch "$(uname -m)" -R "$THREAD_SANITIZE_BUILD/bin/frei0r_tests"

echo "== Windows tests under Wine"
wineserver -p
trap 'wineserver -k || true' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$WIN_BUILD" --output-on-failure -j 4

# CI also runs every fuzz target for a minute (the regression corpus and the
# seeds are replayed above, in both native test runs).
if [ "${CI:-}" = "true" ]; then
    echo "== fuzz targets, ${FUZZ_SECONDS:-60} s each"
    FUZZ_JOBS="${FUZZ_JOBS:-6}" bash "$ROOT/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
fi

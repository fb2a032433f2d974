# Shared by the build, test and render scripts: where things live, and a quiet
# Wine of the build's own.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE_BUILD="$ROOT/build/native"
SANITIZE_BUILD="$ROOT/build/native-asan"
THREAD_SANITIZE_BUILD="$ROOT/build/native-tsan"
WIN_BUILD="$ROOT/build/win"
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
JOBS="$(nproc)"
# CI (CI=true) builds with warnings as errors.
WERROR=OFF
if [ "${CI:-}" = true ]; then WERROR=ON; fi

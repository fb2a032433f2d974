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
# Wine maps Unix file names through the locale's character set: UTF-8, or a
# name outside ASCII cannot be opened (a bare CI environment may set no locale).
export LC_ALL=C.UTF-8
JOBS="$(nproc)"
# CI (CI=true) builds with warnings as errors.
WERROR=OFF
if [ "${CI:-}" = true ]; then WERROR=ON; fi

#!/usr/bin/env bash
# Saves a PNG picture of each plug-in's open setup dialog into
# build/win/screenshots/, for a reviewer to look at the layout. Runs the
# picture tests of the given Windows test programs (default: glowfade_test)
# on a virtual X display, after scripts/build.sh.
#
# The virtual display has no window manager, so the tests' own Wine leaves the
# caption bars undrawn. This script uses a Wine prefix of its own in which Wine
# draws every window frame itself, so the pictures show the caption as well.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

export WINEPREFIX="$ROOT/build/wineprefix-screenshots"
bash "$ROOT/scripts/wine-prefix.sh"
for value in Decorated Managed; do
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
done
# Wine's services, started without a display, must not serve the tests.
wineserver -w
trap 'wineserver -k || true' EXIT

for program in "${@:-glowfade_test}"; do
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash "$ROOT/cmake/wine-run.sh" "$WIN_BUILD/bin/$program.exe" --gtest_filter='*SavesAPictureOfTheOpenDialog*' \
        | grep -E '^the open dialog|FAILED' || { echo "$program: no picture" >&2; exit 1; }
done
ls -1 "$WIN_BUILD/screenshots/"*.png

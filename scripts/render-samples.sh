#!/usr/bin/env bash
# The main job: sets up, builds, and renders the transitions between the two
# bundled sample pictures into PNG frames under build/out/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

bash "$ROOT/scripts/build.sh" >/dev/null

FRAMES="${FRAMES:-10}"
OUT="$ROOT/build/out"
mkdir -p "$OUT"
for plugin in mixfade; do
    echo "== $plugin"
    wine "$WIN_BUILD/bin/preview.exe" render "$WIN_BUILD/bin/$plugin.tra" \
        --in "$ROOT/samples/in.png" --out "$ROOT/samples/out.png" \
        --frames "$FRAMES" --output "$OUT/$plugin"
done
echo "frames are in $OUT"

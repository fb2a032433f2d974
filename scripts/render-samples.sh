#!/usr/bin/env bash
# The main job: sets up, builds, and renders every transition from the evening
# sample to the mosaic (samples/in.png, samples/detail.png) into
# build/out/<plug-in>/: PNG frames, a contact sheet and the plug-in's icon, and
# an animated GIF when ffmpeg is installed.
# The build says each of its steps; every render shows one progress bar.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

bash "$ROOT/scripts/build.sh" >/dev/null

FRAMES="${FRAMES:-10}"
OUT="$ROOT/build/out"
mkdir -p "$OUT"
for plugin in iris greymatte glowfade mixfade scatter; do
    # What each transition is shown with beyond its defaults (scatter's runs
    # from all In to all Out, the brightest In pixels holding out longest).
    case "$plugin" in
    # Opening from left of the middle with a soft edge, turned and flattened on the way.
    iris) extra=(--key "Radius=0:0,1000:60" --key "Blend=0:0,300:8,1000:8" --key "Eccentricity=0:40,1000:0"
                 --key "Angle=0:30,1000:0") ;;
    *) extra=() ;;
    esac
    # Under Wine the preview host finds the system's ffmpeg in /usr/bin or /usr/local/bin.
    if [ -x /usr/bin/ffmpeg ] || [ -x /usr/local/bin/ffmpeg ]; then extra+=(--movie "$OUT/$plugin/$plugin.gif"); fi
    echo "== $plugin"
    mkdir -p "$OUT/$plugin"
    "$ROOT/scripts/preview" describe "$plugin" --icon "$OUT/$plugin/icon.png" >/dev/null
    "$ROOT/scripts/preview" render "$plugin" --in "$ROOT/samples/in.png" --out "$ROOT/samples/detail.png" \
        --frames "$FRAMES" --output "$OUT/$plugin" "${extra[@]}"
done
echo "frames and contact sheets are in $OUT"

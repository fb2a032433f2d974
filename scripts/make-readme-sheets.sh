#!/usr/bin/env bash
# Draws the README's contact sheet of every transition: the main job's renders
# at five frames each, their sheets one above another (iris, greymatte,
# glowfade, mixfade, scatter), into docs/contact_sheets.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

FRAMES=5 bash "$ROOT/scripts/render-samples.sh"
sheets=()
for plugin in iris greymatte glowfade mixfade scatter; do sheets+=("$ROOT/build/out/$plugin/contact_sheet.png"); done
# 256 colours keep the picture small in the repository and look the same on the page.
convert "${sheets[@]}" -append -colors 256 "PNG8:$ROOT/docs/contact_sheets.png"
echo "docs/contact_sheets.png drawn"

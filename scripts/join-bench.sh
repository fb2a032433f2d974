#!/usr/bin/env bash
# The join of two 1080p MP4 clips with a one-second transition, made by the
# preview host (the plug-in under Wine, FFmpeg decoding and encoding beside it)
# and by FFmpeg's own xfade filter on the same machine, with the same encoder
# settings and the sound cross-faded in both. Prints the median wall time of
# each over RUNS runs, taken in turn, and their ratio (preview / xfade).
#   scripts/join-bench.sh            # mixfade against xfade=fade
#   PLUGIN=iris TRANSITION=circleopen RUNS=5 SECONDS_EACH=4 scripts/join-bench.sh
#
# Installs and builds nothing: FFmpeg comes from scripts/setup.sh, the preview
# host from scripts/build.sh. Not part of the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PLUGIN="${PLUGIN:-mixfade}"
TRANSITION="${TRANSITION:-fade}"
RUNS="${RUNS:-3}"
SECONDS_EACH="${SECONDS_EACH:-3}"
PREVIEW="$WIN_BUILD/bin/preview.exe"

command -v ffmpeg >/dev/null || { echo "join-bench: ffmpeg is missing; run scripts/setup.sh" >&2; exit 1; }
[ -f "$PREVIEW" ] || { echo "join-bench: $PREVIEW is missing; run scripts/build.sh" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for clip in a:testsrc2:440 b:testsrc:880; do
    IFS=: read -r name source tone <<<"$clip"
    ffmpeg -v error -y -f lavfi -i "$source=s=1920x1080:r=30:d=$SECONDS_EACH" -f lavfi -i "sine=f=$tone:d=$SECONDS_EACH" \
        -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -shortest "$work/$name.mp4"
done

# The encoder settings of the preview host's movies.
ENCODE=(-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k -movflags +faststart)
offset=$((SECONDS_EACH - 1))

now() { date +%s.%N; }
preview_run() {
    rm -f "$work/preview.mp4" "$work/preview_written.txt"
    wine "$PREVIEW" render "$PLUGIN" --in "$work/a.mp4" --out "$work/b.mp4" --movie "$work/preview.mp4" \
        >/dev/null 2>"$work/preview.err" </dev/null || { cat "$work/preview.err" >&2; exit 1; }
}
xfade_run() {
    ffmpeg -v error -y -nostdin -i "$work/a.mp4" -i "$work/b.mp4" -filter_complex \
        "[0:v][1:v]xfade=transition=$TRANSITION:duration=1:offset=$offset[v];[0:a][1:a]acrossfade=d=1[a]" \
        -map '[v]' -map '[a]' "${ENCODE[@]}" "$work/xfade.mp4"
}
seconds_of() {
    local start
    start=$(now)
    "$@"
    awk -v s="$start" -v e="$(now)" 'BEGIN { printf "%.3f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A first run of each, not counted, so that neither pays for a cold Wine or cache.
preview_run
xfade_run
for _ in $(seq "$RUNS"); do
    seconds_of preview_run >>"$work/preview.times"
    seconds_of xfade_run >>"$work/xfade.times"
done

frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
ours=$(median <"$work/preview.times")
theirs=$(median <"$work/xfade.times")
echo "== join of two ${SECONDS_EACH}-second 1920x1080 30 fps MP4 clips, one-second transition, median of $RUNS runs"
printf '  preview %-10s %8s s  (%s frames)\n' "$PLUGIN" "$ours" "$(frames "$work/preview.mp4")"
printf '  xfade   %-10s %8s s  (%s frames)\n' "$TRANSITION" "$theirs" "$(frames "$work/xfade.mp4")"
awk -v o="$ours" -v t="$theirs" 'BEGIN { printf "  preview / xfade: %.2f\n", o / t }'

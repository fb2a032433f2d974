#!/usr/bin/env bash
# A real frei0r client: melt must find our transitions and render a short
# transition between the two sample pictures with each, to image files. The
# first frame must show the first picture, the last frame the second, and the
# frame in between must differ from both.
#   melt_test.sh FREI0R_DIR SAMPLES_DIR NAME...
set -euo pipefail
frei0r_dir="$1"; samples="$2"; shift 2
export FREI0R_PATH="$frei0r_dir"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/profile" <<'PROFILE'
description=Samples 640x360 25 fps
width=640
height=360
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=16
display_aspect_den=9
frame_rate_num=25
frame_rate_den=1
colorspace=709
PROFILE

quiet_melt() { melt -profile "$work/profile" "$@" >"$work/melt.log" 2>&1 || { cat "$work/melt.log"; exit 1; }; }

# Pixels that differ by more than a rounding step between two pictures.
differing() { compare -metric AE -fuzz 1.5% "$1" "$2" null: 2>&1 | sed 's/ .*//' || true; }
pixels=$((640 * 360))

listed="$(melt -query transitions 2>/dev/null)"
quiet_melt "$samples/in.png" out=0 -consumer avformat:"$work/first_%02d.png" vcodec=png
quiet_melt "$samples/out.png" out=0 -consumer avformat:"$work/second_%02d.png" vcodec=png

status=0
for name in "$@"; do
    if ! grep -q "frei0r\.$name\$" <<<"$listed"; then
        echo "$name: melt does not list frei0r.$name"; status=1; continue
    fi
    quiet_melt "$samples/in.png" out=8 -track "$samples/out.png" out=8 \
        -transition "frei0r.$name" in=0 out=8 a_track=0 b_track=1 'Progress=0=0;8=1' \
        -consumer avformat:"$work/${name}_%02d.png" vcodec=png
    first="$(differing "$work/${name}_01.png" "$work/first_01.png")"
    last="$(differing "$work/${name}_09.png" "$work/second_01.png")"
    middle_vs_first="$(differing "$work/${name}_05.png" "$work/first_01.png")"
    middle_vs_second="$(differing "$work/${name}_05.png" "$work/second_01.png")"
    echo "$name: pixels off the first picture at the start $first, off the second at the end $last;" \
         "the middle differs from them in $middle_vs_first and $middle_vs_second"
    if [ "$first" -gt $((pixels / 200)) ] || [ "$last" -gt $((pixels / 200)) ] ||
       [ "$middle_vs_first" -lt $((pixels / 20)) ] || [ "$middle_vs_second" -lt $((pixels / 20)) ]; then
        echo "$name: FAILED"; status=1
    fi
done
exit $status

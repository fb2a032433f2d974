#!/usr/bin/env bash
# The preview host with video, through FFmpeg under Wine: clips joined around
# the transition with their sound cross-faded, movies of pictures, their rates,
# sizes and field order, paths outside ASCII and with percent signs, and how
# it fails. The movies are read back with ffprobe and ffmpeg.
#   preview_movie_test.sh BIN_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
MIX="$BIN/mixfade.tra"

if ! command -v ffprobe >/dev/null; then
    echo "preview movie tests: FFmpeg is missing; scripts/setup.sh installs it"
    exit 1
fi
if ! command -v ss >/dev/null || ! command -v pgrep >/dev/null; then
    echo "preview movie tests: ss or pgrep is missing; scripts/setup.sh installs them"
    exit 1
fi

# clip NAME SOURCE RATE SECONDS [TONE]: a 320x180 MP4 of an FFmpeg test source
# (each frame of testsrc and testsrc2 differs from the next), with a sine tone
# of TONE Hz as its sound when given.
clip() {
    local inputs=(-f lavfi -i "$2=s=320x180:r=$3:d=$4") sound=()
    [ $# -ge 5 ] && inputs+=(-f lavfi -i "sine=f=$5:d=$4") && sound=(-c:a aac -shortest)
    ffmpeg -nostdin -v error -y "${inputs[@]}" -c:v libx264 -pix_fmt yuv420p "${sound[@]}" -movflags +faststart \
        "$work/$1.mp4"
}
clip A testsrc2 30000/1001 2 440
clip B testsrc 30000/1001 2 880
clip slow testsrc 24000/1001 2
clip silent testsrc 30000/1001 2
ffmpeg -nostdin -v error -y -i "$work/B.mp4" -vf scale=160:90 -c:v libx264 -pix_fmt yuv420p -an "$work/small.mp4"
convert "$IN" -resize 320x180! "$work/still.png"
A="$work/A.mp4"
B="$work/B.mp4"
# Matroska and WebM files hold no frame count or length of a stream, only
# where it ends; one written as a stream holds no length at all.
ffmpeg -nostdin -v error -y -i "$A" -c copy "$work/A.mkv"
ffmpeg -nostdin -v error -y -i "$B" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus "$work/B.webm"
ffmpeg -nostdin -v error -y -i "$A" -c copy -f matroska - >"$work/streamed.mkv"
# Wine's temporary folder, where the frames' channels live while a render runs.
temp=$(winepath -u "$(wine cmd /c 'echo %TEMP%' </dev/null | tr -d '\r')")
touch "$work/started"

# field FILE STREAM ENTRY: one entry of a stream (v:0, a:0) as ffprobe gives it.
# (FFmpeg's tools read their input for commands: here they get none, as the tables are read from it.)
field() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1" </dev/null | head -1; }
frames_of() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1" </dev/null
}

# frame_of MOVIE N PNG: frame N (from 0) of the movie as a picture.
frame_of() {
    rm -f "$3"
    ffmpeg -nostdin -v error -y -i "$1" -vf "select=eq(n\,$2)" -frames:v 1 "$3" 2>/dev/null
    [ -s "$3" ]
}

psnr() {
    local p
    p=$(compare -metric PSNR "$1" "$2" null: 2>&1)
    case "$p" in inf*) echo 99 ;; [0-9]*) echo "$p" ;; *) echo 0 ;; esac
}

# is_clip_frame PNG CLIP M WHAT: the picture is frame M of the clip: closer
# to it than to the frames beside it, and close (a PSNR above 30 dB).
is_clip_frame() {
    local best=0 best_at=none k p
    for k in $(($3 - 1)) "$3" $(($3 + 1)); do
        [ "$k" -ge 0 ] && frame_of "$2" "$k" "$work/clip_frame.png" || continue
        p=$(psnr "$1" "$work/clip_frame.png")
        if awk -v p="$p" -v b="$best" 'BEGIN { exit !(p > b) }'; then best=$p best_at=$k; fi
    done
    [ "$best_at" = "$3" ] && awk -v p="$best" 'BEGIN { exit !(p > 30) }' ||
        fail "$4 is nearest frame $best_at of ${2##*/} ($best dB), not its frame $3"
}

# at_cut MOVIE N CLIP M: frame N of the movie is frame M of the clip (the two
# went through the encoder separately).
at_cut() {
    if ! frame_of "$1" "$2" "$work/movie_frame.png"; then
        fail "the movie has no frame $2"
        return
    fi
    is_clip_frame "$work/movie_frame.png" "$3" "$4" "frame $2 of the movie"
}

# is_picture MOVIE N PNG: frame N of the movie is the picture.
is_picture() {
    frame_of "$1" "$2" "$work/movie_frame.png" || { fail "the movie has no frame $2"; return; }
    local p
    p=$(psnr "$work/movie_frame.png" "$3")
    awk -v p="$p" 'BEGIN { exit !(p > 30) }' || fail "frame $2 of the movie is not ${3##*/} ($p dB)"
}

# level MOVIE SECOND TONE: the mean level in dB of the sound near TONE Hz over
# the 0.3 seconds from SECOND.
level() {
    ffmpeg -nostdin -v info -nostats -ss "$2" -t 0.3 -i "$1" -vn -af "bandpass=f=$3:width_type=q:w=8,volumedetect" \
        -f null - 2>&1 | sed -n 's/.*mean_volume: \([-0-9.]*\) dB/\1/p'
}

louder() { awk -v a="$1" -v b="$2" -v by="$3" 'BEGIN { exit !(a - b > by) }'; }

#  joins ----------------------------------------------------------------------

# Each line: the In clip, the Out clip, the name of their join.
while read -r in_clip out_clip name; do
    case_name="a join of two clips: $in_clip and $out_clip"
    J="$work/$name"
    preview render "$MIX" --in "$work/$in_clip" --out "$work/$out_clip" --movie "$J"
    expect_status 0
    grep -qF "movie written to $J" "$work/out.txt" || fail "no word of the movie: $(cat "$work/out.txt")"
    [ -z "$(find "$work" -name 'frame_*.png')" ] || fail "a movie alone wrote PNG frames: $(find "$work" -name 'frame_*.png')"
    [ "$(frames_of "$J")" = 90 ] || fail "the join has $(frames_of "$J") frames, not 60 + 60 - 30"
    [ "$(field "$J" v:0 r_frame_rate)" = 30000/1001 ] || fail "the join runs at $(field "$J" v:0 r_frame_rate)"
    [ "$(field "$J" v:0 codec_name)" = h264 ] || fail "the video is $(field "$J" v:0 codec_name)"
    [ "$(field "$J" a:0 codec_name)" = aac ] || fail "the sound is \"$(field "$J" a:0 codec_name)\", not aac"
    awk -v v="$(field "$J" v:0 duration)" -v a="$(field "$J" a:0 duration)" 'BEGIN { d = v - a; exit !(d < 0.05 && d > -0.05) }' ||
        fail "the video lasts $(field "$J" v:0 duration) s, the sound $(field "$J" a:0 duration) s"
    at_cut "$J" 29 "$work/$in_clip" 29
    at_cut "$J" 30 "$work/$in_clip" 30
    at_cut "$J" 59 "$work/$out_clip" 29
    at_cut "$J" 60 "$work/$out_clip" 30
    at_cut "$J" 89 "$work/$out_clip" 59
    # A's tone alone before the transition, B's alone after it, both half-way through.
    louder "$(level "$J" 0.3 440)" "$(level "$J" 0.3 880)" 10 || fail "the In clip's tone does not lead before the transition"
    louder "$(level "$J" 2.5 880)" "$(level "$J" 2.5 440)" 10 || fail "the Out clip's tone does not lead after the transition"
    mid440=$(level "$J" 1.35 440)
    mid880=$(level "$J" 1.35 880)
    louder "$mid440" "$(level "$J" 0.3 440)" -12 && louder "$mid880" "$(level "$J" 2.5 880)" -12 ||
        fail "half-way through the transition the tones are at $mid440 and $mid880 dB: not cross-faded"
done <<EOF
A.mkv B.webm joined_matroska.mp4
A.mp4 B.mp4 joined.mp4
EOF

# Each line "case|arguments|frames of the movie|checks": a check "N:CLIP:M"
# says that frame N of the movie is frame M of the clip (a file in the work
# folder, or the picture still when M is "still").
while IFS='|' read -r name args count checks; do
    case_name="join: $name"
    rm -f "$work/case.mp4"
    eval "preview render ${MIX@Q} $args --movie ${work@Q}/case.mp4"
    expect_status 0
    [ "$(frames_of "$work/case.mp4")" = "$count" ] || fail "the movie has $(frames_of "$work/case.mp4") frames, not $count"
    for check in $checks; do
        IFS=: read -r n what m <<<"$check"
        if [ "$m" = still ]; then is_picture "$work/case.mp4" "$n" "$work/still.png"
        else at_cut "$work/case.mp4" "$n" "$work/$what" "$m"; fi
    done
done <<EOF
length in seconds, start in frames|--in "\$A" --out "\$B" --length 0.5s --start 10|70|9:A.mp4:9 10:A.mp4:10 24:B.mp4:14 25:B.mp4:15
length in frames, at the end of In|--in "\$A" --out "\$B" --frames 20|100|39:A.mp4:39 40:A.mp4:40 59:B.mp4:19 60:B.mp4:20
start in seconds|--in "\$A" --out "\$B" --start 1s --length 15|90|29:A.mp4:29 30:A.mp4:30 44:B.mp4:14 45:B.mp4:15
a picture against a clip|--in "\$work/still.png" --out "\$B"|60|0:still:still 29:B.mp4:29 30:B.mp4:30
a clip against a picture|--in "\$A" --out "\$work/still.png"|60|29:A.mp4:29 30:A.mp4:30 59:still:still
a clip without sound|--in "\$work/silent.mp4" --out "\$B"|90|30:silent.mp4:30 60:B.mp4:30
a WebM clip as In|--in "\$work/B.webm" --out "\$A" --frames 20|100|39:B.webm:39 40:B.webm:40 60:A.mp4:20
a Matroska clip written as a stream|--in "\$work/streamed.mkv" --out "\$B"|90|29:A.mp4:29 30:A.mp4:30 60:B.mp4:30
EOF

case_name="join: a clip without sound against one with it"
[ "$(field "$work/case.mp4" a:0 codec_name)" = aac ] || fail "the join has no sound"

# The In clip runs on under the transition: its frame k is the transition's
# frame k, whether the transition starts at the clip's start or later in it
# (there its first frame once stood still), and in a retimed clip too. At the
# start of a long mixfade each frame is nearly all In. Each line "case|
# arguments|the clip as the movie's rate has it|checks N:M" (frame N of the
# transition is frame M of that clip; retiming 23.976 to 29.97 repeats some
# frames, so the ones checked there differ from both of their neighbours).
ffmpeg -nostdin -v error -y -i "$work/slow.mp4" -vf fps=30000/1001 -c:v libx264 -qp 0 "$work/retimed.mp4"
# The same frames in a transport stream, where a seek lands near its time, not on a key frame.
ffmpeg -nostdin -v error -y -i "$A" -c copy "$work/A.ts"
while IFS='|' read -r name args clip checks; do
    case_name="the In clip runs on under the transition: $name"
    rm -rf "$work/moving"
    eval "preview render ${MIX@Q} --out ${work@Q}/still.png --length 40 --output ${work@Q}/moving $args"
    expect_status 0
    for check in $checks; do
        IFS=: read -r n m <<<"$check"
        is_clip_frame "$work/moving/frame_$(printf %03d "$n").png" "$work/$clip.mp4" "$m" "transition frame $n"
    done
done <<EOF
from the clip's first frame|--in "\$A" --start 0|A|1:1 2:2
later in the clip|--in "\$A" --start 12|A|0:12 1:13 2:14
later in a transport stream|--in "\$work/A.ts" --start 12|A|0:12 1:13 2:14
later in a Matroska clip|--in "\$work/A.mkv" --start 12|A|0:12 1:13 2:14
later in a retimed clip|--in "\$work/slow.mp4" --fps 30000/1001 --start 13|retimed|1:14 2:15
EOF

case_name="join: clips of other rates and sizes are fitted"
preview render "$MIX" --in "$A" --out "$work/slow.mp4" --movie "$work/fitted.mp4"
expect_status 0
grep -qF "slow.mp4 runs at 23.976 frames a second, the movie at 29.97" "$work/err.txt" ||
    fail "no word of the retiming: $(cat "$work/err.txt")"
[ "$(field "$work/fitted.mp4" v:0 r_frame_rate)" = 30000/1001 ] || fail "the In clip's rate is not kept"
[ "$(frames_of "$work/fitted.mp4")" = 90 ] || fail "$(frames_of "$work/fitted.mp4") frames, not 60 + 2 s at 29.97 - 30"
preview render "$MIX" --in "$A" --out "$work/small.mp4" --movie "$work/fitted.mp4"
expect_status 0
grep -qF "small.mp4 is 160x90, the frames 320x180: scaling the Out clip" "$work/err.txt" ||
    fail "no word of the scaling: $(cat "$work/err.txt")"
[ "$(field "$work/fitted.mp4" v:0 width)x$(field "$work/fitted.mp4" v:0 height)" = 320x180 ] || fail "not the In clip's size"

case_name="join: an interlaced clip keeps its field order"
ffmpeg -nostdin -v error -y -i "$B" -vf setfield=bff -c:v libx264 -flags +ildct+ilme -x264-params bff=1 \
    -pix_fmt yuv420p -an "$work/fields.mp4"
preview render "$MIX" --in "$A" --out "$work/fields.mp4" --movie "$work/fields_joined.mp4"
expect_status 0
grep -qF "the clip is interlaced, bottom-first" "$work/err.txt" || fail "no word of the fields: $(cat "$work/err.txt")"
[ "$(field "$work/fields_joined.mp4" v:0 field_order)" = bb ] ||
    fail "the join's field order is $(field "$work/fields_joined.mp4" v:0 field_order), not bb"

case_name="join with PNG frames of the transition too"
preview render "$MIX" --in "$A" --out "$B" --length 5 --movie "$work/both.mp4" --output "$work/both"
expect_status 0
[ "$(find "$work/both" -name 'frame_*.png' | wc -l)" -eq 5 ] || fail "not the transition's 5 frames as PNG files"
[ "$(frames_of "$work/both.mp4")" = 115 ] || fail "the movie has $(frames_of "$work/both.mp4") frames, not 115"

#  movies of pictures --------------------------------------------------------------

# Each line "case|arguments|the ffprobe entries of the video as csv|a message".
while IFS='|' read -r name args expected message; do
    case_name="movie: $name"
    eval "preview render ${MIX@Q} --in ${IN@Q} --out ${OUT@Q} --frames 4 $args --movie ${work@Q}/pictures.mp4"
    expect_status 0
    got=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate,field_order \
        -of csv=p=0 "$work/pictures.mp4" </dev/null)
    [ "$got" = "$expected" ] || fail "the movie is $got, not $expected"
    [ -z "$message" ] || grep -qF -- "$message" "$work/err.txt" || fail "no message \"$message\": $(cat "$work/err.txt")"
done <<EOF
29.97 frames a second|--fps 30000/1001|640,360,progressive,30000/1001|
29.97 written as a decimal|--fps 29.97|640,360,progressive,30000/1001|
interlaced, top field first|--interlaced top-first --fps 25|640,360,tt,25/1|
interlaced, bottom field first|--interlaced bottom-first --fps 25|640,360,bb,25/1|
an odd size is padded|--size 65x37|66,38,progressive,10/1|padded to 66x38
EOF

case_name="--fps without a movie"
preview render "$MIX" --in "$IN" --out "$OUT" --frames 2 --fps 25 --output "$work/no_movie"
expect_status 0
grep -qF -- "--fps sets the rate of the movie: without --movie it changes nothing" "$work/err.txt" ||
    fail "no warning: $(cat "$work/err.txt")"

case_name="one frame"
preview render "$MIX" --in "$IN" --out "$OUT" --frames 1 --output "$work/one"
expect_status 0
grep -qF "rendered 1 frame of" "$work/out.txt" || fail "not \"1 frame\": $(cat "$work/out.txt")"

#  failures -------------------------------------------------------------------------

printf 'not a clip' >"$work/text.mp4"
failing_renders "movie failures" "$MIX" --movie "$work/never.mp4" <<EOF
--start on a picture|is no clip|--in $IN --out $B --start 5
a transition past the In clip's end|has 60 frames: a transition of 30 cannot start at its frame 50|--in $A --out $B --start 50
an Out clip shorter than the transition|has 60 frames, fewer than the transition's 90|--in $IN --out $B --length 3s
--frames and --length|give one|--in $A --out $B --frames 5 --length 1s
a length that is no number|--length takes a number of frames|--in $A --out $B --length 2m
a rate that is none|--fps takes frames per second|--in $A --out $B --fps 0
a file that is no clip|cannot read the clip $work/text.mp4|--in $work/text.mp4 --out $B
EOF
[ -e "$work/never.mp4" ] && fail "a failed render left a movie"

# A clip cut short after its header: ffprobe reads its full length, the decoder runs dry.
head -c "$(($(stat -c %s "$A") / 2))" "$A" >"$work/cut.mp4"
case_name="a clip that ends early"
preview render "$MIX" --in "$work/cut.mp4" --out "$B" --movie "$work/never.mp4"
expect_error "cut.mp4"
expect_no_output "$work/never.mp4"
case_name="a clip that ends early leaves an earlier render alone"
preview render "$MIX" --in "$IN" --out "$OUT" --frames 3 --output "$work/earlier"
(cd "$work/earlier" && md5sum ./*) >"$work/earlier.md5"
preview render "$MIX" --in "$work/cut.mp4" --out "$B" --output "$work/earlier"
expect_error "cut.mp4"
(cd "$work/earlier" && md5sum --quiet -c "$work/earlier.md5" >/dev/null 2>&1) || fail "the earlier render was changed"
[ "$(find "$work/earlier" -type f | wc -l)" -eq "$(wc -l <"$work/earlier.md5")" ] || fail "files were added"

# The folder's record keeps no claim on the movie that was not made.
grep -qx "never.mp4" "$work/preview_written.txt" && fail "the record claims never.mp4: $(cat "$work/preview_written.txt")"
grep -qx "joined.mp4" "$work/preview_written.txt" || fail "the record lost joined.mp4: $(cat "$work/preview_written.txt")"

mkdir -p "$work/no_ffmpeg"
while IFS='|' read -r name args; do
    case_name="FFmpeg missing: $name"
    # shellcheck disable=SC2086 # the arguments are words
    PREVIEW_FFMPEG="$work/no_ffmpeg" preview render "$MIX" $args --output "$work/never"
    expect_error "needs FFmpeg (ffmpeg and ffprobe), which is not installed: on Debian apt-get install ffmpeg"
    expect_no_output "$work/never"
done <<EOF
a movie|--in $IN --out $OUT --movie $work/never.mp4
a clip|--in $A --out $OUT
EOF

case_name="--movie into a missing folder"
preview render "$MIX" --in "$A" --out "$B" --movie "$work/nowhere/j.mp4" --output "$work/never"
expect_error "there is no folder $work/nowhere"
expect_no_output "$work/never"

case_name="Ctrl-C during a movie"
wine "$BIN/preview.exe" render "$MIX" --in "$IN" --out "$OUT" --frames 60 --size 1920x1080 \
    --output "$work/stopped" --movie "$work/stopped.mp4" >"$work/stdout" 2>"$work/stderr" </dev/null &
pid=$!
for _ in $(seq 300); do
    [ -e "$work/stopped/frame_001.png" ] && break
    sleep 0.1
done
# The frames reach the encoder through a FIFO in a folder that only this user
# can enter, never through a network socket that any process could reach.
channel=$(pgrep -af "$work/stopped.mp4" | grep -o '/[^ ]*/preview-frames-[0-9a-f]*' | head -1)
if [ -z "$channel" ]; then
    fail "no channel folder beside the encoder: $(pgrep -af "$work/stopped.mp4")"
else
    [ "$(stat -c '%a %u' "$channel")" = "700 $(id -u)" ] ||
        fail "the channel's folder has mode and owner $(stat -c '%a %u' "$channel"), not 700 $(id -u)"
    [ -p "$channel/frames" ] && [ "$(stat -c %a "$channel/frames")" = 600 ] ||
        fail "no FIFO of mode 600 in the channel's folder: $(ls -la "$channel")"
fi
# (Wine's sockets belong to its server, shared with other programs: the child's end is the telling one.)
for child in $(pgrep -f "$work/stopped.mp4"); do
    ss -Htanp | grep -F "pid=$child," && fail "the render's process $child has a TCP socket"
done
kill -INT "$pid"
wait "$pid"
status=$?
tr -d '\r' <"$work/stderr" >"$work/err.txt"
expect_status 130
grep -qF "no contact sheet and no movie" "$work/err.txt" || fail "no stop message: $(cat "$work/err.txt")"
expect_no_output "$work/stopped.mp4"
pgrep -f "$work/stopped.mp4" >/dev/null && fail "the encoder still runs after the stop"
[ -n "$channel" ] && [ -e "$channel" ] && fail "the channel's folder is left after the stop: $channel"

#  names ---------------------------------------------------------------------------

case_name="names outside ASCII"
cp "$IN" "$work/été 中文.png"
preview render "$MIX" --in "$work/été 中文.png" --out "$OUT" --frames 3 --output "$work/出力" \
    --movie "$work/été 中文.mp4"
expect_status 0
[ "$(frames_of "$work/été 中文.mp4")" = 3 ] || fail "no movie of 3 frames under its name"
[ -e "$work/出力/frame_002.png" ] || fail "no frames in the folder of that name"
grep -qF "movie written to $work/été 中文.mp4" "$work/out.txt" || fail "the name is garbled: $(cat "$work/out.txt")"
[ -z "$(find "$work" -name '*.part*')" ] || fail "left behind: $(find "$work" -name '*.part*')"
preview render "$MIX" --in "$work/missing 中文.png" --out "$OUT" --output "$work/never"
expect_error "$work/missing 中文.png"
mkdir -p "$work/插件"
cp "$MIX" "$work/插件/"
preview describe "$work/插件/mixfade.tra"
expect_status 0
grep -qx "name: Cross Fade" "$work/out.txt" || fail "the plug-in in $work/插件 was not described: $(cat "$work/err.txt")"
# The matte reads its control image through a path in the ANSI code page.
preview setup "$BIN/greymatte.tra" --settings "$work/matte.settings" --control "$work/été 中文.png"
expect_status 0
preview render "$BIN/greymatte.tra" --in "$IN" --out "$OUT" --frames 3 --settings "$work/matte.settings" \
    --output "$work/matte"
expect_status 0
grep -qF "is missing" "$work/err.txt" && fail "the matte did not find its control image: $(cat "$work/err.txt")"
differ "$work/matte/frame_001.png" "$IN"

case_name="names with a percent sign"
mkdir -p "$work/pct"
cp "$IN" "$work/pct/100%.png"
for n in 0 1 2; do cp "$OUT" "$work/pct/50%_00$n.png"; done
while IFS='|' read -r name given count; do
    case_name="names with a percent sign: $name"
    preview render "$MIX" --in "$given" --out "$work/pct/50%%_%03d.png" --output "$work/pct_out"
    expect_status 0
    [ "$(find "$work/pct_out" -name 'frame_*.png' | wc -l)" -eq "$count" ] || fail "not $count frames"
done <<EOF
a plain name|$work/pct/100%.png|3
a plain name written with %%|$work/pct/100%%.png|3
EOF

# The channels of every render above, joins, failures and the stop alike, are
# gone (another test's render may still be using its own for a moment).
case_name="no frame channel is left behind"
for channel in $(find "$temp" -maxdepth 1 -name 'preview-frames-*' -newer "$work/started"); do
    for _ in $(seq 100); do
        [ -e "$channel" ] || break
        sleep 0.1
    done
    [ -e "$channel" ] && fail "left behind: $channel"
done

echo "preview movie tests: $failures failures"
[ "$failures" -eq 0 ]

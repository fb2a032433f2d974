#!/usr/bin/env bash
# How the preview host guides its user, through its command line under Wine:
# help, the list of plug-ins, names as a user types them, and pictures it
# cannot render.
#   preview_usage_test.sh BIN_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

#  help -------------------------------------------------------------------------

# Each line "words|whose usage|what it starts with": help asked for in every
# way is printed on standard output, with exit code 0; "all" is the whole usage.
while IFS='|' read -r words whose first; do
    case_name="help: $words"
    # shellcheck disable=SC2086 # the words are the command line
    preview $words
    expect_status 0
    [ "$(head -n 1 "$work/out.txt")" = "$first" ] || fail "the help starts \"$(head -n 1 "$work/out.txt")\""
    [ -s "$work/err.txt" ] && fail "help wrote to the error output: $(cat "$work/err.txt")"
    for command in describe setup render list; do
        if [ "$whose" = all ]; then
            grep -q "preview $command" "$work/out.txt" || fail "the usage leaves out $command"
        elif [ "$whose" != "$command" ]; then
            grep -q "preview $command" "$work/out.txt" && fail "the help of $whose shows $command"
        fi
    done
done <<EOF2
--help|all|usage: preview describe PLUGIN [--icon FILE.png]
-h|all|usage: preview describe PLUGIN [--icon FILE.png]
help|all|usage: preview describe PLUGIN [--icon FILE.png]
help render|render|usage: preview render PLUGIN --in PICTURE|CLIP --out PICTURE|CLIP [--output DIR]
render --help|render|usage: preview render PLUGIN --in PICTURE|CLIP --out PICTURE|CLIP [--output DIR]
render iris --in x.png -h|render|usage: preview render PLUGIN --in PICTURE|CLIP --out PICTURE|CLIP [--output DIR]
setup -h|setup|usage: preview setup PLUGIN --settings FILE [--key NAME=TIME:VALUE,...]...
describe --help|describe|usage: preview describe PLUGIN [--icon FILE.png]
list --help|list|usage: preview list
EOF2

# Each line "words|exit code|what the error output says".
while IFS='|' read -r words code message; do
    case_name="usage error: $words"
    # shellcheck disable=SC2086 # the words are the command line
    preview $words
    expect_status "$code"
    grep -qF -- "$message" "$work/err.txt" || fail "the error output does not say \"$message\": $(cat "$work/err.txt")"
done <<EOF2
rendr iris|2|unknown command "rendr" (did you mean render?)
wipe iris|2|unknown command "wipe"
render|2|render needs a plug-in
list iris|2|list takes no arguments
render mixfade --frame 3|2|unknown option --frame for render (did you mean --frames?)
render mixfade --colour red|2|(see preview render --help)
describe irsi|1|cannot find the plug-in irsi: no such file here or beside the preview host (did you mean iris?)
describe scater.tra|1|(did you mean scatter?)
describe $work/irsi.tra|1|cannot find the plug-in $work/irsi.tra: no such file
EOF2

#  the plug-ins by name -----------------------------------------------------------

for words in list describe; do
    case_name="$words lists the plug-ins"
    preview $words
    expect_status 0
    while IFS='|' read -r file name; do
        grep -q "^$file  *$name: This" "$work/out.txt" || fail "no line for $file ($name): $(cat "$work/out.txt")"
    done <<EOF2
glowfade|Luminance Fade
greymatte|Black To White
iris|iris
mixfade|Cross Fade
scatter|scatter
EOF2
done

# Each line "as typed|the describe name": names beside the preview host match
# without regard to case and to the .tra ending; a path may leave the ending out.
while IFS='|' read -r typed name; do
    case_name="plug-in named $typed"
    preview describe "$typed"
    expect_status 0
    grep -qx "name: $name" "$work/out.txt" || fail "not $name: $(cat "$work/out.txt") $(cat "$work/err.txt")"
done <<EOF2
iris|iris
IRIS|iris
Iris.TRA|iris
scatter.tra|scatter
$BIN/mixfade|Cross Fade
$BIN/GreyMatte.Tra|Black To White
EOF2

case_name="the terminal's line endings"
preview describe mixfade
expect_status 0
grep -q $'\r' "$work/stdout" && fail "the output ends its lines in CR LF under Wine"
[ "$(wc -l <"$work/stdout")" -ge 3 ] || fail "the output is not lines: $(od -c "$work/stdout" | head -3)"

#  describe: defaults, units and which way they run -----------------------------------

# Each line "plug-in|a line describe prints".
while IFS='|' read -r plugin line; do
    case_name="describe $plugin"
    preview describe "$plugin"
    expect_status 0
    grep -qF -- "$line" "$work/out.txt" || fail "no line \"$line\": $(cat "$work/out.txt")"
done <<EOF2
iris|"Radius": a number from 0 to 200, by default 0 at the start and 50 at the end; per cent of the diagonal
iris|"Center, X": a number from -150 to 150, by default -30 at the start and 0 at the end; per cent of the width
iris|"Angle": a number from 0 to 360, by default 0 at the start and 0 at the end; degrees
iris|runs: by default the iris opens from nothing (the In picture)
scatter|"Threshold": a whole number from 0 to 255, by default 0 at the start and 255 at the end; 0 shows the Out picture
scatter|the preview renders with --key Threshold=0:255,1000:0, from the In picture to the Out picture
glowfade|by default --source out --direction white-to-black (the Out picture's bright pixels change first)
greymatte|by default --edge feathered --direction black-to-white --control
greymatte|blk2whte.bmp
mixfade|runs: from the In picture to the Out picture
EOF2

#  the progress bar ---------------------------------------------------------------

# The bar is drawn over itself with carriage returns; its states are the pieces between them.
bar_states() { tr '\r' '\n' <"$work/stderr" | grep '^\['; }

case_name="one progress bar over the whole render"
preview render mixfade --in "$IN" --out "$OUT" --frames 4 --size 320x180 --progress always --output "$work/bar"
expect_status 0
bar_states | grep -q '^\[#\+\.*\] 0/4 frames' || fail "the bar did not move within the first frame: $(bar_states)"
bar_states | grep -Eq '^\[[#.]*\] 2/4 frames, [0-9.]+ (fps|s a frame), [0-9:]+ left' || fail "no frames, pace and time left: $(bar_states)"
last=$(tr '\r' '\n' <"$work/stderr" | grep -v '^ *$' | tail -n 1)
[[ "$last" =~ ^\[#{30}\]\ 4/4\ frames,\ [0-9.]+\ (fps|s\ a\ frame),\ done\ in\ [0-9:]+$ ]] || fail "the bar ends \"$last\""
[ "$(tail -c 1 "$work/stderr" | od -An -c | tr -d ' ')" = '\n' ] || fail "the bar's line is not ended"

for when in never auto; do
    case_name="no progress bar: --progress $when, the error output a file"
    preview render mixfade --in "$IN" --out "$OUT" --frames 2 --size 32x18 --progress "$when" --output "$work/nobar"
    expect_status 0
    grep -q $'\r' "$work/stderr" && fail "a bar was drawn: $(od -c "$work/stderr" | head -3)"
done

#  what would go wrong without a word ---------------------------------------------------

# Sequences: In of 5 pictures, Out of 3, and In with a gap after its third.
mkdir -p "$work/seqs"
for n in 1 2 3 4 5; do cp "$IN" "$work/seqs/in_$n.png"; done
for n in 1 2 3; do cp "$OUT" "$work/seqs/out_$n.png"; done
for n in 1 2 3 5; do cp "$IN" "$work/seqs/gap_$n.png"; done
printf 'not a picture' >"$work/junk.png"
SEQ_IN="--in $work/seqs/in_%d.png"
GAP_IN="--in $work/seqs/gap_%d.png"
# Each line "case|exit code|what the error output says|frames written|more
# arguments": without --keep-going it stops and writes nothing; with it, it
# says the same and renders what has pictures.
while IFS='|' read -r name code message frames args; do
    case_name="silent no more: $name"
    rm -rf "$work/told"
    eval "preview render mixfade --size 32x18 --output ${work@Q}/told $args"
    if [ "$code" = 1 ]; then
        expect_error "$message"
        expect_no_output "$work/told"
    else
        expect_status 0
        if [ -z "$message" ]; then
            grep -qF "cut short" "$work/err.txt" && fail "a warning where the user chose: $(cat "$work/err.txt")"
        else
            grep -qF -- "$message" "$work/err.txt" || fail "the error output does not say \"$message\": $(cat "$work/err.txt")"
        fi
        [ "$(frames_in "$work/told")" -eq "$frames" ] || fail "$(frames_in "$work/told") frames, not $frames"
    fi
done <<EOF2
sequences of different lengths|1|the In sequence has 5 pictures and the Out sequence 3|0|$SEQ_IN --out $work/seqs/out_%d.png
the same, asked to go on|0|the In sequence has 5 pictures and the Out sequence 3|3|$SEQ_IN --out $work/seqs/out_%d.png --keep-going
the same, the length given|0||3|$SEQ_IN --out $work/seqs/out_%d.png --frames 3
a gap in the In sequence|1|$work/seqs/gap_4.png is missing|0|$GAP_IN --out $OUT
the same, asked to go on|0|$work/seqs/gap_4.png is missing|3|$GAP_IN --out $OUT --keep-going
a gap in the Out sequence|1|$work/seqs/gap_4.png is missing|0|--in $IN --out $work/seqs/gap_%d.png
EOF2

# A control image the media library cannot read leaves every frame the In picture.
convert "$IN" -resize 32x18! "$work/in_32.png"
convert "$OUT" -resize 32x18! "$work/out_32.png"
case_name="silent no more: an unreadable control image"
preview render greymatte --in "$work/in_32.png" --out "$work/out_32.png" --frames 2 --control "$work/junk.png" --output "$work/told"
expect_error "the control image"
grep -qF "junk.png cannot be read: Black To White keeps the In picture in every frame" "$work/err.txt" ||
    fail "the error does not say what is wrong: $(cat "$work/err.txt")"
expect_no_output "$work/told"
preview render greymatte --in "$work/in_32.png" --out "$work/out_32.png" --frames 2 --control "$work/junk.png" --output "$work/told" \
    --keep-going
expect_status 0
grep -qF "junk.png cannot be read" "$work/err.txt" || fail "no word of the control image: $(cat "$work/err.txt")"
same_pixels "$work/told/frame_001.png" "$work/in_32.png"
case_name="silent no more: a setup with an unreadable control image"
preview setup greymatte --settings "$work/junk_control.settings" --control "$work/junk.png"
expect_error "junk.png cannot be read"
grep -qF "nothing is saved" "$work/err.txt" || fail "the error does not say nothing is saved: $(cat "$work/err.txt")"
expect_no_output "$work/junk_control.settings"

#  pictures of another shape ---------------------------------------------------------

# A portrait picture of three bands, red over green over blue, fitted to
# landscape frames: the first frame of the cross fade is the In picture fitted.
convert -size 20x14 xc:red -size 20x12 xc:lime -size 20x14 xc:blue -append "$work/portrait.png"
# Letterboxed: scaled to 10x20 (each band half as tall) in the middle of black.
convert -size 40x20 xc:black \
    \( -size 10x7 xc:red -size 10x6 xc:lime -size 10x7 xc:blue -append \) -geometry +15+0 -composite "$work/boxed.png"
# Cropped: the middle 20x10 of the picture, all green, scaled up.
convert -size 40x20 xc:lime "$work/cropped.png"
# Stretched: each band as tall as a third of the frame, give or take a row.
convert -size 40x7 xc:red -size 40x6 xc:lime -size 40x7 xc:blue -append "$work/stretched.png"
while IFS='|' read -r fit expected verb; do
    case_name="--fit $fit"
    preview render mixfade --in "$work/portrait.png" --out "$OUT" --size 40x20 --frames 2 --fit "$fit" --output "$work/fit_$fit"
    expect_status 0
    same_pixels "$work/fit_$fit/frame_000.png" "$expected"
    grep -qF "$verb the In picture to the frame size" "$work/err.txt" || fail "no word of the fit: $(cat "$work/err.txt")"
done <<EOF2
letterbox|$work/boxed.png|letterboxing
pad|$work/boxed.png|letterboxing
crop|$work/cropped.png|cropping
scale|$work/stretched.png|scaling
EOF2
failing_renders "--fit" mixfade --in "$work/portrait.png" --out "$OUT" --size 40x20 <<EOF2
refuse|$work/portrait.png is 20x40, the frames 40x20: give pictures of one size|--fit refuse
an unknown fit|--fit takes scale, letterbox (or pad), crop or refuse, not "fill"|--fit fill
EOF2

#  sizes it can hold, and those it cannot ------------------------------------------------

# Every size the command line takes renders; the others are refused before
# anything is written.
convert -size 6000x6000 xc:gray "$work/huge.png"
failing_renders "sizes beyond what it holds" mixfade --frames 2 <<EOF2
a square of 8192|--size 8192x8192, more pixels than the preview renders: at most 33554432|--in $IN --out $OUT --size 8192x8192
the longest sides|--size 16384x16384, more pixels|--in $IN --out $OUT --size 16384x16384
one side too long|--size takes WIDTHxHEIGHT, both from 1 to 16384|--in $IN --out $OUT --size 16385x2
an In picture of that size|$work/huge.png is 6000x6000, more pixels than the preview renders|--in $work/huge.png --out $OUT
an Out picture of that size|$work/huge.png is 6000x6000, more pixels|--in $IN --out $work/huge.png --size 64x36
EOF2

case_name="the largest frames it takes"
preview render mixfade --in "$IN" --out "$OUT" --frames 1 --size 8192x4096 --output "$work/largest"
expect_status 0
[ "$(size_of "$work/largest/frame_000.png")" = "8192 4096" ] || fail "the frame is \"$(size_of "$work/largest/frame_000.png")\""

# A long render's sheet holds a bounded number of its frames and says so.
case_name="the contact sheet of a long render"
preview render mixfade --in "$IN" --out "$OUT" --frames 150 --size 8x6 --output "$work/long"
expect_status 0
[ "$(frames_in "$work/long")" -eq 150 ] || fail "$(frames_in "$work/long") frames, not 150"
[ "$(size_of "$work/long/contact_sheet.png")" = "$(sheet_size 8 6 100)" ] ||
    fail "the sheet is \"$(size_of "$work/long/contact_sheet.png")\", not the size of 100 tiles"
grep -qF "the contact sheet shows 100 of the 150 frames" "$work/out.txt" || fail "no word of the sheet: $(cat "$work/out.txt")"

#  pictures it cannot render --------------------------------------------------------

# A PGM and a BMP without a single pixel.
printf 'P5\n0 5\n255\n' >"$work/empty.pgm"
{
    printf 'BM\x36\0\0\0\0\0\0\0\x36\0\0\0'                 # file header: 54 bytes, pixels at 54
    printf '\x28\0\0\0\0\0\0\0\1\0\0\0\1\0\x18\0'           # 40-byte header: width 0, height 1, 24 bits
    printf '\0\0\0\0\0\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0'
} >"$work/empty.bmp"
failing_renders "pictures without pixels" mixfade --frames 2 <<EOF2
In PGM of no columns|$work/empty.pgm|--in $work/empty.pgm --out $OUT
Out PGM of no columns|$work/empty.pgm|--in $IN --out $work/empty.pgm
In BMP of width 0|$work/empty.bmp|--in $work/empty.bmp --out $OUT
Out BMP of width 0|$work/empty.bmp|--in $IN --out $work/empty.bmp
In PGM at a given size|$work/empty.pgm|--in $work/empty.pgm --out $OUT --size 64x36
EOF2

echo "preview usage tests: $failures failures"
[ "$failures" -eq 0 ]

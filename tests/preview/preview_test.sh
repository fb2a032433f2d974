#!/usr/bin/env bash
# Runs the preview host as a user runs it, through its command line under
# Wine, and checks what it writes and how it fails.
#   preview_test.sh BIN_DIR SOURCE_DIR
# Pictures are compared pixel by pixel through ImageMagick's raw RGBA output.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

#  describe and the bad plug-ins ---------------------------------------------

case_name="usage"
preview
expect_status 2
grep -q "usage: preview describe" "$work/err.txt" || fail "no usage text"

case_name="describe"
preview describe "$BIN/mixfade.tra" --icon "$work/icon.png"
expect_status 0
grep -qx "name: Cross Fade" "$work/out.txt" || fail "name missing: $(cat "$work/out.txt")"
grep -qx "description: This transition will do a smooth fade from one image to the next." "$work/out.txt" ||
    fail "description missing: $(cat "$work/out.txt")"
[ "$(size_of "$work/icon.png")" = "80 60" ] || fail "icon is \"$(size_of "$work/icon.png")\", not 80 60"

case_name="describe lists the editor's parameters"
preview describe "$BIN/iris.tra"
expect_status 0
grep -qF '"Radius": a number from 0 to 200, by default 0 at the start and 50 at the end' "$work/out.txt" ||
    fail "no Radius line: $(cat "$work/out.txt")"
preview describe "$BIN/scatter.tra"
grep -qF '"Threshold": a whole number from 0 to 255' "$work/out.txt" || fail "no Threshold line: $(cat "$work/out.txt")"

case_name="describe without an icon"
preview describe "$BIN/noicon.tra" --icon "$work/none.png"
expect_error "has no icon"
expect_no_output "$work/none.png"

printf 'not a library' >"$work/text.tra"
mkdir -p "$work/folder.tra"
while IFS='|' read -r what plugin message; do
    case_name="bad plug-in: $what"
    preview describe "$plugin"
    expect_error "$message"
    grep -qF -- "$plugin" "$work/err.txt" || fail "error does not name $plugin"
done <<EOF
missing file|$work/missing.tra|no such file
a folder|$work/folder.tra|no such file
not a library|$work/text.tra|not a transition plug-in
a library without ENTRYPOINT|$BIN/callback.dll|has no ENTRYPOINT
describe answers an error|$BIN/describe_fails.tra|answered describe with the error code 1
EOF

#  bad render input -------------------------------------------------------------

printf 'not a picture' >"$work/text.png"
printf 'damaged' >"$work/damaged.settings"
MIX="$BIN/mixfade.tra"
failing_renders "bad input" "$MIX" <<EOF
missing In picture|$work/missing.png|--in $work/missing.png --out $OUT
unreadable Out picture|$work/text.png|--in $IN --out $work/text.png
no In picture|--in PICTURE is required|--out $OUT
zero frames|--frames|--in $IN --out $OUT --frames 0
frames not a number|--frames|--in $IN --out $OUT --frames ten
zero size|--size|--in $IN --out $OUT --size 0x0
size not WxH|--size|--in $IN --out $OUT --size big
bad field order|--interlaced|--in $IN --out $OUT --interlaced both
key list does not parse|--key "Threshold=0:0,x"|--in $IN --out $OUT --key Threshold=0:0,x
key times not increasing|key times must increase|--in $IN --out $OUT --key Radius=0:0,500:1,400:2,1000:3
key list not ending at 1000|the last at time 1000|--in $IN --out $OUT --key Radius=0:0,500:1
settings for a plug-in without any|keeps no settings|--in $IN --out $OUT --settings $work/damaged.settings
missing settings file|$work/none.settings|--in $IN --out $OUT --settings $work/none.settings
keys for a plug-in without any|Cross Fade keeps no settings|--in $IN --out $OUT --key Radius=0:0,1000:1
sequence without its first picture|$work/seq_%03d.png|--in $work/seq_%03d.png --out $OUT
pattern with two numbers|one %d|--in $work/a_%d_%d.png --out $OUT
movie of an unknown kind|.mp4 or .gif|--in $IN --out $OUT --movie $work/never.avi
EOF

case_name="unknown option"
preview render "$MIX" --in "$IN" --out "$OUT" --output "$work/never" --colour red
expect_status 2
grep -qF -- "--colour" "$work/err.txt" || fail "error does not name --colour"

case_name="pictures of different sizes, refused"
convert "$OUT" -resize 320x180! "$work/small.png"
preview render "$MIX" --in "$IN" --out "$work/small.png" --output "$work/never" --fit refuse
expect_error "$work/small.png is 320x180, the frames 640x360"
expect_no_output "$work/never"

case_name="output folder is a file"
printf 'x' >"$work/afile"
preview render "$MIX" --in "$IN" --out "$OUT" --output "$work/afile"
expect_error "$work/afile"

#  renders ----------------------------------------------------------------------

case_name="render"
preview render "$MIX" --in "$IN" --out "$OUT" --frames 7 --output "$work/mix"
expect_status 0
[ "$(frames_in "$work/mix")" -eq 7 ] || fail "$(frames_in "$work/mix") frames, not 7"
same_pixels "$work/mix/frame_000.png" "$IN"
same_pixels "$work/mix/frame_006.png" "$OUT"
differ "$work/mix/frame_003.png" "$IN"
differ "$work/mix/frame_003.png" "$OUT"
[ "$(size_of "$work/mix/contact_sheet.png")" = "$(sheet_size 640 360 7)" ] ||
    fail "contact sheet is \"$(size_of "$work/mix/contact_sheet.png")\", not $(sheet_size 640 360 7)"

case_name="render again into the same folder"
preview render "$MIX" --in "$IN" --out "$OUT" --frames 3 --output "$work/mix"
expect_status 0
[ "$(frames_in "$work/mix")" -eq 3 ] || fail "$(frames_in "$work/mix") frames, not 3: the earlier render's were kept"
same_pixels "$work/mix/frame_002.png" "$OUT"

case_name="pictures of different sizes, scaled"
preview render "$MIX" --in "$IN" --out "$work/small.png" --frames 2 --output "$work/scaled"
expect_status 0
grep -qF "scaling the Out picture" "$work/err.txt" || fail "no scaling message: $(cat "$work/err.txt")"
[ "$(size_of "$work/scaled/frame_001.png")" = "640 360" ] || fail "frames are not the In picture's size"

case_name="render at a given size"
preview render "$MIX" --in "$IN" --out "$OUT" --frames 12 --size 50x30 --output "$work/sized"
expect_status 0
[ "$(size_of "$work/sized/frame_011.png")" = "50 30" ] || fail "frame is \"$(size_of "$work/sized/frame_011.png")\""
[ "$(size_of "$work/sized/contact_sheet.png")" = "$(sheet_size 50 30 12)" ] ||
    fail "contact sheet is \"$(size_of "$work/sized/contact_sheet.png")\", not $(sheet_size 50 30 12)"

# interlace_check NAME PLUGIN REFERENCE FIELD ARGS...: renders two 40 x 10 frames
# with each field order; in frame 0 picture row 4 or 5 (from the top; row 4 is
# in the top field) belongs to FIELD (first or second) and must equal that row
# of REFERENCE, while the row of the other field must not.
convert "$IN" -resize 40x10! "$work/in_small.png"
convert "$OUT" -resize 40x10! "$work/out_small.png"
interlace_check() {
    local name=$1 plugin=$2 reference=$3 field=$4
    shift 4
    for order in top-first bottom-first; do
        case_name="interlaced $order: $name"
        preview render "$plugin" --in "$work/in_small.png" --out "$work/out_small.png" --frames 2 \
            --interlaced "$order" --output "$work/$name.$order" "$@"
        expect_status 0
        local same=4 other=5
        [ "$order" = bottom-first ] && same=5 other=4
        [ "$field" = second ] && { local t=$same; same=$other; other=$t; }
        row_matches "$work/$name.$order/frame_000.png" "$reference" $same 40 ||
            fail "row $same, in the $field field, is not that of $reference"
        row_matches "$work/$name.$order/frame_000.png" "$reference" $other 40 &&
            fail "row $other, in the other field, is that of $reference"
    done
}
# The first field of frame 0 is at time 0: the cross fade shows the In picture there.
interlace_check mixfade "$MIX" "$work/in_small.png" first

case_name="numbered sequences"
mkdir -p "$work/seq"
for n in 1 2 3 4; do convert "$IN" -resize 64x36! -fill white -draw "rectangle 0,0 $((n * 10)),5" "$work/seq/in_00$n.png"; done
preview render "$MIX" --in "$work/seq/in_%03d.png" --out "$OUT" --output "$work/seqout"
expect_status 0
grep -qF "scaling the Out picture" "$work/err.txt" || fail "no scaling message: $(cat "$work/err.txt")"
[ "$(frames_in "$work/seqout")" -eq 4 ] || fail "$(frames_in "$work/seqout") frames, not the sequence's 4"
same_pixels "$work/seqout/frame_000.png" "$work/seq/in_001.png"
preview render "$MIX" --in "$work/seq/in_%03d.png" --out "$OUT" --frames 5 --output "$work/never"
expect_error "$work/seq/in_005.png"
expect_no_output "$work/never"

#  the user's files ---------------------------------------------------------------

# Each line "case|making the user's files in \$D|render arguments|the error, or
# ok": the render must leave every file that was in D before it as it was.
keep_mine=0
while IFS='|' read -r name making args expected; do
    case_name="the user's files are left alone: $name"
    keep_mine=$((keep_mine + 1))
    D="$work/mine$keep_mine"
    mkdir -p "$D"
    eval "$making"
    (cd "$D" && find . -type f -exec md5sum {} + | sort) >"$work/before.md5"
    eval "preview render ${MIX@Q} $args"
    if [ "$expected" = ok ]; then
        expect_status 0
        [ -e "$D/frame_002.png" ] || fail "the render wrote no frames"
    else
        expect_error "$expected"
    fi
    (cd "$D" && md5sum --quiet -c "$work/before.md5" >"$work/md5.txt" 2>&1) ||
        fail "files of the folder were changed or removed: $(head -3 "$work/md5.txt")"
done <<EOF
the In sequence in the output folder|for n in 0 1 2; do cp "\$IN" "\$D/frame_00\$n.png"; done|--in "\$D/frame_%03d.png" --out "\$OUT" --output "\$D"|frame_000.png is an input of this render
frames of other names|cp "\$IN" "\$D/frame_999.png"; cp "\$IN" "\$D/frame_0001.png"|--in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|ok
a frame of a name the render writes|cp "\$OUT" "\$D/frame_001.png"|--in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|frame_001.png was not written by an earlier render
a contact sheet|cp "\$OUT" "\$D/contact_sheet.png"|--in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|contact_sheet.png was not written
a partial file of a name the render writes|cp "\$OUT" "\$D/frame_000.png.part"|--in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|frame_000.png.part was not written
a file of the record's name that is no record|echo mine >"\$D/preview_written.txt"|--in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|preview_written.txt is not the preview host's record
an earlier render, then a damaged input|preview render "\$MIX" --in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|--in "\$work/text.png" --out "\$OUT" --output "\$D"|text.png
an earlier render, then a missing sequence picture|preview render "\$MIX" --in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|--in "\$work/seq/in_%03d.png" --out "\$OUT" --frames 9 --output "\$D"|in_005.png
an earlier render, then a sequence with a cut-short picture|preview render "\$MIX" --in "\$IN" --out "\$OUT" --frames 3 --output "\$D"; mkdir -p "\$work/cut"; cp "\$IN" "\$work/cut/in_0.png"; head -c 1500 "\$IN" >"\$work/cut/in_1.png"|--in "\$work/cut/in_%d.png" --out "\$OUT" --output "\$D"|in_1.png
an earlier render as the In sequence|preview render "\$MIX" --in "\$IN" --out "\$OUT" --frames 3 --output "\$D"|--in "\$D/frame_%03d.png" --out "\$OUT" --output "\$D"|frame_000.png is an input of this render
EOF
# The user's partial file above would look like one left behind by a failure.
rm -rf "$work"/mine*

# Under Wine the preview host finds the system's ffmpeg in /usr/bin or /usr/local/bin.
if [ -x /usr/bin/ffmpeg ] || [ -x /usr/local/bin/ffmpeg ]; then
    for kind in gif mp4; do
        case_name="movie ($kind)"
        preview render "$MIX" --in "$IN" --out "$OUT" --frames 4 --size 64x36 --movie "$work/movie.$kind" \
            --output "$work/movie_frames"
        expect_status 0
        count=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$work/movie.$kind")
        [ "$count" = 4 ] || fail "the movie has \"$count\" frames, not 4"
    done
    case_name="the user's files are left alone: a movie of the user's file's name"
    echo mine >"$work/mine.mp4"
    preview render "$MIX" --in "$IN" --out "$OUT" --frames 2 --movie "$work/mine.mp4" \
        --output "$work/never"
    expect_error "mine.mp4 was not written by an earlier render"
    [ "$(cat "$work/mine.mp4")" = mine ] || fail "the user's mine.mp4 was changed"
    expect_no_output "$work/never"
else
    case_name="movie without ffmpeg"
    preview render "$MIX" --in "$IN" --out "$OUT" --frames 2 --movie "$work/m.gif" --output "$work/never"
    expect_error "ffmpeg"
    expect_no_output "$work/never"
fi

#  settings --------------------------------------------------------------------

# round_trip NAME PLUGIN ARGS...: setup with ARGS saves a settings file; a render
# with that file and a render with ARGS on its own command line give the same frames.
round_trip() {
    local name=$1 plugin=$2
    shift 2
    case_name="settings saved and reused: $name"
    preview setup "$plugin" --settings "$work/$name.settings" "$@"
    expect_status 0
    preview render "$plugin" --in "$IN" --out "$OUT" --frames 5 --size 64x36 --settings "$work/$name.settings" \
        --output "$work/$name.saved"
    expect_status 0
    preview render "$plugin" --in "$IN" --out "$OUT" --frames 5 --size 64x36 "$@" --output "$work/$name.given"
    expect_status 0
    for frame in "$work/$name.given"/frame_*.png; do same_pixels "$work/$name.saved/${frame##*/}" "$frame"; done
}

SCATTER="$BIN/scatter.tra"
round_trip scatter "$SCATTER" --key "Threshold=0:255,600:100,1000:0"
[ "$(stat -c %s "$work/scatter.settings")" -eq $((8 + 4 + 3 * 8)) ] ||
    fail "the scatter settings are $(stat -c %s "$work/scatter.settings") bytes, not one parameter of 3 keys"

case_name="scatter at threshold 255 keeps the In picture"
convert "$IN" -resize 64x36! "$work/in_64.png"
preview render "$SCATTER" --in "$work/in_64.png" --out "$OUT" --frames 3 --key "Threshold=0:255,1000:255" \
    --output "$work/scatter_in"
expect_status 0
same_pixels "$work/scatter_in/frame_002.png" "$work/in_64.png"

# The editor's default keys run from Out to In; the preview's default runs from In to Out.
case_name="scatter without settings"
convert "$OUT" -resize 64x36! "$work/out_64.png"
preview render "$SCATTER" --in "$work/in_64.png" --out "$work/out_64.png" --frames 3 --output "$work/scatter_default"
expect_status 0
grep -qF "runs with --key Threshold=0:255,1000:0, from the In picture to the Out picture" "$work/err.txt" ||
    fail "no note on the default keys: $(cat "$work/err.txt")"
same_pixels "$work/scatter_default/frame_000.png" "$work/in_64.png"
same_pixels "$work/scatter_default/frame_002.png" "$work/out_64.png"

head -c 20 "$work/scatter.settings" >"$work/short.settings"
printf 'SYEK\6\0\0\0' >"$work/six.settings"
failing_renders "bad settings" "$SCATTER" --in "$IN" --out "$OUT" <<EOF
cut short|does not fit scatter: parameter 1 claims 3 keys|--settings $work/short.settings
another plug-in's block|holds 6 parameters where scatter has 1|--settings $work/six.settings
a folder|it is a folder|--settings $work
settings and keys at once|cannot go with --key|--settings $work/scatter.settings --key Threshold=0:0,1000:1
value out of range|value 300 is outside "Threshold"'s range 0 to 255|--key Threshold=0:0,1000:300
value not whole|takes whole numbers, not 2.5|--key Threshold=0:2.5,1000:0
no such parameter|the plug-in has no such parameter (it has "Threshold")|--key Radius=0:0,1000:1
a parameter keyed twice|"Threshold" already has its keys from an earlier --key|--key Threshold=0:0,1000:1 --key threshold=0:5,1000:6
dialog options|for the plug-ins with their own dialogs|--direction white-to-black
EOF

case_name="scatter interlaced"
interlace_check scatter "$SCATTER" "$work/in_small.png" first --key "Threshold=0:255,1000:0"

IRIS="$BIN/iris.tra"
round_trip iris "$IRIS" --key "Radius=0:0,500:30,1000:50" --key "centerx=0:-20,1000:0"
[ "$(stat -c %s "$work/iris.settings")" -eq $((8 + 6 * (4 + 2 * 8) + 8)) ] ||
    fail "the iris settings are $(stat -c %s "$work/iris.settings") bytes, not six parameters with one extra key"

# The iris draws a frame that is not interlaced at the later field's time.
case_name="iris interlaced"
IRIS_KEYS=(--key "Radius=0:0,1000:60" --key "Center, X=0:0,1000:0" --key "Center Y=0:0,1000:0")
preview render "$IRIS" --in "$work/in_small.png" --out "$work/out_small.png" --frames 2 "${IRIS_KEYS[@]}" \
    --output "$work/iris_progressive"
expect_status 0
interlace_check iris "$IRIS" "$work/iris_progressive/frame_000.png" second "${IRIS_KEYS[@]}"

cp "$work/iris.settings" "$work/iris_nan.settings"
printf '\0\0\300\177' | dd of="$work/iris_nan.settings" bs=1 seek=16 conv=notrunc 2>/dev/null
failing_renders "bad iris settings" "$IRIS" --in "$IN" --out "$OUT" <<EOF
a key value that is no number|parameter 1 has a key value that is not a number|--settings $work/iris_nan.settings
another plug-in's block|holds 1 parameters where iris has 6|--settings $work/scatter.settings
value out of range|value 300 is outside "Radius"'s range 0 to 200|--key Radius=0:0,1000:300
EOF

GLOW="$BIN/glowfade.tra"
bytes_of() { od -An -tx1 "$1" | tr -d ' \n'; }
round_trip glowfade "$GLOW" --source in --direction black-to-white
[ "$(bytes_of "$work/glowfade.settings")" = 01000000 ] ||
    fail "the glowfade settings are $(bytes_of "$work/glowfade.settings"), not In's brightness, dark pixels first"
preview setup "$GLOW" --settings "$work/glow_direction.settings" --direction black-to-white
[ "$(bytes_of "$work/glow_direction.settings")" = 00000000 ] ||
    fail "a direction alone gives $(bytes_of "$work/glow_direction.settings"), not the default source with it"

# dialog_setup PLUGIN CAPTION FILE ID...: a setup through the plug-in's own
# dialog, whose controls ID... are clicked from outside.
dialog_setup() {
    local plugin=$1 caption=$2 file=$3
    shift 3
    "${WINE_RUN[@]}" "$BIN/preview.exe" setup "$plugin" --settings "$file" >"$work/stdout" 2>"$work/stderr" &
    local pid=$!
    if ! "${WINE_RUN[@]}" "$BIN/press_buttons.exe" preview.exe "$caption" "$@" >/dev/null 2>"$work/press.txt"; then
        fail "could not answer the dialog: $(tr -d '\r' <"$work/press.txt")"
        pkill -P "$pid"
    fi
    wait "$pid"
    status=$?
    tr -d '\r' <"$work/stderr" >"$work/err.txt"
}


case_name="glowfade setup without a display"
env -u DISPLAY "${WINE_RUN[@]}" "$BIN/preview.exe" setup "$GLOW" --settings "$work/nodisplay.settings" \
    >"$work/stdout" 2>"$work/stderr"
status=$?
tr -d '\r' <"$work/stderr" >"$work/err.txt"
expect_error "needs a display"
expect_no_output "$work/nodisplay.settings"

printf '\1\0\0\0\0' >"$work/five.settings"
failing_renders "bad glowfade settings" "$GLOW" --in "$IN" --out "$OUT" <<EOF
block of another size|is 5 bytes where the block is 4|--settings $work/five.settings
another plug-in's block|does not fit Luminance Fade|--settings $work/scatter.settings
unknown source|--source takes in or out|--source sideways
an option of the other dialog|takes --source and --direction only|--edge hard
keys|has its own dialog: use --source or --direction|--key Threshold=0:0,1000:1
EOF

MATTE="$BIN/greymatte.tra"
# matte_path FILE: the control-image path stored in a matte settings file.
matte_path() { dd if="$1" bs=1 skip=2 2>/dev/null | tr -d '\0'; }
round_trip greymatte "$MATTE" --edge hard --direction white-to-black --control "$IN"
[ "$(bytes_of "$work/greymatte.settings" | cut -c1-4)" = 0001 ] ||
    fail "the matte settings start $(bytes_of "$work/greymatte.settings" | cut -c1-4), not hard and white to black"
[ "$(stat -c %s "$work/greymatte.settings")" -eq 304 ] || fail "the matte settings are not 304 bytes"
case "$(matte_path "$work/greymatte.settings")" in
*'\samples\in.png') ;;
*) fail "the stored control image is \"$(matte_path "$work/greymatte.settings")\"" ;;
esac

case_name="greymatte defaults"
preview setup "$MATTE" --settings "$work/matte_default.settings" --edge feathered
expect_status 0
[ "$(bytes_of "$work/matte_default.settings" | cut -c1-4)" = 0100 ] || fail "not feathered, black to white"
case "$(matte_path "$work/matte_default.settings")" in
*'\blk2whte.bmp') ;;
*) fail "the default control image is \"$(matte_path "$work/matte_default.settings")\"" ;;
esac

# Setups through the plug-ins' own dialogs: each line "case|plug-in|caption|
# the settings file before (a file to copy, or none)|the controls clicked|the
# exit code|the settings' first bytes after (none: no file)". Cancel saves
# nothing and leaves a file as it was; an existing file is what the dialog
# shows first.
preview setup "$GLOW" --settings "$work/glow_in_dark.settings" --source in --direction black-to-white
if [ -n "${DISPLAY:-}" ]; then
    while IFS='|' read -r name plugin caption before controls code expected; do
        case_name="setup through the dialog: $name"
        rm -f "$work/dialog.settings"
        [ "$before" = none ] || cp "$before" "$work/dialog.settings"
        # shellcheck disable=SC2086 # the controls are words
        dialog_setup "$plugin" "$caption" "$work/dialog.settings" $controls
        expect_status "$code"
        grep -qF "dialog of" "$work/err.txt" || fail "no word of the dialog waiting: $(cat "$work/err.txt")"
        if [ "$expected" = none ]; then
            [ -e "$work/dialog.settings" ] && fail "a cancelled dialog saved $(bytes_of "$work/dialog.settings")"
        else
            got=$(bytes_of "$work/dialog.settings" | cut -c1-${#expected})
            [ "$got" = "$expected" ] || fail "the dialog saved $got, not $expected"
        fi
        if [ "$code" = 1 ]; then grep -qF "cancelled" "$work/err.txt" || fail "no word of the cancel: $(cat "$work/err.txt")"; fi
    done <<EOF
glowfade, In's brightness, dark pixels first|$GLOW|Luminance Cross Fade Setup|none|1000 1002 1|0|01000000
glowfade, cancelled: nothing saved|$GLOW|Luminance Cross Fade Setup|none|1000 1002 2|1|none
glowfade, cancelled over a file: the file as it was|$GLOW|Luminance Cross Fade Setup|$work/glow_in_dark.settings|1001 1003 2|1|01000000
glowfade, an existing file shown first|$GLOW|Luminance Cross Fade Setup|$work/glow_in_dark.settings|1|0|01000000
glowfade, an existing file changed|$GLOW|Luminance Cross Fade Setup|$work/glow_in_dark.settings|1003 1|0|01010000
greymatte, hard edge, white to black|$MATTE|Image Transition|none|1003 1004 1|0|0001
greymatte, cancelled: nothing saved|$MATTE|Image Transition|none|1003 1004 2|1|none
greymatte, an existing file shown first|$MATTE|Image Transition|$work/greymatte.settings|1|0|0001
EOF
fi

case_name="greymatte with its control image gone"
cp "$IN" "$work/control.png"
preview setup "$MATTE" --settings "$work/matte_gone.settings" --control "$work/control.png"
rm "$work/control.png"
preview render "$MATTE" --in "$IN" --out "$OUT" --frames 2 --settings "$work/matte_gone.settings" --output "$work/matte_gone"
expect_error "control.png is missing: Black To White keeps the In picture in every frame"
expect_no_output "$work/matte_gone"
preview render "$MATTE" --in "$IN" --out "$OUT" --frames 2 --settings "$work/matte_gone.settings" --output "$work/matte_gone" \
    --keep-going
expect_status 0
grep -qF "control.png is missing" "$work/err.txt" || fail "no note on the missing control image: $(cat "$work/err.txt")"
same_pixels "$work/matte_gone/frame_001.png" "$IN"

head -c 303 "$work/greymatte.settings" >"$work/matte_short.settings"
{ printf '\1\0'; head -c 302 /dev/zero | tr '\0' 'A'; } >"$work/matte_unended.settings"
failing_renders "bad greymatte settings" "$MATTE" --in "$IN" --out "$OUT" <<EOF
block of another size|is 303 bytes where the block is 304|--settings $work/matte_short.settings
path without an end|its control-image path has no end|--settings $work/matte_unended.settings
missing control image|--control $work/missing.png: no such file|--control $work/missing.png
an option of the other dialog|takes --edge, --direction and --control only|--source in
unknown edge|--edge takes feathered or hard|--edge soft
keys|has its own dialog: use --edge, --direction or --control|--key Threshold=0:0,1000:1
EOF

case_name="setup of a plug-in without settings"
preview setup "$MIX" --settings "$work/mix.settings"
expect_error "keeps no settings"
expect_no_output "$work/mix.settings"

#  Ctrl-C ----------------------------------------------------------------------

case_name="Ctrl-C"
"${WINE_RUN[@]}" "$BIN/preview.exe" render "$MIX" --in "$IN" --out "$OUT" --frames 60 --size 2500x2500 \
    --output "$work/stopped" >"$work/stdout" 2>"$work/stderr" &
pid=$!
for _ in $(seq 300); do
    [ -e "$work/stopped/frame_001.png" ] && break
    sleep 0.1
done
# The interrupt goes to the program itself, under the runner.
pkill -INT -P "$pid"
wait "$pid"
status=$?
tr -d '\r' <"$work/stderr" >"$work/err.txt"
expect_status 130
grep -qF "stopped" "$work/err.txt" || fail "no stop message: $(cat "$work/err.txt")"
written=$(frames_in "$work/stopped")
[ "$written" -ge 2 ] && [ "$written" -lt 60 ] || fail "$written frames written"
for frame in "$work"/stopped/frame_*.png; do
    whole_png "$frame" || fail "$frame is not a whole picture"
    [ "$(size_of "$frame")" = "2500 2500" ] || fail "$frame is \"$(size_of "$frame")\""
done
[ -e "$work/stopped/contact_sheet.png" ] && fail "a contact sheet was written for a stopped render"
expect_no_output "$work/never"

echo "preview tests: $failures failures"
[ "$failures" -eq 0 ]

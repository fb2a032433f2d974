#!/usr/bin/env bash
# The preview host under Wine given hostile and damaged pictures: the fuzz
# targets' regression corpus, and every sample picture cut short or with bytes
# overwritten, as its In and Out pictures and as the matte's control image.
# Each is refused with one line that names it and exit code 1, or rendered
# whole.
#   preview_hostile_pictures_test.sh BIN_DIR SOURCE_DIR SAMPLE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
SAMPLES="$3"

mkdir -p "$work/damaged"
for sample in "$SAMPLES"/*; do
    case "$sample" in *.rgba) continue ;; esac
    name=$(basename "$sample")
    size=$(stat -c %s "$sample")
    head -c $((size / 2)) "$sample" >"$work/damaged/half_$name"
    cp "$sample" "$work/damaged/spoilt_$name"
    # Sixteen bytes overwritten a third of the way in: past most headers.
    printf '\xff\x00\xff\x00\x7f\x80\x01\xfe\xff\xff\xff\xff\x00\x00\x00\x00' |
        dd of="$work/damaged/spoilt_$name" bs=1 seek=$((size / 3)) conv=notrunc status=none
done

# refused_or_rendered PICTURE OUTPUT-DIR: the last run refused PICTURE in one
# line, or rendered its frames whole.
refused_or_rendered() {
    if [ "$status" -eq 1 ]; then
        expect_error "$(basename "$1")"
    elif [ "$status" -eq 0 ]; then
        whole_png "$2/frame_001.png" || fail "rendered, but frame_001.png is not whole"
    else
        fail "exit code $status: $(cat "$work/err.txt")"
    fi
}

for picture in "$SRC"/fuzz/regression/picture/* "$work"/damaged/*; do
    case_name="In picture $(basename "$picture")"
    rm -rf "$work/out"
    preview render mixfade --in "$picture" --out "$picture" --frames 2 --output "$work/out"
    refused_or_rendered "$picture" "$work/out"
done

for picture in "$SRC"/fuzz/regression/image_files/* "$work"/damaged/half_*; do
    case_name="control image $(basename "$picture")"
    rm -rf "$work/out"
    preview render greymatte --in "$IN" --out "$OUT" --frames 2 --control "$picture" --output "$work/out"
    refused_or_rendered "$picture" "$work/out"
done

# A top-down BMP (negative height, first row on top) is the picture it holds,
# at its own size: the Out picture as a top-down BMP ends the transition.
case_name="top-down BMP"
convert "$OUT" -type truecolor BMP3:"$work/bottom_up.bmp"
python3 - "$work/bottom_up.bmp" "$work/top_down.bmp" <<'PYTHON'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
offset, = struct.unpack_from("<I", data, 10)
width, height = struct.unpack_from("<ii", data, 18)
row = (width * 3 + 3) // 4 * 4
rows = [data[offset + y * row:offset + (y + 1) * row] for y in range(height)]
struct.pack_into("<i", data, 22, -height)
data[offset:offset + row * height] = b"".join(reversed(rows))
open(sys.argv[2], "wb").write(data)
PYTHON
rm -rf "$work/out"
preview render mixfade --in "$IN" --out "$work/top_down.bmp" --frames 2 --output "$work/out"
expect_status 0
[ -s "$work/err.txt" ] && fail "a note for a picture of the frames' size: $(cat "$work/err.txt")"
same_pixels "$work/out/frame_001.png" "$OUT"

echo "preview hostile picture tests: $failures failures"
[ "$failures" -eq 0 ]

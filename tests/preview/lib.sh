# The shared part of the preview host's command-line tests: a scratch folder,
# the sample pictures, and the helpers that run the host and check what it
# wrote. Sourced by each test script with BIN_DIR and SOURCE_DIR as its arguments.
set -u
BIN="$1"
SRC="$2"
export WINEDEBUG=-all
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
# Every Windows program runs through the build's one Wine runner.
WINE_RUN=(bash "$SRC/cmake/wine-run.sh")
IN="$SRC/samples/in.png"
OUT="$SRC/samples/out.png"

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

# preview ARGS...: runs the host; sets status, and the files out.txt, err.txt.
# Wine's services would keep a pipe open, so the output goes through files.
preview() {
    "${WINE_RUN[@]}" "$BIN/preview.exe" "$@" >"$work/stdout" 2>"$work/stderr"
    status=$?
    tr -d '\r' <"$work/stdout" >"$work/out.txt"
    tr -d '\r' <"$work/stderr" >"$work/err.txt"
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit code $status, expected $1; stderr: $(cat "$work/err.txt")"
}

# expect_error TEXT: exit code 1 and one line on stderr that contains TEXT.
expect_error() {
    expect_status 1
    local lines
    lines=$(wc -l <"$work/err.txt")
    [ "$lines" -eq 1 ] || fail "expected one line of error, got $lines: $(cat "$work/err.txt")"
    grep -qF -- "$1" "$work/err.txt" || fail "error does not mention \"$1\": $(cat "$work/err.txt")"
}

# expect_no_output DIR: nothing was written there, not even a partial file.
expect_no_output() {
    if [ -e "$1" ]; then fail "$1 was made although the command failed"; fi
    if find "$work" -name '*.part' | grep -q .; then fail "a partial file was left: $(find "$work" -name '*.part')"; fi
}

size_of() { identify -format '%w %h' "$1" 2>/dev/null; }

# whole_png FILE: the file decodes to its last row.
whole_png() { convert "$1" -depth 8 rgba:- >/dev/null 2>&1; }

raw() { convert "$1" -depth 8 rgba:- 2>/dev/null; }

# same_pixels A B: equal size and pixels; else says where they first differ.
same_pixels() {
    local sa sb
    sa=$(size_of "$1")
    sb=$(size_of "$2")
    if [ -z "$sa" ] || [ "$sa" != "$sb" ]; then
        fail "$1 is \"$sa\", $2 is \"$sb\""
        return
    fi
    raw "$1" >"$work/a.rgba"
    raw "$2" >"$work/b.rgba"
    local first
    first=$(cmp "$work/a.rgba" "$work/b.rgba" 2>/dev/null | sed -n 's/.*byte \([0-9]*\).*/\1/p')
    [ -z "$first" ] && return
    local width=${sa% *} pixel=$(((first - 1) / 4))
    fail "$1 and $2 differ first at x $((pixel % width)) y $((pixel / width)) (from the top):" \
        "$(od -An -tx1 -j $((pixel * 4)) -N4 "$work/a.rgba") vs $(od -An -tx1 -j $((pixel * 4)) -N4 "$work/b.rgba")"
}

# differ A B: the pictures are not the same.
differ() {
    raw "$1" >"$work/a.rgba"
    raw "$2" >"$work/b.rgba"
    if cmp -s "$work/a.rgba" "$work/b.rgba"; then fail "$1 and $2 are the same"; fi
}

# row_matches A B ROW WIDTH: picture row ROW (from the top) is the same in A and B.
row_matches() {
    raw "$1" >"$work/a.rgba"
    raw "$2" >"$work/b.rgba"
    cmp -s -n $(($4 * 4)) -i $(($3 * $4 * 4)) "$work/a.rgba" "$work/b.rgba"
}

# failing_renders WHAT PLUGIN ARGS... <TABLE: each line "case|expected error|more
# arguments" is a render of PLUGIN with ARGS and the more arguments that must
# fail with that error and write nothing.
failing_renders() {
    local what=$1 plugin=$2
    shift 2
    local common=("$@") name expected args
    while IFS='|' read -r name expected args; do
        case_name="$what: $name"
        eval "preview render ${plugin@Q} ${common[*]@Q} --output ${work@Q}/never $args"
        expect_error "$expected"
        expect_no_output "$work/never"
    done
}

frames_in() { find "$1" -name 'frame_*.png' | wc -l; }

# The contact sheet's size for COUNT frames of WIDTH x HEIGHT, five to a row:
# thumbnails at most 160 wide, 4 pixels apart, a 20-pixel label band under each.
sheet_size() {
    local width=$1 height=$2 count=$3
    local tw=$((width < 160 ? width : 160))
    local th=$((height * tw / width))
    local per=$((count < 5 ? count : 5))
    local lines=$(((count + per - 1) / per))
    echo "$((4 + per * (tw + 4))) $((4 + lines * (th + 20 + 4)))"
}

#!/usr/bin/env bash
# Runs the native and the Windows digest programs and fails unless every line
# agrees: the two builds must render the same bits.
set -euo pipefail
native="$1"; windows="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
expected="$("$native")"
actual="$(bash "$here/../cmake/wine-run.sh" "$windows")"
if [ "$expected" != "$actual" ]; then
    diff <(echo "$expected") <(echo "$actual")
    exit 1
fi
echo "native and Windows builds agree on $(echo "$expected" | wc -l) frames"

#!/usr/bin/env bash
# Compares the shipped plug-ins of two or more built checkouts through
# ENTRYPOINT under Wine. Their benchmarks run in turn, round after round, so
# that every build meets the same load on a shared machine; the rows are
# printed sorted, each led by its checkout, and then the median of every
# column over the rounds. OPTIONS passes options to entry_bench.
#   scripts/bench-ab.sh ROUNDS PLUGIN KERNEL CHECKOUT...
# e.g. scripts/bench-ab.sh 5 iris "pixel path" ../before .
#      OPTIONS=--size=3840x2160 scripts/bench-ab.sh 5 greymatte frame-size .
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if [ $# -lt 4 ]; then
    echo "usage: $0 ROUNDS PLUGIN KERNEL CHECKOUT..." >&2
    exit 2
fi
rounds=$1 plugin=$2 kernel=$3
shift 3
rows="$(mktemp)"
trap 'rm -f "$rows"' EXIT
for _ in $(seq "$rounds"); do
    for checkout in "$@"; do
        # shellcheck disable=SC2086  # OPTIONS is a list of words
        wine "$checkout/build/win/bin/entry_bench.exe" ${OPTIONS:-} "$plugin" "$kernel" 2>/dev/null |
            grep -v '^#\|^plug-in' | sed "s|^|$checkout  |"
    done
done | sort >"$rows"
cat "$rows"
echo "== medians over $rounds rounds: checkout, case, frame_ms, bound_ms, ratio"
# A row ends with frame_ms, bound_ms and ratio; the words before them name the case.
awk '{ key = $1; for (i = 2; i <= NF - 3; ++i) key = key " " $i
       n[key]++; f[key, n[key]] = $(NF - 2); b[key, n[key]] = $(NF - 1); r[key, n[key]] = $NF }
     function median(a, key, count,   i, j, t, v) {
         for (i = 1; i <= count; ++i) v[i] = a[key, i]
         for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
         return v[int((count + 1) / 2)]
     }
     END { for (key in n) printf "%s %10.3f %10.3f %7.2f\n", key, median(f, key, n[key]), median(b, key, n[key]), median(r, key, n[key]) }' \
    "$rows" | sort

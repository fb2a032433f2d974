#!/usr/bin/env bash
# Compares the shipped plug-ins of two or more built checkouts through
# ENTRYPOINT under Wine. Their benchmarks run in turn, round after round, so
# that every build meets the same load on a shared machine; the rows are
# printed sorted, each led by its checkout.
#   scripts/bench-ab.sh ROUNDS PLUGIN KERNEL CHECKOUT...
# e.g. scripts/bench-ab.sh 5 iris "pixel path" ../before .
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if [ $# -lt 4 ]; then
    echo "usage: $0 ROUNDS PLUGIN KERNEL CHECKOUT..." >&2
    exit 2
fi
rounds=$1 plugin=$2 kernel=$3
shift 3
for _ in $(seq "$rounds"); do
    for checkout in "$@"; do
        wine "$checkout/build/win/bin/entry_bench.exe" "$plugin" "$kernel" 2>/dev/null | tail -n +2 |
            sed "s|^|$checkout  |"
    done
done | sort

#!/usr/bin/env bash
# The objects built for AVX2 or AVX-512 may define no code that the linker
# could merge with a copy from another object (weak or unique symbols: inline functions,
# template instances, static locals of inline functions). Such a copy is as
# likely as not the one kept, and would then run AVX2 (or AVX-512)
# instructions on processors without them.
#   tests/check_avx2_objects.sh ARCHIVE...
set -euo pipefail
status=0
for archive in "$@"; do
    symbols=$(nm -A --defined-only "$archive" | grep -E '_avx(2|512)\.cpp\.o:' || true)
    shared=$(awk '$(NF-1) ~ /^[WVu]$/' <<<"$symbols")
    if [ -n "$shared" ]; then
        echo "$archive: AVX2 or AVX-512 objects define mergeable symbols:"
        echo "$shared"
        status=1
    fi
    if [ -z "$symbols" ]; then
        echo "$archive: no AVX2 object found"
        status=1
    fi
done
exit $status

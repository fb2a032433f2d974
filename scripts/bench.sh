#!/usr/bin/env bash
# Builds both sides and runs the benchmarks: the native kernels (Google
# Benchmark), the frei0r port through dlopen, and the shipped 32-bit plug-ins
# through ENTRYPOINT under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

bash "$ROOT/scripts/build.sh" >/dev/null
echo "== native kernels"
"$NATIVE_BUILD/bin/kernel_bench" --benchmark_counters_tabular=true 2>/dev/null
echo "== the frei0r port, one thread and all"
"$NATIVE_BUILD/bin/frei0r_bench" --benchmark_counters_tabular=true 2>/dev/null
echo "== shipped plug-ins through ENTRYPOINT under Wine"
wine "$WIN_BUILD/bin/entry_bench.exe"

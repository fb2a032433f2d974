#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a given
# time: under AddressSanitizer and UBSan, and the targets that reach no
# uninstrumented library (our own picture readers, the key-frame evaluation
# with the renderers) also under MemorySanitizer.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]    (default 60 seconds, every target)
#   scripts/fuzz.sh --coverage [TARGET...]   line coverage of the corpora so far
#
# Each target keeps its corpus in build/fuzz/corpus/NAME, starting from the
# seeds the build makes. An input that crashes a target is left in
# build/fuzz/artifacts/ and the script fails: once the fault is fixed, the
# input goes into fuzz/regression/NAME/, which scripts/test.sh replays.
# FUZZ_JOBS (default 4) targets run at once.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$ROOT/scripts/setup.sh"

FUZZ_ROOT="$ROOT/build/fuzz"
ALL_TARGETS=(image_files image_readers picture keyframe_render key_list settings command_line)
# The targets MemorySanitizer can follow (fuzz/CMakeLists.txt says why).
MEMORY_TARGETS=" image_readers keyframe_render "

# The sources whose lines each target is meant to cover (the Windows codec
# binding is not built natively).
sources_of() {
    case "$1" in
        image_files) echo $(ls image_files/*.cpp | grep -v _wic) greymatte/control_image.cpp ;;
        image_readers) echo image_files/bmp_reader.cpp image_files/pnm_reader.cpp image_files/tga_reader.cpp \
                            image_files/orientation.cpp ;;
        picture) echo host/common/picture.cpp $(ls image_files/*.cpp | grep -v _wic) ;;
        keyframe_render) echo frame/keyframe.cpp host_interface/keyframe_block.cpp iris/iris_geometry.cpp \
                              iris/iris_render.cpp iris/iris_pixel_rows*.cpp scatter/dissolve*.cpp ;;
        key_list) echo host/common/key_list.cpp ;;
        settings) echo host/preview/stored_settings.cpp glowfade/luma_fade_settings.cpp \
                       greymatte/matte_settings.cpp greymatte/control_image.cpp ;;
        command_line) echo host/preview/options.cpp host/preview/suggest.cpp host/common/key_list.cpp ;;
    esac
}

dictionary_of() {
    case "$1" in
        image_files|image_readers|picture) echo "$ROOT/fuzz/dictionaries/image_files.dict" ;;
        key_list|command_line) echo "$ROOT/fuzz/dictionaries/$1.dict" ;;
    esac
}

configure() {  # configure DIR CMAKE-OPTIONS...
    local dir="$1"
    shift
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS" --target fuzz_seeds >/dev/null
}

coverage() {
    local dir="$FUZZ_ROOT/coverage"
    configure "$dir" -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
              -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate"
    for target in "$@"; do
        cmake --build "$dir" -j "$JOBS" --target "${target}_fuzzer" >/dev/null
        local inputs=("$dir/fuzz/seeds/$target")
        [ -d "$ROOT/fuzz/regression/$target" ] && inputs+=("$ROOT/fuzz/regression/$target")
        [ -d "$FUZZ_ROOT/corpus/$target" ] && inputs+=("$FUZZ_ROOT/corpus/$target")
        LLVM_PROFILE_FILE="$dir/$target.profraw" "$dir/bin/${target}_fuzzer" "${inputs[@]}" >/dev/null
        llvm-profdata merge -sparse "$dir/$target.profraw" -o "$dir/$target.profdata"
        local files=()
        for f in $(cd "$ROOT" && sources_of "$target"); do files+=("$ROOT/$f"); done
        local total
        total=$(llvm-cov report "$dir/bin/${target}_fuzzer" -instr-profile="$dir/$target.profdata" "${files[@]}" |
                awk '$1 == "TOTAL" { print $10 " of " $8 " lines (" $9 " missed), " $13 " of " $11 " branches" }')
        echo "coverage: $target: $total in $(cd "$ROOT" && sources_of "$target")"
    done
}

if [ "${1:-}" = "--coverage" ]; then
    shift
    targets=("$@")
    [ ${#targets[@]} -gt 0 ] || targets=("${ALL_TARGETS[@]}")
    coverage "${targets[@]}"
    exit 0
fi

seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${ALL_TARGETS[@]}")

echo "== fuzz targets: building (ASan + UBSan, and MemorySanitizer)"
configure "$FUZZ_ROOT/asan" -DFUZZ=ON -DSANITIZE=ON
configure "$FUZZ_ROOT/msan" -DFUZZ=ON -DFUZZ_MEMORY=ON
runs=()
for target in "${targets[@]}"; do
    cmake --build "$FUZZ_ROOT/asan" -j "$JOBS" --target "${target}_fuzzer" >/dev/null
    runs+=("asan $target")
    if [[ "$MEMORY_TARGETS" == *" $target "* ]]; then
        cmake --build "$FUZZ_ROOT/msan" -j "$JOBS" --target "${target}_fuzzer" >/dev/null
        runs+=("msan $target")
    fi
done

# run_one SANITIZER TARGET: one target for the given time, its corpus kept.
run_one() {
    local sanitizer="$1" target="$2"
    local build="$FUZZ_ROOT/$sanitizer" corpus="$FUZZ_ROOT/corpus/$target"
    local artifacts="$FUZZ_ROOT/artifacts/$sanitizer-$target/" log="$FUZZ_ROOT/logs/$sanitizer-$target.log"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1
                   -artifact_prefix="$artifacts")
    local dictionary
    dictionary=$(dictionary_of "$target")
    [ -n "$dictionary" ] && options+=(-dict="$dictionary")
    local inputs=("$corpus" "$build/fuzz/seeds/$target")
    [ -d "$ROOT/fuzz/regression/$target" ] && inputs+=("$ROOT/fuzz/regression/$target")
    if "$build/bin/${target}_fuzzer" "${options[@]}" "${inputs[@]}" >"$log" 2>&1; then
        local executions coverage
        executions=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
        coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
        echo "fuzz: $sanitizer $target: clean, $executions executions in ${seconds} s, $coverage edges"
    else
        echo "fuzz: $sanitizer $target: FAILED, see $log and $artifacts"
        tail -30 "$log"
        return 1
    fi
}

echo "== fuzz targets: ${#runs[@]} runs of $seconds s, ${FUZZ_JOBS:-4} at a time"
failed=0
pids=()
for run in "${runs[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "${FUZZ_JOBS:-4}" ]; do wait -n || failed=1; done
    run_one $run &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
exit $failed

#!/usr/bin/env bash
# FFmpeg's xfade (fade, dissolve, circleopen, wipeleft) per frame on this
# machine, at 1920 x 1080 and 3840 x 2160, on one thread and on all of them,
# beside ours: the kernels natively (kernel_bench) and as the shipped plug-ins
# under Wine (entry_bench) at 1920 x 1080, and the frei0r port on one thread
# and on all processors (frei0r_bench) at both sizes, each transition against
# its nearest xfade. Prints each figure and the ratio xfade / ours.
#
# Installs and builds nothing: ffmpeg comes from scripts/setup.sh, the
# benchmarks from scripts/build.sh. Takes a few minutes; not part of the tests.
#
# xfade runs over two colour sources in planar RGBA (gbrap, 4 bytes a pixel
# like our frames), every frame inside the transition, into the null muxer.
# The sources sit in the one filter graph, so the graph runs its filters one
# after the other on ffmpeg's main thread and only xfade's slices spread over
# the threads: given as separate lavfi inputs, ffmpeg reads each in a thread
# of its own and copies every frame into a packet there, a pipeline that on
# many threads hides xfade behind it. `color` draws its frame once and hands
# out that one buffer again, so each source copies its first frames into
# buffers of their own and loops over them: at least 128 MiB of frame pairs,
# as our benchmarks' cold pools, so xfade reads cold frames as ours do.
# xfade's time per frame is that run's wall time less the same graph without
# xfade, each the least of RUNS runs of FRAMES frames: the rest of the
# machine only ever adds time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

FRAMES="${FRAMES:-200}"
RUNS="${RUNS:-5}"
SIZES="${SIZES:-1920x1080 3840x2160}"
KERNEL_BENCH="$NATIVE_BUILD/bin/kernel_bench"
FREI0R_BENCH="$NATIVE_BUILD/bin/frei0r_bench"
ENTRY_BENCH="$WIN_BUILD/bin/entry_bench.exe"

command -v ffmpeg >/dev/null || { echo "xfade-compare: ffmpeg is missing; run scripts/setup.sh" >&2; exit 1; }
for program in "$KERNEL_BENCH" "$FREI0R_BENCH" "$ENTRY_BENCH"; do
    [ -x "$program" ] || [ -f "$program" ] || { echo "xfade-compare: $program is missing; run scripts/build.sh" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds="$(awk -v f="$FRAMES" 'BEGIN { printf "%.2f", f / 25 }')"
# Frames each source loops over at a size: pairs of them past 128 MiB.
frames_looped() { awk -v s="$1" 'BEGIN { split(s, d, "x"); print int(134217728 / (2 * d[1] * d[2] * 4)) + 1 }'; }
source_of() {
    echo "color=c=$1:s=$2:r=25,format=gbrap,copy,loop=loop=-1:size=$(frames_looped "$2"):start=0"
}

# Wall seconds of one ffmpeg run of FRAMES frames with the given graph over
# the sources [a] and [b], thread count and size.
ffmpeg_seconds() {
    ffmpeg -hide_banner -nostdin -nostats -benchmark -filter_complex_threads "$2" \
           -filter_complex "$(source_of red "$3")[a];$(source_of blue "$3")[b];$1" \
           -frames:v "$FRAMES" -f null - 2>&1 |
        sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' | tail -1
}

least() { sort -g | head -1; }

# Least milliseconds per frame of a filter graph over RUNS runs (graph, threads, size).
ms_per_frame() {
    for _ in $(seq "$RUNS"); do ffmpeg_seconds "$1" "$2" "$3"; done | least |
        awk -v f="$FRAMES" '{ printf "%.3f", $1 * 1000 / f }'
}

threads_all="$(nproc)"
# A net figure is xfade's own cost only if it moves its bytes (two frames
# read, one written) no faster than memory can and its threads gain no more
# than their number; each line gives the rate and the gain to check it by.
for size in $SIZES; do
    echo "== FFmpeg xfade, $size gbrap, $FRAMES frames, least of $RUNS runs"
    megabytes="$(awk -v s="$size" 'BEGIN { split(s, d, "x"); print 3 * d[1] * d[2] * 4 / 1e6 }')"
    for threads in 1 "$threads_all"; do
        base="$(ms_per_frame "[b]nullsink;[a]null" "$threads" "$size")"
        echo "$threads thread(s): pipeline without xfade $base ms per frame"
        for transition in fade dissolve circleopen wipeleft; do
            total="$(ms_per_frame "[a][b]xfade=transition=$transition:duration=$seconds:offset=0" "$threads" "$size")"
            net="$(awk -v t="$total" -v b="$base" 'BEGIN { n = t - b; printf "%.3f", (n > 0 ? n : 0) }')"
            echo "$size $transition $threads $total $net" >>"$work/xfade"
            one="$(awk -v s="$size" -v x="$transition" '$1 == s && $2 == x && $3 == 1 { print $5 }' "$work/xfade")"
            awk -v x="$transition" -v t="$total" -v n="$net" -v mb="$megabytes" -v one="$one" -v threads="$threads" 'BEGIN {
                    printf "  %-10s %8s ms per frame, %8s ms without the pipeline, ", x, t, n
                    if (n <= 0) { print "no time left: not its own cost"; exit }
                    printf "%6.1f GB/s", mb / n
                    if (threads > 1) printf ", %5.1fx one thread%s", one / n, (one / n > threads ? ": more than its threads can gain" : "")
                    print ""
                }'
        done
    done
done

echo "== our kernels at 1920x1080 (frame_ms; cold: frames larger than the cache)"
"$KERNEL_BENCH" --benchmark_filter='^(CrossFade|Dissolve32|IrisSpanPath)/1920x1080' \
                --benchmark_format=csv 2>/dev/null >"$work/native.csv"
# name,...,frame_ms is one of the counter columns: find it by the header.
awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "\"frame_ms\"" || $i == "frame_ms") c = i; next }
         { gsub(/"/, "", $1); split($1, n, "/"); split(n[2], s, "_"); print "native", n[1], s[2], $c }' \
    "$work/native.csv" >"$work/ours"
# entry_bench: plug-in, kernel (several words), size, cache, frame_ms, bound_ms, ratio.
wine "$ENTRY_BENCH" 2>/dev/null |
    awk '$1 ~ /\.tra$/ && $(NF - 4) == "1920x1080" {
             kernel = $2; for (i = 3; i < NF - 4; ++i) kernel = kernel " " $i
             name = ""
             if (kernel == "cross fade") name = "CrossFade"
             if (kernel == "dissolve 32-bit") name = "Dissolve32"
             if (kernel == "iris span path") name = "IrisSpanPath"
             if (name != "") print "shipped", name, $(NF - 3), $(NF - 2) }' >>"$work/ours"
awk '{ printf "  %-8s %-13s %-5s %8.3f ms\n", $1, $2, $3, $4 }' "$work/ours"

# xfade's net time leaves out ffmpeg's start, the graph's set-up and the
# sources' first copies, which its whole run also pays for; both are given.
echo "== xfade time / our time (above 1: ours is faster): net, and the whole run per frame"
printf '  %-10s %-13s %-8s %-5s %12s %12s %14s\n' xfade ours build cache "1 thread" "$threads_all threads" \
       "$threads_all, whole"
awk -v all="$threads_all" '
    FILENAME ~ /xfade$/ { if ($1 == "1920x1080") { total[$2, $3] = $4; net[$2, $3] = $5 }; next }
    { ours[$2, $1, $3] = $4; keys[$2, $1, $3] = 1 }
    END {
        pair["fade"] = "CrossFade"; pair["dissolve"] = "Dissolve32"; pair["circleopen"] = "IrisSpanPath"
        split("fade dissolve circleopen", order, " ")
        for (t = 1; t <= 3; ++t) {
            k = pair[order[t]]
            split("native shipped", builds, " ")
            for (b = 1; b <= 2; ++b) for (c = 0; c < 2; ++c) {
                cache = c ? "cold" : "warm"
                if (!((k, builds[b], cache) in keys)) continue
                v = ours[k, builds[b], cache]
                printf "  %-10s %-13s %-8s %-5s %12.1f %12.1f %14.1f\n", order[t], k, builds[b], cache,
                       net[order[t], 1] / v, net[order[t], all] / v, total[order[t], all] / v
            }
        }
    }' "$work/xfade" "$work/ours"

# The frei0r port: name/WxH_cold/threads:N, with frame_ms among the counters.
"$FREI0R_BENCH" --benchmark_filter="/($(echo $SIZES | tr ' ' '|'))_cold/threads:" --benchmark_format=csv 2>/dev/null >"$work/frei0r.csv"
awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "\"frame_ms\"" || $i == "frame_ms") c = i; next }
         { gsub(/"/, "", $1); split($1, n, "/"); sub(/_cold$/, "", n[2]); sub(/^threads:/, "", n[3]); print n[1], n[2], n[3], $c }' \
    "$work/frei0r.csv" >"$work/port"
echo "== the frei0r port against its nearest xfade, net of the pipeline (xfade / ours; above 1: ours is faster)"
printf '  %-22s %-10s %-10s %10s %10s %12s %12s %10s\n' port size xfade "1 thread" "all" "xfade 1" "xfade $threads_all" \
       "ratio all"
awk -v all="$threads_all" '
    FILENAME ~ /xfade$/ { net[$1, $2, $3] = $5; next }
    { ms[$1, $2, $3] = $4; if (!(($1, $2) in seen)) { seen[$1, $2] = 1; order[++count] = $1 SUBSEP $2 } }
    END {
        nearest["mixfade"] = "fade"; nearest["glowfade"] = "fade"; nearest["scatter"] = "dissolve"
        nearest["iris_span"] = "circleopen"; nearest["iris_pixel"] = "circleopen"
        nearest["greymatte_gradient"] = "wipeleft"; nearest["greymatte_frame_size"] = "wipeleft"
        for (i = 1; i <= count; ++i) {
            split(order[i], k, SUBSEP)
            x = nearest[k[1]]
            if (x == "" || !((k[2], x, all) in net)) continue
            one = ms[k[1], k[2], "1"]; many = ms[k[1], k[2], "all"]
            printf "  %-22s %-10s %-10s %10.3f %10.3f %12.3f %12.3f %10.2f\n", k[1], k[2], x, one, many,
                   net[k[2], x, 1], net[k[2], x, all], (many > 0 ? net[k[2], x, all] / many : 0)
        }
    }' "$work/xfade" "$work/port"

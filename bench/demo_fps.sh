#!/usr/bin/env bash
# Frames per second of a scene played by the engine, the bundled demo by default.
#
# Plays the scene twice in batch mode, for a few warm-up frames and for that many plus N, and
# divides the N extra frames by the extra wall time: start-up (window, context, loading the
# models and textures, the first frames) cancels out. Without a display the engine renders
# headless. Other options after "--" go to the engine, e.g. "-- --samples 2" to
# measure what multisampling costs.
#
#   bench/demo_fps.sh [--binary PATH] [--data DIR] [--frames N] [--runs R] [-- OPTIONS...]
#
# Prints one line per run and, with several runs, the median. A run of the engine that failed
# (a non-zero status, or an empty scene played because the data folder or its script.txt was
# not found) ends the script with status 1 and no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/velorin
data=demo/Data
frames=300
warmup=30
runs=1
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary=$2; shift 2 ;;
        --data) data=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "usage: $0 [--binary PATH] [--data DIR] [--frames N] [--runs R] [-- OPTIONS...]" >&2
           exit 2 ;;
    esac
done
if [ ! -x "$binary" ]; then
    echo "$0: no engine at $binary (build it, or give --binary)" >&2
    exit 1
fi

source bench/engine_run.sh

# Wall seconds of one batch run of $1 frames.
play() {
    local start end
    start=$(date +%s.%N)
    run_engine "$binary" --data "$data" --batch --frames "$1" "${@:2}"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

rates=()
for run in $(seq 1 "$runs"); do
    short=$(play "$warmup" "$@")
    long=$(play $((warmup + frames)) "$@")
    awk -v s="$short" -v l="$long" 'BEGIN { exit !(l > s) }' ||
        fail "the run of $((warmup + frames)) frames ($long s) took no longer than the one of $warmup ($short s): no figure"
    rate=$(awk -v n="$frames" -v s="$short" -v l="$long" 'BEGIN { printf "%.1f", n / (l - s) }')
    rates+=("$rate")
    echo "run $run: $frames frames in $(awk -v s="$short" -v l="$long" \
        'BEGIN { printf "%.2f", l - s }') s: $rate frames per second"
done
if [ "$runs" -gt 1 ]; then
    median=$(printf '%s\n' "${rates[@]}" | sort -g | awk '{ v[NR] = $1 } END {
        print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    echo "median: $median frames per second"
fi

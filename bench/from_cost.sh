#!/usr/bin/env bash
# What reaching a late frame costs: the wall time of the demo run with --from F --frames N
# against drawing all F + N - 1 frames, and their ratio (goal: at most 0.25 for frame 1201 at
# 1280x720, and beyond that 0.1). Without a display the engine renders headless.
#
#   bench/from_cost.sh [--binary PATH] [--data DIR] [--size WxH] [--fps R] [--from F]
#                      [--frames N] [--runs R]
#
# Prints one line per run and the median ratio. A run of the engine that failed ends the script
# with status 1 and no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/velorin
data=demo/Data
size=1280x720
fps=60
from=1201
frames=10
runs=3
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary=$2; shift 2 ;;
        --data) data=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --fps) fps=$2; shift 2 ;;
        --from) from=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        *) echo "usage: $0 [--binary PATH] [--data DIR] [--size WxH] [--fps R] [--from F] [--frames N] [--runs R]" >&2
           exit 2 ;;
    esac
done
source bench/engine_run.sh
[ -x "$binary" ] || fail "no engine at $binary (build it, or give --binary)"

# Seconds of wall time for one run of the engine with the given extra options.
run_seconds() {
    local start end
    start=$(date +%s.%N)
    run_engine "$binary" --data "$data" --batch --headless --size "$size" --fps "$fps" "$@"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

all=$((from + frames - 1))
ratios=()
for r in $(seq 1 "$runs"); do
    whole=$(run_seconds --frames "$all")
    late=$(run_seconds --from "$from" --frames "$frames")
    ratio=$(awk -v a="$late" -v b="$whole" 'BEGIN { print a / b }')
    ratios+=("$ratio")
    printf 'run %d: %d frames drawn %.2f s, --from %d --frames %d %.2f s, ratio %.3f\n' \
        "$r" "$all" "$whole" "$from" "$frames" "$late" "$ratio"
done
printf 'median ratio: %.3f\n' "$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")"

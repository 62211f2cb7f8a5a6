#!/usr/bin/env bash
# What recording costs: the wall time of the demo played at --fixed-step 16 for N frames with
# --record against the same run without it, and their ratio (goals: at most 1.5 for a PNG
# sequence, at most 1.3 for an mp4 video). Without a display the engine renders headless.
#
#   bench/record_cost.sh [--binary PATH] [--data DIR] [--frames N] [--runs R] [--to png|mp4|mkv|mov|webm]
#
# Prints one line per run and the median ratio. A run of the engine that failed (a non-zero
# status, an empty scene played because the data folder or its script.txt was not found,
# frames not written) ends the script with status 1 and no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/velorin
data=demo/Data
frames=300
runs=3
to=png
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary=$2; shift 2 ;;
        --data) data=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --to) to=$2; shift 2 ;;
        *) echo "usage: $0 [--binary PATH] [--data DIR] [--frames N] [--runs R] [--to png|mp4|mkv|mov|webm]" >&2
           exit 2 ;;
    esac
done
source bench/engine_run.sh
[ -x "$binary" ] || fail "no engine at $binary (build it, or give --binary)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Seconds of wall time for one run of the engine with the given extra options.
run_seconds() {
    local start end
    start=$(date +%s.%N)
    run_engine "$binary" --data "$data" --batch --fixed-step 16 --frames "$frames" "$@"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

ratios=()
for r in $(seq 1 "$runs"); do
    rm -rf "$scratch/frames" "$scratch/video.$to" && mkdir "$scratch/frames"
    plain=$(run_seconds)
    if [ "$to" = png ]; then
        recorded=$(run_seconds --record "$scratch/frames")
        written=$(find "$scratch/frames" -name 'frame*.png' | wc -l)
        [ "$written" -eq "$frames" ] || fail "the recorded run wrote $written of $frames frames: no figure"
        made="$written files"
    else
        recorded=$(run_seconds --record "$scratch/video.$to")
        [ -s "$scratch/video.$to" ] || fail "the recorded run wrote no video: no figure"
        made="$(( $(stat -c %s "$scratch/video.$to") / 1024 )) KiB of $to"
    fi
    ratio=$(awk -v a="$recorded" -v b="$plain" 'BEGIN { print a / b }')
    ratios+=("$ratio")
    printf 'run %d: %d frames, plain %.2f s, recorded %.2f s (%s), ratio %.2f\n' \
        "$r" "$frames" "$plain" "$recorded" "$made" "$ratio"
done
printf 'median ratio: %.2f\n' "$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")"

#!/usr/bin/env bash
# What recording costs: the wall time of the demo played at --fixed-step 16 (or --fps) for N
# frames with --record against the same run without it, and their ratio, on every processor
# the script may use and again on two of them (`taskset -c 0,1`), where the encoder competes
# with the renderer (goals: at most 1.5 for a PNG sequence, at most 1.2 for a video at the
# default encoder settings). Without a display the engine renders headless.
#
#   bench/record_cost.sh [--binary PATH] [--data DIR] [--frames N] [--runs R] [--size WxH] [--fps N]
#                        [--to png|mp4|mkv|mov|webm] [--crf N] [--preset NAME] [--speed N]
#
# --crf, --preset and --speed go to the recorded run as they are. Prints one line per run and
# the median ratio of each set; the two-processor set is skipped with a note where taskset is
# missing or processors 0 and 1 cannot both be used. A run of the engine that failed (a
# non-zero status, an empty scene played because the data folder or its script.txt was not
# found, frames not written) ends the script with status 1 and no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: $0 [--binary PATH] [--data DIR] [--frames N] [--runs R] [--size WxH] [--fps N] [--to png|mp4|mkv|mov|webm] [--crf N] [--preset NAME] [--speed N]"
binary=build/velorin
data=demo/Data
frames=300
runs=3
to=png
size=()
clock=(--fixed-step 16)
encoder=()
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
    case "$1" in
        --binary) binary=$2 ;;
        --data) data=$2 ;;
        --frames) frames=$2 ;;
        --runs) runs=$2 ;;
        --size) size=(--size "$2") ;;
        --fps) clock=(--fps "$2") ;;
        --to) to=$2 ;;
        --crf|--preset|--speed) encoder+=("$1" "$2") ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
    shift 2
done
source bench/engine_run.sh
[ -x "$binary" ] || fail "no engine at $binary (build it, or give --binary)"
if [ "$to" = png ] && [ ${#encoder[@]} -gt 0 ]; then
    fail "--crf, --preset and --speed are for a video (--to mp4, mkv, mov or webm)"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Seconds of wall time for one run of the engine under the prefix in $pin (none, or taskset),
# with the given extra options.
pin=()
run_seconds() {
    local start end
    start=$(date +%s.%N)
    run_engine "${pin[@]}" "$binary" --data "$data" --batch "${clock[@]}" --frames "$frames" \
        "${size[@]}" "$@"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# One set of runs: plain and recorded in turn, a line each, then the median ratio.
measure() {
    local label=$1 r plain recorded written made ratio
    local ratios=()
    for r in $(seq 1 "$runs"); do
        rm -rf "$scratch/frames" "$scratch/video.$to" && mkdir "$scratch/frames"
        plain=$(run_seconds)
        if [ "$to" = png ]; then
            recorded=$(run_seconds --record "$scratch/frames")
            written=$(find "$scratch/frames" -name 'frame*.png' | wc -l)
            [ "$written" -eq "$frames" ] || fail "the recorded run wrote $written of $frames frames: no figure"
            made="$written files"
        else
            recorded=$(run_seconds --record "$scratch/video.$to" "${encoder[@]}")
            [ -s "$scratch/video.$to" ] || fail "the recorded run wrote no video: no figure"
            made="$(( $(stat -c %s "$scratch/video.$to") / 1024 )) KiB of $to"
        fi
        ratio=$(awk -v a="$recorded" -v b="$plain" 'BEGIN { print a / b }')
        ratios+=("$ratio")
        printf '%s run %d: %d frames, plain %.2f s, recorded %.2f s (%s), ratio %.2f\n' \
            "$label" "$r" "$frames" "$plain" "$recorded" "$made" "$ratio"
    done
    printf '%s median ratio: %.2f\n' "$label" \
        "$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")"
}

measure "all processors ($(nproc)):"
if ! command -v taskset >/dev/null; then
    echo "two processors: skipped, no taskset (Debian package util-linux)"
elif ! taskset -c 0,1 true 2>/dev/null || [ "$(taskset -c 0,1 nproc)" -ne 2 ]; then
    echo "two processors: skipped, processors 0 and 1 cannot both be used here"
else
    pin=(taskset -c 0,1)
    measure "two processors:"
fi

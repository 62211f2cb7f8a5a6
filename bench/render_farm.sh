#!/usr/bin/env bash
# What the render farm gains on one machine: the wall time of the demo recorded into an MP4 by
# one engine run against tools/render-farm --local with a quarter of the cores' count of jobs
# (goal: at least 1.4 times as fast on 8 cores or more, no slower on two), and the overheads
# that the README's scaling figures are built from: a run's start-up (one frame), reaching a
# late frame with --from, the cost of a frame, and the join of 10 chunks.
#
#   bench/render_farm.sh [--binary PATH] [--data DIR] [--frames N] [--size WxH] [--fps R] [--jobs J]
#                        [--late F]
#
# --late F times reaching frame F (default: the last frame, N), to see what a late chunk of a
# long video pays before its first frame.
# Prints each timing and the ratio. A run that failed ends the script with status 1 and no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/velorin
data=demo/Data
frames=400
size=1280x720
fps=30
cores=$(nproc)
jobs=$((cores / 4 > 1 ? cores / 4 : 1))
late=""
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary=$2; shift 2 ;;
        --data) data=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --fps) fps=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --late) late=$2; shift 2 ;;
        *) echo "usage: $0 [--binary PATH] [--data DIR] [--frames N] [--size WxH] [--fps R] [--jobs J] [--late F]" >&2
           exit 2 ;;
    esac
done
source bench/engine_run.sh
[ -x "$binary" ] || fail "no engine at $binary (build it, or give --binary)"
binary=$(realpath "$binary")
data=$(realpath "$data")

late=${late:-$frames}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
scene=(--batch --headless --data "$data" --fps "$fps" --size "$size")

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

start=$(now)
run_engine "$binary" "${scene[@]}" --frames "$frames" --record "$scratch/one.mp4"
one=$(since "$start")
[ -s "$scratch/one.mp4" ] || fail "the single run wrote no video: no figure"
printf 'one process:        %d frames in %6.2f s (%.1f frames a second)\n' "$frames" "$one" \
    "$(awk -v f="$frames" -v s="$one" 'BEGIN { print f / s }')"

start=$(now)
tools/render-farm --engine "$binary" --data "$data" --fps "$fps" --size "$size" --frames "$frames" \
    --chunks "$jobs" --local "$jobs" --out "$scratch/farm.mp4" 2>"$scratch/farm.log" ||
    { cat "$scratch/farm.log" >&2; fail "the farm's render failed: no figure"; }
farm=$(since "$start")
printf 'render-farm:        %d frames in %6.2f s, --local %d --chunks %d on %d cores\n' \
    "$frames" "$farm" "$jobs" "$jobs" "$cores"
printf 'speed-up:           %.2f\n' "$(awk -v a="$one" -v b="$farm" 'BEGIN { print a / b }')"

# The overheads, each in a process with the whole machine, as one farm task would have its node.
start=$(now)
run_engine "$binary" "${scene[@]}" --frames 1 --record "$scratch/first.mp4"
startup=$(since "$start")
start=$(now)
run_engine "$binary" "${scene[@]}" --from "$late" --frames 1 --record "$scratch/last.mp4"
reach=$(since "$start")
printf 'start-up:           %6.2f s (a run of frame 1 alone)\n' "$startup"
printf 'reaching --from %d: %6.2f s more than frame 1 (%.2f ms a frame not drawn)\n' "$late" \
    "$(awk -v a="$reach" -v b="$startup" 'BEGIN { print a - b }')" \
    "$(awk -v a="$reach" -v b="$startup" -v f="$late" 'BEGIN { print 1000 * (a - b) / (f - 1) }')"
printf 'a frame:            %6.4f s of one process with every core\n' \
    "$(awk -v s="$one" -v a="$startup" -v f="$frames" 'BEGIN { print (s - a) / f }')"

# The join of 10 chunks of the render, timed alone.
chunks=()
for k in $(seq 0 9); do
    first=$((k * frames / 10 + 1))
    count=$(((k + 1) * frames / 10 - k * frames / 10))
    run_engine "$binary" "${scene[@]}" --from "$first" --frames "$count" --record "$scratch/chunk$k.mp4"
    chunks+=("$scratch/chunk$k.mp4")
done
start=$(now)
run_engine "$binary" "${scene[@]}" --frames "$frames" --record "$scratch/sound.wav"
printf 'sound-only run:     %6.2f s for %d frames\n' "$(since "$start")" "$frames"
start=$(now)
# The join says what it made on stderr: only its status tells a failure here.
"$binary" --join "$scratch/joined.mp4" --sound "$scratch/sound.wav" "${chunks[@]}" 2>"$scratch/join.log" ||
    { cat "$scratch/join.log" >&2; fail "the join failed: no figure"; }
join=$(since "$start")
printf 'join of 10 chunks:  %6.2f s for %d frames (%.2f%% of the single render)\n' "$join" "$frames" \
    "$(awk -v a="$join" -v b="$one" 'BEGIN { print 100 * a / b }')"

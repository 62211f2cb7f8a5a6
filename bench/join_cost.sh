#!/usr/bin/env bash
# What joining costs next to rendering: N frames of the demo rendered as K video chunks one
# after the other (the work a render farm spreads over its machines), then `velorin --join` of
# the chunks with a soundtrack as long as the frames; prints both wall times and the join's share
# of the render (goal: at most 5 % for 10 chunks of a 10000-frame video).
#
#   bench/join_cost.sh [--binary PATH] [--data DIR] [--frames N] [--chunks K] [--size WxH]
#                      [--fixed-step MS] [--to mp4|mkv|mov|webm]
#
# Each chunk starts at its own first frame with --from where the engine has it, and otherwise
# is a run of its length from the scene's start (the same work, other frames). The soundtrack
# is made here (a tone, 16-bit stereo at 48 kHz, exactly the frames' span): encoding it costs
# the same whatever it sounds like. A run of the engine that failed ends the script with
# status 1 and no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/velorin
data=demo/Data
frames=10000
chunks=10
size=1280x720
step=40
to=mp4
usage="usage: $0 [--binary PATH] [--data DIR] [--frames N] [--chunks K] [--size WxH] [--fixed-step MS] [--to mp4|mkv|mov|webm]"
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary=$2; shift 2 ;;
        --data) data=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --chunks) chunks=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --fixed-step) step=$2; shift 2 ;;
        --to) to=$2; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
source bench/engine_run.sh
[ -x "$binary" ] || fail "no engine at $binary (build it, or give --binary)"
[ "$chunks" -ge 1 ] && [ "$frames" -ge "$chunks" ] || fail "--frames must be at least --chunks"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }
has_from=no
"$binary" --help | grep -q -- '--from' && has_from=yes

# Frames 1..N in K contiguous ranges whose sizes differ by at most one.
start=$(now)
list=()
first=1
for k in $(seq 0 $((chunks - 1))); do
    count=$(( frames / chunks + (k < frames % chunks ? 1 : 0) ))
    chunk="$scratch/chunk$k.$to"
    from=()
    [ "$has_from" = yes ] && from=(--from "$first")
    run_engine "$binary" --data "$data" --batch --size "$size" --fixed-step "$step" \
        "${from[@]}" --frames "$count" --record "$chunk"
    [ -s "$chunk" ] || fail "chunk $k was not written: no figure"
    list+=("$chunk")
    first=$((first + count))
done
render=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')

# The whole run's sound: frames x step x 48 samples of a 480 Hz tone.
python3 - "$scratch/soundtrack.wav" $((frames * step * 48)) <<'EOF'
import math, struct, sys
path, count = sys.argv[1], int(sys.argv[2])
period = b"".join(struct.pack("<hh", v, v)
                  for v in (int(9000 * math.sin(2 * math.pi * i / 100)) for i in range(100)))
body = period * (count // 100) + period[: (count % 100) * 4]
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(body)) + b"WAVEfmt ")
    f.write(struct.pack("<IHHIIHH", 16, 1, 2, 48000, 48000 * 4, 4, 16))
    f.write(b"data" + struct.pack("<I", len(body)) + body)
EOF

start=$(now)
errors="$scratch/join.err"
"$binary" --join "$scratch/joined.$to" --sound "$scratch/soundtrack.wav" "${list[@]}" 2>"$errors" ||
    { sed 's/^/    /' "$errors" >&2; fail "the join failed: no figure"; }
join=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
grep -q "joined $chunks chunk.*, $frames frames" "$errors" ||
    { sed 's/^/    /' "$errors" >&2; fail "the join did not take every frame: no figure"; }

printf 'render: %d frames at %s in %d chunks (%s), %.2f s\n' "$frames" "$size" "$chunks" \
    "$([ "$has_from" = yes ] && echo "with --from" || echo "each from the start")" "$render"
printf 'join: %.2f s (%d KiB of %s)\n' "$join" "$(( $(stat -c %s "$scratch/joined.$to") / 1024 ))" "$to"
printf 'join / render: %.2f %%\n' "$(awk -v a="$join" -v b="$render" 'BEGIN { print 100 * a / b }')"

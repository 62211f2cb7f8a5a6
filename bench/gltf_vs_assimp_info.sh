#!/usr/bin/env bash
# Whole-process glTF reading: `velorin --model-info` on the 100k-triangle grid.glb of
# bench/model_loading_bench.cpp against Assimp's own `assimp info` (assimp-utils) on the same
# file. The engine's reading must take at most what Assimp's import takes, plus 20 %.
#
# Each figure is the median CPU time (user + system) of RUNS runs of the whole process, minus
# the median start-up, measured as the same program reading a two-triangle tiny.glb. Prints
# the start-ups, the reading times and the ratio velorin / assimp (1.20 at most is the goal).
#
# Usage: bench/gltf_vs_assimp_info.sh [build-dir] [runs]
# Both must report the file's 100,352 faces; when a run fails or they disagree, or a reading
# time is not above its start-up, the script stops with a message and status 1, no figure.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/engine_run.sh
build=${1:-build}
runs=${2:-15}
velorin="$build/velorin"
writer="$build/bench/model_loading_bench"
[ -x "$velorin" ] && [ -x "$writer" ] || fail "build $build first (velorin and bench/model_loading_bench)"
command -v assimp >/dev/null || fail "no assimp command (install assimp-utils)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VELORIN_BENCH_MODELS="$work" "$writer" || fail "$writer could not write the model files"
[ -s "$work/grid.glb" ] && [ -s "$work/tiny.glb" ] || fail "$writer wrote no grid.glb"

ours=$("$velorin" --model-info "$work/grid.glb" | awk '/^total:/ { print $(NF - 1) }')
theirs=$(assimp info "$work/grid.glb" | awk '/^Faces:/ { print $2 }')
[ "$ours" = 100352 ] && [ "$theirs" = 100352 ] ||
    fail "grid.glb: velorin reads ${ours:-no} faces, assimp ${theirs:-no}: no figure"

# Median CPU time (user + system) in microseconds of `runs` runs of a command.
median() {
    local times=() TIMEFORMAT='%3U %3S' took status
    for _ in $(seq "$runs"); do
        status=0
        took=$( { time "$@" >/dev/null 2>"$work/errors"; } 2>&1) || status=$?
        [ "$status" -eq 0 ] || fail "$* failed (exit status $status), no figure"
        times+=("$(awk '{ printf "%d", ($1 + $2) * 1000000 }' <<<"$took")")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

vStart=$(median "$velorin" --model-info "$work/tiny.glb")
vFull=$(median "$velorin" --model-info "$work/grid.glb")
aStart=$(median assimp info "$work/tiny.glb")
aFull=$(median assimp info "$work/grid.glb")
awk -v vs="$vStart" -v vf="$vFull" -v as="$aStart" -v af="$aFull" \
    'BEGIN { exit !(vf > vs && af > as) }' ||
    fail "a reading time is not above its start-up (velorin $vStart/$vFull us, assimp $aStart/$aFull us): no figure"
awk -v vs="$vStart" -v vf="$vFull" -v as="$aStart" -v af="$aFull" 'BEGIN {
    printf "glb  velorin: start-up %6.1f ms, reading %6.1f ms | assimp info: start-up %6.1f ms, reading %6.1f ms | ratio %.2f (goal: 1.20 at most)\n",
        vs / 1000, (vf - vs) / 1000, as / 1000, (af - as) / 1000, (vf - vs) / (af - as)
}'

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz and runs one of them, or each in turn:
#   tools/fuzz.sh TARGET SECONDS     e.g. tools/fuzz.sh model_obj 1800
#   tools/fuzz.sh all SECONDS        every target, SECONDS each (the CI smoke)
#   tools/fuzz.sh list               the targets
# The working corpus of each target is kept in build-fuzz/corpus/TARGET and grows from run to
# run; it starts from the target's seeds (below) and from its regression inputs in
# tests/data/fuzz/TARGET. A crash, hang or memory blow-up is written to
# build-fuzz/artifacts/TARGET/ and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELORIN_FUZZ_BUILD:-build-fuzz}

targets() { for f in fuzz/*_fuzz.cpp; do [ -e "$f" ] && basename "$f" _fuzz.cpp; done; }

# Seed files of each target besides fuzz/seeds/TARGET and tests/data/fuzz/TARGET.
seeds_of() {
    case "$1" in
        script)      ls demo/Data/script.txt 2>/dev/null || true ;;
        model_3ds)   ls tests/data/corpus/3ds/*.3ds tests/data/corpus/3ds/*.3DS 2>/dev/null || true ;;
        model_obj)   ls tests/data/corpus/obj/*.obj 2>/dev/null || true ;;
        model_cache) ls demo/Data/*.gfx 2>/dev/null || true ;;
        program)     ls tests/data/corpus/arb/* 2>/dev/null || true ;;
        font)        ls tests/data/corpus/fnt/* demo/Data/*.fnt 2>/dev/null || true ;;
        caption)     ls demo/Data/title.txt 2>/dev/null || true ;;
        model_gltf)  ls tests/data/corpus/gltf/* 2>/dev/null || true ;;
    esac
    for dir in "fuzz/seeds/$1" "tests/data/fuzz/$1"; do
        [ -d "$dir" ] && find "$dir" -type f
    done
    return 0
}

# Seconds one input may take before it counts as a hang. The Assimp path gets less: a glTF
# of a few kilobytes that takes seconds is a finding in itself.
timeout_of() {
    case "$1" in
        model_gltf) echo 10 ;;
        *)          echo 30 ;;
    esac
}

if [ "${1:-}" = "list" ]; then targets; exit 0; fi
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
    echo "usage: tools/fuzz.sh TARGET|all SECONDS   (tools/fuzz.sh list shows the targets)" >&2
    exit 2
fi
name=$1
seconds=$2
if [ "$name" = "all" ]; then
    selected=$(targets)
else
    known=$(targets)  # not piped into grep -q: under pipefail its early exit fails the pipe
    if ! grep -qx "$name" <<<"$known"; then
        echo "tools/fuzz.sh: no target '$name' (there are: $(tr '\n' ' ' <<<"$known"))" >&2
        exit 2
    fi
    selected=$name
fi

# One build at a time in the fuzz tree, so that runs started side by side never race.
mkdir -p "$build"
(
    flock 9
    CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELORIN_FUZZ=ON \
        -DVELORIN_BENCH=OFF >/dev/null
    cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" \
        --target $(for t in $selected; do echo "fuzz_$t"; done)
) 9>"$build/.build-lock"

status=0
for target in $selected; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    seeds_of "$target" | while read -r seed; do cp -f "$seed" "$corpus/seed-$(basename "$seed")"; done
    echo "== fuzz $target for ${seconds}s =="
    # Leaks are checked per input; a hang (timeout_of: wall time, generous, as a loaded
    # machine starves the fuzzer) or 2 GiB of memory counts as a finding.
    # The sanitizers' larger frames need more stack for the deepest nesting a script may have.
    if ! (cd "$artifacts" && { ulimit -s 65536 2>/dev/null || true; } && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/fuzz/lsan-suppressions.txt" "$root/$build/fuzz/fuzz_$target" \
            -max_total_time="$seconds" -timeout="$(timeout_of "$target")" -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$root/$artifacts/" "$root/$corpus" 2>"$root/$build/fuzz-$target.log"); then
        echo "fuzz $target: FOUND A FAULT; input in $artifacts, log in $build/fuzz-$target.log" >&2
        tail -40 "$build/fuzz-$target.log" >&2
        status=1
    else
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$build/fuzz-$target.log" | tail -3
    fi
done
exit $status

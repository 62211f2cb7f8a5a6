#!/usr/bin/env bash
# Installs what is missing, builds the engine and plays the bundled demo scene.
# With no display, the demo renders headless (off-screen, no X server) for a few seconds and
# saves a screenshot of its last frame into demo/Data.
# With --lua first it plays the demo's Lua twin (demo/lua) on the same files instead: a folder
# under build/ with demo/Data's files but script.txt, and demo/lua's scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
data=demo/Data
if [ "${1:-}" = "--lua" ]; then
    shift
    data=build/lua-demo
    rm -rf "$data"
    mkdir -p "$data"
    for f in demo/Data/*; do
        case "$(basename "$f")" in script.txt|screen*) ;; *) ln -s "$(pwd)/$f" "$data/" ;; esac
    done
    cp demo/lua/*.lua "$data/"
fi
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target velorin
if [ -n "${DISPLAY:-}" ]; then
    exec build/velorin --data "$data" "$@"
fi
before=$(ls "$data"/screen*.png 2>/dev/null || true)
build/velorin --data "$data" --headless --batch --frames 300 --screenshot "$@"
after=$(ls -t "$data"/screen*.png 2>/dev/null | head -n 1 || true)
if [ -n "$after" ] && ! grep -qx "$after" <<<"$before"; then
    echo "The demo played without a display; its last frame is in $(pwd)/$after"
fi

#!/usr/bin/env bash
# Installs what is missing, builds the engine and plays the bundled demo scene.
# With no display, the demo renders headless (off-screen, no X server) for a few seconds and
# saves a screenshot of its last frame into demo/Data.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target velorin
if [ -n "${DISPLAY:-}" ]; then
    exec build/velorin --data demo/Data "$@"
fi
before=$(ls demo/Data/screen*.png 2>/dev/null || true)
build/velorin --data demo/Data --headless --batch --frames 300 --screenshot "$@"
after=$(ls -t demo/Data/screen*.png 2>/dev/null | head -n 1 || true)
if [ -n "$after" ] && ! grep -qx "$after" <<<"$before"; then
    echo "The demo played without a display; its last frame is in $(pwd)/$after"
fi

#!/usr/bin/env bash
# Bakes the demo plinth's lightmap with the engine itself (after tools/make-demo-assets): runs
# demo/bake/script.txt on a copy of demo/Data and copies plinth_00_lite.png and the rewritten
# plinth.gfx (now with its lightmap corners) back. Renders headless when no display is set.
#   tools/bake-demo-lightmap.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp demo/Data/*.gfx demo/Data/*.png "$work"/
cp demo/bake/script.txt "$work"/script.txt
"$build"/velorin --data "$work" --batch
cp "$work"/plinth_00_lite.png "$work"/plinth.gfx demo/Data/
echo "baked demo/Data/plinth_00_lite.png and demo/Data/plinth.gfx"

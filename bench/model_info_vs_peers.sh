#!/usr/bin/env bash
# Whole-process model reading: `velorin --model-info` on the 100k-triangle model of
# bench/model_loading_bench.cpp against two small programs that read the same files with
# tinyobjloader (OBJ) and lib3ds (3DS), the libraries the readers are compared with.
#
# Each figure is the median CPU time (user + system) of RUNS runs of the whole process, minus
# the median start-up, measured as the same program reading a one-triangle file. CPU time
# rather than wall time, so that other work on the machine does not count. Prints the
# start-ups, the reading times and the ratio velorin / peer for each format.
#
# Usage: bench/model_info_vs_peers.sh [build-dir] [runs]
# Needs libtinyobjloader-dev and lib3ds-dev (measuring tools, not engine dependencies) and a
# build with the benchmarks (for the model files).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-31}
velorin="$build/velorin"
writer="$build/bench/model_loading_bench"
[ -x "$velorin" ] && [ -x "$writer" ] || {
    echo "build $build first (velorin and bench/model_loading_bench)" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VELORIN_BENCH_MODELS="$work" "$writer"

# One triangle of each kind, for the start-up.
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$work/tiny.obj"
{
    printf '\x4d\x4d\x56\x00\x00\x00'                 # main chunk, 86 bytes
    printf '\x3d\x3d\x50\x00\x00\x00'                 # editor, 80
    printf '\x00\x40\x4a\x00\x00\x00t\x00'            # object "t", 74
    printf '\x00\x41\x42\x00\x00\x00'                 # mesh, 66
    printf '\x10\x41\x2c\x00\x00\x00\x03\x00'         # three vertices
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00'
    printf '\x20\x41\x10\x00\x00\x00\x01\x00\x00\x00\x01\x00\x02\x00\x00\x00'  # one face
} >"$work/tiny.3ds"

cat >"$work/tinyobj_read.cpp" <<'EOF'
#include <tiny_obj_loader.h>
#include <cstdio>
int main(int, char** argv) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, argv[1]);
    size_t faces = 0;
    for (const tinyobj::shape_t& shape : shapes) faces += shape.mesh.num_face_vertices.size();
    std::printf("%zu faces\n", faces);
    return ok ? 0 : 1;
}
EOF
cat >"$work/lib3ds_read.c" <<'EOF'
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <stdio.h>
int main(int argc, char** argv) {
    Lib3dsFile* file = lib3ds_file_load(argv[argc - 1]);
    if (!file) return 1;
    unsigned long faces = 0;
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) faces += mesh->faces;
    printf("%lu faces\n", faces);
    lib3ds_file_free(file);
    return 0;
}
EOF
g++ -O2 -o "$work/tinyobj_read" "$work/tinyobj_read.cpp" -ltinyobjloader
gcc -O2 -o "$work/lib3ds_read" "$work/lib3ds_read.c" -l3ds

# Median CPU time (user + system) in microseconds of `runs` runs of a command.
median() {
    local times=() TIMEFORMAT='%3U %3S' took
    for _ in $(seq "$runs"); do
        took=$( { time "$@" >/dev/null; } 2>&1)
        times+=("$(awk '{ printf "%d", ($1 + $2) * 1000000 }' <<<"$took")")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

report() {  # report <format> <velorin file> <peer name> <peer program> <peer file>
    local vStart vFull pStart pFull
    vStart=$(median "$velorin" --model-info "$work/tiny.$1")
    vFull=$(median "$velorin" --model-info "$work/grid.$1")
    pStart=$(median "$4" "$work/tiny.$1")
    pFull=$(median "$4" "$work/grid.$1")
    awk -v f="$1" -v peer="$3" -v vs="$vStart" -v vf="$vFull" -v ps="$pStart" -v pf="$pFull" 'BEGIN {
        printf "%-4s velorin: start-up %6.1f ms, reading %6.1f ms | %-13s start-up %6.1f ms, reading %6.1f ms | ratio %.2f\n",
            f, vs / 1000, (vf - vs) / 1000, peer ":", ps / 1000, (pf - ps) / 1000, (vf - vs) / (pf - ps)
    }'
}

"$velorin" --model-info "$work/grid.obj" | tail -1
report obj "grid.obj" tinyobjloader "$work/tinyobj_read"
"$velorin" --model-info "$work/grid.3ds" | tail -1
report 3ds "grid.3ds" lib3ds "$work/lib3ds_read"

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
# build with the benchmarks (for the model files). Every run must succeed, and the readers must
# report the same number of faces for the large file; when one fails or disagrees, or a reading
# time is not above its start-up, the script stops with a message and status 1, no figure.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/engine_run.sh
build=${1:-build}
runs=${2:-31}
velorin="$build/velorin"
writer="$build/bench/model_loading_bench"
[ -x "$velorin" ] && [ -x "$writer" ] || fail "build $build first (velorin and bench/model_loading_bench)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VELORIN_BENCH_MODELS="$work" "$writer" || fail "$writer could not write the model files"
for format in obj 3ds; do
    [ -s "$work/grid.$format" ] || fail "$writer wrote no grid.$format"
done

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
g++ -O2 -o "$work/tinyobj_read" "$work/tinyobj_read.cpp" -ltinyobjloader ||
    fail "cannot build the tinyobjloader reader (is libtinyobjloader-dev installed?)"
gcc -O2 -o "$work/lib3ds_read" "$work/lib3ds_read.c" -l3ds ||
    fail "cannot build the lib3ds reader (is lib3ds-dev installed?)"

# The faces a reader reports for a file (the number before "faces" on its last such line);
# ends the script when the reader fails or reports none.
faces() {
    local out status=0 count
    out=$("$@" 2>"$work/errors") || status=$?
    count=$(awk '$NF == "faces" { n = $(NF - 1) } END { print n + 0 }' <<<"$out")
    if [ "$status" -ne 0 ] || [ "$count" -eq 0 ]; then
        echo "$(basename "$0"): $* failed (exit status $status, $count faces), no figure" >&2
        sed 's/^/    /' "$work/errors" >&2
        exit 1
    fi
    echo "$count"
}

# Median CPU time (user + system) in microseconds of `runs` runs of a command; ends the script
# when a run fails.
median() {
    local times=() TIMEFORMAT='%3U %3S' took status
    for _ in $(seq "$runs"); do
        status=0
        took=$( { time "$@" >/dev/null 2>"$work/errors"; } 2>&1) || status=$?
        if [ "$status" -ne 0 ]; then
            echo "$(basename "$0"): $* failed (exit status $status), no figure" >&2
            sed 's/^/    /' "$work/errors" >&2
            exit 1
        fi
        times+=("$(awk '{ printf "%d", ($1 + $2) * 1000000 }' <<<"$took")")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

report() {  # report <format> <velorin file> <peer name> <peer program> <peer file>
    local vStart vFull pStart pFull ours theirs
    ours=$(faces "$velorin" --model-info "$work/grid.$1")
    theirs=$(faces "$4" "$work/grid.$1")
    [ "$ours" -eq "$theirs" ] || fail "grid.$1: velorin reads $ours faces, $3 $theirs: no figure"
    "$velorin" --model-info "$work/grid.$1" | tail -1
    vStart=$(median "$velorin" --model-info "$work/tiny.$1")
    vFull=$(median "$velorin" --model-info "$work/grid.$1")
    pStart=$(median "$4" "$work/tiny.$1")
    pFull=$(median "$4" "$work/grid.$1")
    awk -v vs="$vStart" -v vf="$vFull" -v ps="$pStart" -v pf="$pFull" \
        'BEGIN { exit !(vf > vs && pf > ps) }' ||
        fail "$1: a reading time is not above its start-up (velorin $vStart/$vFull us, $3 $pStart/$pFull us): no figure"
    awk -v f="$1" -v peer="$3" -v vs="$vStart" -v vf="$vFull" -v ps="$pStart" -v pf="$pFull" 'BEGIN {
        printf "%-4s velorin: start-up %6.1f ms, reading %6.1f ms | %-13s start-up %6.1f ms, reading %6.1f ms | ratio %.2f\n",
            f, vs / 1000, (vf - vs) / 1000, peer ":", ps / 1000, (pf - ps) / 1000, (vf - vs) / (pf - ps)
    }'
}

report obj "grid.obj" tinyobjloader "$work/tinyobj_read"
report 3ds "grid.3ds" lib3ds "$work/lib3ds_read"

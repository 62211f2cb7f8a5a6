/*
 * Shared support for effects that treat a mesh group's vertices as a square height grid. A binding
 * stores object and group numbers with the vertex count seen when it was made, not pointers, and
 * findBoundGroup looks the group up again on each use. rebindGrid sets up that record, and the
 * normal and face functions then work on the mesh in place, using the grid edge derived from the
 * count.
 */
#include "effects/grid_surface.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

// NaN has to be refused before the clamp, which would let it through; on refusal `height` keeps
// its old value.
bool acceptSurfaceHeight(float value, float& height) {
    if (!std::isfinite(value)) return false;
    height = std::clamp(value, -kSurfaceHeightLimit, kSurfaceHeightLimit);
    return true;
}

MeshGroup* findGroup(Engine& engine, int32_t object, int32_t group) {
    SceneObject* found = objectAt(engine, object);
    if (!found || group < 0 || group >= static_cast<int32_t>(found->groups.size())) return nullptr;
    return &found->groups[static_cast<size_t>(group)];
}

MeshGroup* findBoundGroup(Engine& engine, int32_t object, int32_t group, int32_t vertexCount,
                          SceneObject** objectOut) {
    MeshGroup* found = findGroup(engine, object, group);
    // The object may have been replaced by one with another mesh, so a changed vertex count or a
    // short vertex array makes the binding stale.
    if (!found || found->vertexCount != vertexCount ||
        found->vertices.size() < static_cast<size_t>(vertexCount) * 3)
        return nullptr;
    if (objectOut) *objectOut = objectAt(engine, object);
    return found;
}

bool rebindGrid(Engine& engine, GridBinding& binding, int32_t object, int32_t group,
                MeshGroup*& found) {
    // Returns false without touching `found`, so callers set it beforehand. A stale or unbound
    // binding fails this test and is bound afresh even with the same numbers.
    if (object == binding.boundObject && group == binding.boundGroup &&
        findBoundGroup(engine, binding))
        return false;
    binding.boundObject = object;
    binding.boundGroup = group;
    found = findGroup(engine, object, group);
    binding.bound = found != nullptr;
    binding.vertexCount = found ? found->vertexCount : 0;
    binding.gridSize = gridSizeFor(binding.vertexCount);
    return true;
}

MeshGroup* findBoundGroup(Engine& engine, const GridBinding& binding, SceneObject** objectOut) {
    if (!binding.bound) return nullptr;
    return findBoundGroup(engine, binding.boundObject, binding.boundGroup, binding.vertexCount,
                          objectOut);
}

// Rounds down: 10 vertices give an edge of 3, and the tenth vertex lies outside the grid.
int32_t gridSizeFor(int32_t vertexCount) {
    return vertexCount > 0 ? static_cast<int32_t>(std::sqrt(static_cast<double>(vertexCount))) : 0;
}

void recomputeGridNormals(MeshGroup& group, int32_t n) {
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n);
    if (group.normals.size() < cells * 3 || group.vertices.size() < cells * 3) return;
    const float* v = group.vertices.data();
    float* out = group.normals.data();
    // Written out in scalars: the compiler keeps them in registers, which it does not do for
    // small arrays here.
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t i = x + y * n;
            // A border vertex stands in for its missing neighbour, giving a one-sided difference;
            // normalising removes the difference in length.
            const int32_t left = 3 * (x > 0 ? i - 1 : i), right = 3 * (x < n - 1 ? i + 1 : i);
            const int32_t previous = 3 * (y > 0 ? i - n : i), next = 3 * (y < n - 1 ? i + n : i);
            const float a0 = v[right] - v[left], a1 = v[right + 1] - v[left + 1],
                        a2 = v[right + 2] - v[left + 2];
            const float b0 = v[next] - v[previous], b1 = v[next + 1] - v[previous + 1],
                        b2 = v[next + 2] - v[previous + 2];
            // Cross product of the column and row differences, so the row direction decides the
            // sign: with columns along +x and rows along -z, a = (2,0,0) and b = (0,0,-2) give
            // (0,4,0), normalised to (0,1,0).
            float c0 = a1 * b2 - a2 * b1, c1 = a2 * b0 - a0 * b2, c2 = a0 * b1 - a1 * b0;
            const float length = std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
            // Coinciding neighbours, as in a grid of edge 1, give length 0; the normal then stays
            // zero instead of becoming NaN.
            if (length != 0) {
                c0 /= length;
                c1 /= length;
                c2 /= length;
            }
            out[3 * i] = c0;
            out[3 * i + 1] = c1;
            out[3 * i + 2] = c2;
        }
    }
}

void sortFaces(SceneObject& object, MeshGroup& group, int32_t n) {
    if (group.materials.empty()) return;
    MeshMaterial& material = group.materials[0];
    const int64_t faceCount =
        std::min<int64_t>(material.faceCount, static_cast<int64_t>(material.faces.size() / 3));
    // Corners stay 64-bit until the range check has passed, so narrowing cannot disguise a bad
    // index. A refused triangle leaves the face's old indices in place.
    auto write = [&](int64_t face, int64_t a, int64_t b, int64_t c) {
        if (face >= faceCount) return;
        const int64_t corners[3] = {a, b, c};
        if (!triangleInGroup(corners, group.vertexCount)) return;
        for (int k = 0; k < 3; ++k)
            material.faces[static_cast<size_t>(3 * face + k)] = static_cast<uint16_t>(corners[k]);
    };
    // Two triangles per vertex k: with n = 3, k = 0 writes (0,1,4) and (0,4,3). With an odd face
    // count such as 5, the last round writes face 4 and `write` refuses face 5.
    for (int64_t k = 0; 2 * k < faceCount; ++k) {
        write(2 * k, k, k + 1, k + n + 1);
        write(2 * k + 1, k, k + n + 1, k + n);
    }
    // New triangles need their own face normals before the next visibility pass culls by them.
    computeNormals(object);
    object.dirty = 1;
}

void sortBoundFaces(Engine& engine, const GridBinding& binding) {
    SceneObject* found = nullptr;
    MeshGroup* bound = findBoundGroup(engine, binding, &found);
    if (bound) sortFaces(*found, *bound, binding.gridSize);
}

// What water and fluid surfaces share: one group of a scene object whose first n x n vertices
// form a square grid, vertex (x, y) being vertex x + y n (x the column, y the row).
//
// A surface keeps only the object and group indices and the vertex count it bound. The object
// may be deleted and its entry refilled by another model at any time, so the group is looked
// up again on every use and taken only while its vertex count is still the bound one. Heights
// are the y coordinates, written in place in the arrays the renderer draws from.
// Render thread only.
#pragma once
#include <cstdint>

#include "objects/scene_object.h"

struct Engine;

// The largest height a script may give a surface (drop heights, wave amplitudes,
// perturbations), either sign. Far beyond any scene, yet small enough that spring forces,
// wave terms and the cross products of the normals stay finite in single precision.
constexpr float kSurfaceHeightLimit = 1.0e6f;

// A height from the script as a surface takes it: clamped to +-kSurfaceHeightLimit; false for
// NaN and the infinities, which a surface refuses (they would stay in its vertices for good).
bool acceptSurfaceHeight(float value, float& height);

// The group a surface is bound to, and the grid it reads there.
struct GridBinding {
    int32_t boundObject = 0;
    int32_t boundGroup = 0;
    int32_t vertexCount = 0;  // of the group when it was bound
    int32_t gridSize = 0;     // n
    uint8_t bound = 0;        // a group was found when it was bound
};

// Binds group `group` of object `object`. False when that is the bound group already and still
// is (the surface keeps its state); otherwise the binding is renewed, `found` is the group
// (null when it does not exist, the binding then unbound) and the surface sizes its state
// afresh from vertexCount.
bool rebindGrid(Engine& engine, GridBinding& binding, int32_t object, int32_t group,
                MeshGroup*& found);
// The bound group while it is still the group that was bound; null otherwise or when unbound.
MeshGroup* findBoundGroup(Engine& engine, const GridBinding& binding,
                          SceneObject** objectOut = nullptr);

// Group `group` of object `object` while the object exists and the group has `vertexCount`
// vertices (its arrays holding them all); null otherwise. `objectOut` gets the object.
MeshGroup* findBoundGroup(Engine& engine, int32_t object, int32_t group, int32_t vertexCount,
                          SceneObject** objectOut = nullptr);
// The group for a new binding, whatever its vertex count; null when the object or the group
// does not exist.
MeshGroup* findGroup(Engine& engine, int32_t object, int32_t group);

// n = trunc(sqrt(vertexCount)).
int32_t gridSizeFor(int32_t vertexCount);

// Vertex normals of the n x n grid: cross(R - L, N - P) of the neighbours left, right, previous
// and next row (the vertex itself at the border), normalised unless zero.
void recomputeGridNormals(MeshGroup& group, int32_t gridSize);

// Rewrites the faces of the group's first material as pairs of triangles (k, k+1, k+n+1) and
// (k, k+n+1, k+n), k running straight through the vertex numbers. A face is written only when
// it lies inside the face count and its corners inside the vertex count; otherwise it keeps
// its old corners. The object's normals and visible lists are rebuilt afterwards.
void sortFaces(SceneObject& object, MeshGroup& group, int32_t gridSize);
// sortFaces of the bound group ("sortfaces" of water and fluid), while it is still the group
// that was bound.
void sortBoundFaces(Engine& engine, const GridBinding& binding);

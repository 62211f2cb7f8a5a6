// A closed box as a scene object built in code: 8 shared corners, 12 triangles wound counter-
// clockwise seen from outside, one material. Put into an object entry of the engine, active,
// with bounds, normals and transform computed (unlit, so it draws in its diffuse colour).
#pragma once
#include <array>

#include "engine/engine.h"
#include "objects/scene_object.h"

// Corner i has x = +half when bit 0 is set, y when bit 1 is, z when bit 2 is.
constexpr uint16_t kBoxFaces[36] = {
    4, 5, 7, 4, 7, 6,  // +z
    0, 2, 3, 0, 3, 1,  // -z
    1, 3, 7, 1, 7, 5,  // +x
    0, 4, 6, 0, 6, 2,  // -x
    2, 6, 7, 2, 7, 3,  // +y
    0, 1, 5, 0, 5, 4,  // -y
};

inline MeshGroup boxGroup(std::array<float, 3> half, std::array<float, 4> diffuse) {
    MeshGroup group;
    for (int corner = 0; corner < 8; ++corner) {
        for (int axis = 0; axis < 3; ++axis) {
            group.vertices.push_back((corner >> axis) & 1 ? half[axis] : -half[axis]);
        }
        group.texCoords.push_back(0);
        group.texCoords.push_back(0);
    }
    group.vertexCount = group.texCoordCount = 8;
    MeshMaterial material;
    material.faces.assign(kBoxFaces, kBoxFaces + 36);
    material.faceCount = 12;
    for (int i = 0; i < 4; ++i) material.diffuse[i] = diffuse[i];
    material.ambient[3] = material.specular[3] = 1;
    group.materials.push_back(material);
    group.materialCount = 1;
    return group;
}

// `position` in the engine's axes (z already negated).
inline SceneObject* addBoxObject(Engine& engine, int slot, std::array<float, 3> position,
                                 std::array<float, 3> half,
                                 std::array<float, 4> diffuse = {1, 1, 1, 1}) {
    auto* object = new SceneObject;
    object->engine = &engine;
    object->active = 1;
    object->groups.push_back(boxGroup(half, diffuse));
    object->groupCount = 1;
    for (int axis = 0; axis < 3; ++axis) object->position[axis] = position[axis];
    computeBounds(*object);
    computeNormals(*object);
    updateTransform(*object);
    engine.collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
    return object;
}

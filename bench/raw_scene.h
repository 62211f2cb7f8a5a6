// The meshes of the engine's scene objects as plain-GL draws (bench/raw_gl.h) of the same
// arrays and textures: read once when a benchmark sets up, never inside its loop.
#pragma once
#include <vector>

#include "bench/raw_gl.h"
#include "engine/engine.h"
#include "objects/scene_object.h"

namespace bench {

inline GLuint textureName(const Engine& engine, int index) {
    return index > 0 && index < kTextureCount ? engine.textures[index].id : 0;
}

// One mesh per material of every object, in slot order.
inline std::vector<rawgl::Mesh> rawMeshes(Engine& engine) {
    std::vector<rawgl::Mesh> meshes;
    for (int slot = 0; slot < objectCount(engine); ++slot) {
        const SceneObject* object = objectAt(engine, slot);
        if (!object) continue;
        for (const MeshGroup& group : object->groups)
            for (const MeshMaterial& material : group.materials) {
                rawgl::Mesh mesh;
                mesh.vertices = group.vertices.data();
                mesh.texCoords = group.texCoords.data();
                mesh.normals = group.normals.data();
                mesh.indices = material.faces.data();
                mesh.indexCount = 3 * material.faceCount;
                for (int axis = 0; axis < 3; ++axis) mesh.position[axis] = object->position[axis];
                for (int i = 0; i < 4; ++i) mesh.colour[i] = material.diffuse[i];
                mesh.texture = textureName(engine, material.baseTexture);
                mesh.lightMap = textureName(engine, material.lightMap);
                rawgl::boundingSphere(mesh, group.vertexCount);
                meshes.push_back(mesh);
            }
    }
    return meshes;
}

inline rawgl::View rawView(const Engine& engine) {
    rawgl::View view;
    view.width = engine.viewWidth;
    view.height = engine.viewHeight;
    view.fieldOfView = engine.fieldOfView;
    view.nearPlane = engine.nearPlane;
    view.farPlane = engine.farPlane;
    return view;
}

}  // namespace bench

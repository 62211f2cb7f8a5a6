// What the model fuzz targets share: one reader run on the input through the readers' bytes
// entry (the readers parse whole files in memory, so no file is written), and the invariants
// every accepted model keeps whatever the input was. A broken invariant aborts, which
// libFuzzer reports as a finding.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objects/model_files.h"

namespace fuzzing {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// Counts equal to array sizes, every face inside its group, visible faces equal to faces,
// texture coordinates per vertex, and nothing beyond 16-bit indices.
inline void checkModel(const SceneObject& object) {
    check(object.groupCount == static_cast<int>(object.groups.size()));
    for (const MeshGroup& group : object.groups) {
        check(group.vertexCount >= 0 && group.vertexCount <= kGroupVertexLimit);
        size_t vertices = static_cast<size_t>(group.vertexCount);
        check(group.vertices.size() == vertices * 3);
        check(group.normals.size() == vertices * 3);
        check(group.texCoordCount >= group.vertexCount);
        check(group.texCoords.size() == static_cast<size_t>(group.texCoordCount) * 2);
        check(group.materialCount == static_cast<int>(group.materials.size()));
        for (const MeshMaterial& material : group.materials) {
            size_t faces = static_cast<size_t>(material.faceCount);
            check(material.faces.size() == faces * 3);
            check(material.faceNormals.size() == faces * 3);
            check(material.visibleFaces == material.faces);
            check(material.visibleCount == material.faceCount);
            check(material.lightmapCoords.empty() || material.lightmapCoords.size() == faces * 12);
            for (size_t t = 0; t < faces; ++t)
                check(triangleInGroup(&material.faces[t * 3], group.vertexCount));
        }
    }
}

// Reads the input as a file of `kind`; a rejected file must leave no group and say why.
inline void readAndCheck(ModelFileKind kind, const uint8_t* data, size_t size) {
    SceneObject object;
    ModelReadOptions options;
    std::string name = std::string("fuzz.") + modelExtension(kind);
    int result = readModelBytes(object, data, size, kind, name, options);
    checkModel(object);
    if (result == 0) check(object.groupCount == 0 && !options.failure.empty());
}

}  // namespace fuzzing

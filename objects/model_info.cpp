// The model report of --model-info: one line per group, one per material with its texture
// name as the file gives it (after the readers' cuts and checks), the extent of the vertices as
// the readers leave them, and the totals. Users inspect their models with it, and the
// readers are compared with other tools through it.
#include "objects/model_info.h"

#include <strings.h>

#include "objects/model_files.h"

namespace {
bool kindOfPath(const std::string& path, ModelFileKind& kind) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    for (int k = 0; k < static_cast<int>(ModelFileKind::Count); ++k) {
        if (strcasecmp(extension.c_str(), kModelExtensions[k]) == 0) {
            kind = static_cast<ModelFileKind>(k);
            return true;
        }
    }
    return false;
}

// Adding 0 turns a -0 into 0.
double boxValue(float value) {
    return static_cast<double>(value) + 0.0;
}

// The exact extent of every vertex. The engine's own box (computeBounds) truncates each
// coordinate to a whole number, which hides the size of a model within a unit or two; this
// report is for the model as the file describes it.
void vertexExtent(const SceneObject& object, float lo[3], float hi[3]) {
    bool any = false;
    for (int g = 0; g < object.groupCount; ++g) {
        const MeshGroup& group = object.groups[g];
        const float* v = group.vertices.data();
        for (int i = 0; i < group.vertexCount; ++i, v += 3) {
            for (int axis = 0; axis < 3; ++axis) {
                if (!any || v[axis] < lo[axis]) lo[axis] = v[axis];
                if (!any || v[axis] > hi[axis]) hi[axis] = v[axis];
            }
            any = true;
        }
    }
    if (!any) {
        for (int axis = 0; axis < 3; ++axis) lo[axis] = hi[axis] = 0;
    }
}
}  // namespace

int printModelInfo(const std::string& path, FILE* out, FILE* errors) {
    ModelFileKind kind;
    if (!kindOfPath(path, kind)) {
        std::fprintf(
            errors,
            "velorin: %s: not a model file (gfx, 3ds, obj, glb, gltf, fbx, dae, ply or stl)\n",
            path.c_str());
        return 1;
    }
    SceneObject object;
    ModelReadOptions options;  // no texture is loaded and no file is rewritten
    if (!readModelFile(object, path, kind, options)) {
        std::fprintf(errors, "velorin: %s: %s\n", path.c_str(), options.failure.c_str());
        return 1;
    }
    long vertices = 0, faces = 0;
    for (int g = 0; g < object.groupCount; ++g) {
        const MeshGroup& group = object.groups[g];
        std::fprintf(out, "group %d \"%s\": %d vertices, %d texcoords, %d materials\n", g,
                     group.name.c_str(), group.vertexCount, group.texCoordCount,
                     group.materialCount);
        vertices += group.vertexCount;
        for (int m = 0; m < group.materialCount; ++m) {
            const MeshMaterial& material = group.materials[m];
            std::fprintf(out, "  material %d: %d faces, texture \"%s\"\n", m, material.faceCount,
                         material.textureName.c_str());
            faces += material.faceCount;
        }
    }
    float lo[3], hi[3];
    vertexExtent(object, lo, hi);
    std::fprintf(out, "box: %g %g %g %g %g %g\n", boxValue(lo[0]), boxValue(lo[1]), boxValue(lo[2]),
                 boxValue(hi[0]), boxValue(hi[1]), boxValue(hi[2]));
    std::fprintf(out, "total: %d groups, %ld vertices, %ld faces\n", object.groupCount, vertices,
                 faces);
    return 0;
}

// The steps every model reader shares: choosing the reader, emptying an object after a
// rejected file, checking texture names taken from files, and turning those names into
// texture layers once the whole file has been accepted (so a rejected file loads no texture).
#include "objects/model_files.h"

#include <GL/gl.h>

#include "app/engine.h"
#include "objects/object_resources.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "textures/texture_table.h"

namespace {
int loadClampedTexture(Engine& engine, const std::string& name) {
    return loadTexture(engine, name, GL_CLAMP_TO_EDGE);
}
}  // namespace

ModelTextureLoader engineTextureLoader() {
    ModelTextureLoader loader;
    loader.loadLayers = engineMaterialLayerLoader();
    loader.loadTexture = loadClampedTexture;
    return loader;
}

int readModelFile(SceneObject& object, const std::string& path, ModelFileKind kind,
                  ModelReadOptions& options) {
    switch (kind) {
        case ModelFileKind::Cache:
            return readModelCache(object, path, options);
        case ModelFileKind::ThreeDs:
            return read3ds(object, path, options);
        case ModelFileKind::Obj:
            return readObj(object, path, options);
    }
    return 0;
}

FILE* openModelFile(const std::string& path, long& size, std::string& failure) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        failure = "cannot be opened";
        return nullptr;
    }
    size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        failure = "cannot be read";
        return nullptr;
    }
    return file;
}

bool readModelBytes(const std::string& path, std::string& contents, std::string& failure) {
    long size = 0;
    FILE* file = openModelFile(path, size, failure);
    if (!file) return false;
    contents.resize(static_cast<size_t>(size));
    bool read = size == 0 || std::fread(&contents[0], 1, contents.size(), file) == contents.size();
    std::fclose(file);
    if (!read) failure = "cannot be read";
    return read;
}

void clearModel(SceneObject& object) {
    object.groups.clear();
    object.groupCount = 0;
    object.hasTranslucent = 0;
    object.hasNormalMap = 0;
}

std::string acceptTextureName(const std::string& name, const std::string& fileName) {
    if (name.empty() || platform::isSafeDataName(name)) return name;
    platform::verboseLog(
        "model", fileName + ": texture name \"" + name + "\" leaves the data folder; no texture");
    return std::string();
}

void applyTextureLayers(SceneObject& object, const ModelTextureLoader& textures,
                        bool bakedLightmaps) {
    if (!object.engine) return;
    Engine& engine = *object.engine;
    for (int g = 0; g < object.groupCount; ++g) {
        MeshGroup& group = object.groups[g];
        for (int m = 0; m < group.materialCount; ++m) {
            MeshMaterial& material = group.materials[m];
            if (!material.textureName.empty() && textures.loadLayers)
                textures.loadLayers(engine, object, g, m, material.textureName);
            if (bakedLightmaps && !material.lightmapCoords.empty() && engine.lightmaps &&
                textures.loadTexture) {
                // no separator between the numbers: group 1 material 12 and group 11
                // material 2 share a lightmap name, as in every existing scene
                std::string name =
                    object.name + "_" + std::to_string(g) + std::to_string(m) + "_LITE";
                material.lightMap = static_cast<int16_t>(textures.loadTexture(engine, name));
            }
        }
    }
}

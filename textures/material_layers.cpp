// Material layers.
//
// A material named "wall" takes "wall" as its base texture, "wall_LITE" as its lightmap,
// "wall_ENV" as its sphere environment map, "wall_NORMAL" as its DOT3 normal map or, when there
// is none, "wall_SPECULAR" as both normal and specular map (which turns the specular pass on),
// and, only without either of those, "wall_BUMP" as the emboss pair. A layer whose image is
// absent stays 0. All layers clamp to the edge except the emboss pair, which repeats.
#include "textures/material_layers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/engine.h"
#include "objects/scene_object.h"
#include "textures/texture_table.h"

namespace {

int loadClampedTexture(Engine& engine, const std::string& name) {
    return loadTexture(engine, name, GL_CLAMP_TO_EDGE);
}

// A missing suffixed layer is the normal case and not worth a --verbose line.
int loadOptionalLayer(Engine& engine, const std::string& name) {
    return loadTexture(engine, name, GL_CLAMP_TO_EDGE, Presence::Optional);
}

int loadClampedTextureBytes(Engine& engine, const std::string& name, const uint8_t* bytes,
                            size_t size) {
    return loadTextureFromBytes(engine, name, bytes, size, GL_CLAMP_TO_EDGE);
}

int loadOptionalBump(Engine& engine, const std::string& name) {
    return loadBumpTextures(engine, name, Presence::Optional);
}

int16_t asLayer(int index) {
    return static_cast<int16_t>(index);
}

}  // namespace

TextureSource textureTableSource() {
    return {&loadClampedTexture, &loadOptionalBump, &loadOptionalLayer, &loadClampedTextureBytes};
}

void loadMaterialLayers(Engine& engine, SceneObject& object, int group, int material,
                        const std::string& name, const TextureSource& source) {
    if (!source.loadTexture) return;
    if (group < 0 || group >= static_cast<int>(object.groups.size())) return;
    MeshGroup& meshGroup = object.groups[group];
    if (material < 0 || material >= static_cast<int>(meshGroup.materials.size())) return;
    MeshMaterial& layers = meshGroup.materials[material];

    layers.baseTexture = layers.bumpTexture = layers.bumpShiftTexture = 0;
    layers.normalMap = layers.specularMap = layers.envMap = layers.lightMap = 0;
    layers.translucent = 0;

    auto loadLayer = source.loadOptionalTexture ? source.loadOptionalTexture : source.loadTexture;
    int base = source.loadTexture(engine, name);
    layers.baseTexture = asLayer(base);
    if (base > 0 && base < kTextureCount && engine.textures[base].components == 4) {
        layers.translucent = 1;
        object.hasTranslucent = 1;
    }
    if (engine.lightmaps) layers.lightMap = asLayer(loadLayer(engine, name + "_LITE"));
    if (engine.environmentMaps) {
        layers.envMap = asLayer(loadLayer(engine, name + "_ENV"));
    }
    if (engine.normalMaps) {
        layers.normalMap = asLayer(loadLayer(engine, name + "_NORMAL"));
        if (layers.normalMap == 0) {
            layers.normalMap = layers.specularMap = asLayer(loadLayer(engine, name + "_SPECULAR"));
        }
        if (layers.normalMap != 0) object.hasNormalMap = 1;
    }
    if (engine.embossBump && layers.normalMap == 0 && source.loadBumpTextures) {
        layers.bumpTexture = asLayer(source.loadBumpTextures(engine, name + "_BUMP"));
        if (layers.bumpTexture != 0) layers.bumpShiftTexture = asLayer(layers.bumpTexture + 1);
    }
}

// The texture layers of one material, found by naming: the model file names the base texture,
// and the other layers are images beside it with fixed suffixes ("_LITE", "_ENV", "_NORMAL",
// "_SPECULAR", "_BUMP"), each loaded only while its engine switch is on. Render thread.
#pragma once
#include <string>

struct Engine;
struct SceneObject;

// Where the layers come from: the texture table (clamp-to-edge textures and the emboss pair);
// tests give their own. Each answers a texture index, 0 when the file is absent.
struct LayerTextureSource {
    int (*loadTexture)(Engine& engine, const std::string& name);
    int (*loadBumpTextures)(Engine& engine, const std::string& name);
};
LayerTextureSource textureTableLayers();

// Clears material `material` of group `group` of the object and fills its layers from `name`;
// the material becomes translucent when its base texture has 4 components. Indices that name
// no material are ignored.
void loadMaterialLayers(Engine& engine, SceneObject& object, int group, int material,
                        const std::string& name);
void loadMaterialLayersFrom(Engine& engine, SceneObject& object, int group, int material,
                            const std::string& name, const LayerTextureSource& source);

// The texture layers of one material, found by naming: the model file names the base texture,
// and the other layers are images beside it with fixed suffixes ("_LITE", "_ENV", "_NORMAL",
// "_SPECULAR", "_BUMP"), each loaded only while its engine switch is on. Render thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Engine;
struct SceneObject;

// Where the textures of models come from: the texture table for the engine (clamp-to-edge
// textures, the emboss pair), fakes in tests. Each function answers a texture index, 0 when
// the file is absent. A source without functions loads nothing: the model readers then only
// record the texture names (model inspection, fuzzing).
struct TextureSource {
    int (*loadTexture)(Engine& engine, const std::string& name) = nullptr;
    int (*loadBumpTextures)(Engine& engine, const std::string& name) = nullptr;
    // The suffixed layers, which are usually absent; loadTexture when null.
    int (*loadOptionalTexture)(Engine& engine, const std::string& name) = nullptr;
    // An image file held in memory (a model's embedded texture), registered under `name`.
    int (*loadTextureBytes)(Engine& engine, const std::string& name, const uint8_t* bytes,
                            size_t size) = nullptr;
};
TextureSource textureTableSource();

// Clears material `material` of group `group` of the object and fills its layers from `name`;
// the material becomes translucent when its base texture has 4 components. Indices that name
// no material, and a source without functions, are ignored.
void loadMaterialLayers(Engine& engine, SceneObject& object, int group, int material,
                        const std::string& name,
                        const TextureSource& source = textureTableSource());

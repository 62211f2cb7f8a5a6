// The reader of the model formats the engine does not read itself (glTF 2.0 as .glb and
// .gltf, FBX, Collada, PLY, STL), through the Assimp library: a scene's node hierarchy is
// flattened into one object, each mesh placed by its node's world transform and made one
// group with one material. What is read of each format is listed in the script reference.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/model_files.h"

// 1 read, 0 rejected (with the reason in options.failure): files Assimp refuses, files whose
// positions are not numbers, files without a triangle mesh, and scenes too large to hold.
// External files a model names (a .gltf's buffers) are opened only inside the model's folder.
int readAssimpModel(SceneObject& object, const std::string& path, ModelReadOptions& options);
// The same on a whole file in memory; `extension` ("glb", "gltf", ...) tells the format. A
// file read this way can open no other file.
int readAssimpBytes(SceneObject& object, const uint8_t* data, size_t size,
                    const std::string& extension, const std::string& fileName,
                    ModelReadOptions& options);

// Model files: the readers of the model cache ("gfx"), of 3DS and of OBJ files (with their
// material libraries), the entry to the formats read through Assimp (objects/assimp/), and
// the model-cache writer. Every reader fills a freshly constructed SceneObject (no groups) and
// gives the same result: groups with their materials, `visibleFaces` equal to `faces`,
// normals, and texture layers through the TextureSource where a texture name is known.
// Boxes and the transform are left to loadModel.
//
// Readers never trust a file: every count is checked against the bytes left before anything
// is allocated, a face index outside its group's vertices drops the triangle, and a texture
// name that would leave the data folder gives no texture. A rejected file leaves the object
// without groups and says why in `failure`; what a reader had to leave out of an accepted
// file (dropped faces, a file cut short) it says once per model on --verbose.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "objects/scene_object.h"

// The engine's own three formats, then those read through Assimp (objects/assimp/).
enum class ModelFileKind { Cache, ThreeDs, Obj, Glb, Gltf, Fbx, Dae, Ply, Stl, Count };

// ORDER ModelFileKind: the order loadModel tries them in.
constexpr const char* kModelExtensions[] = {"gfx", "3ds", "obj", "glb", "gltf",
                                            "fbx", "dae", "ply", "stl"};
static_assert(sizeof kModelExtensions / sizeof kModelExtensions[0] ==
                  static_cast<size_t>(ModelFileKind::Count),
              "one extension per model kind");
inline const char* modelExtension(ModelFileKind kind) {
    return kModelExtensions[static_cast<int>(kind)];
}

struct ModelReadOptions {
    // Where texture layers come from; the default loads none and only records the names.
    TextureSource textures;
    // Rewrite a version-1 cache as version 2 after reading it (loadModel does; inspection
    // does not touch the file).
    bool upgradeVersion1 = false;
    // Why the file was rejected (set when a reader returns 0).
    std::string failure;
    // The folder (ending with '/') where an OBJ file's material libraries are looked for; the
    // file readers set it to the model's own folder. Empty: no library is read.
    std::string materialFolder;
};

// 1 read, 0 rejected (not opened, status byte set, truncated or inconsistent counts, or a
// group of more vertices than 16-bit faces can address).
int readModelCache(SceneObject& object, const std::string& path, ModelReadOptions& options);
// 1 read, 0 rejected (not opened, not starting with the main chunk, or no mesh in it).
int read3ds(SceneObject& object, const std::string& path, ModelReadOptions& options);
// 1 read, 0 when the file cannot be opened.
int readObj(SceneObject& object, const std::string& path, ModelReadOptions& options);
// The reader of `kind`.
int readModelFile(SceneObject& object, const std::string& path, ModelFileKind kind,
                  ModelReadOptions& options);
// The same readers on a whole file already in memory; `fileName` names it in messages. A
// version-1 cache read this way is never rewritten (there is no file to rewrite).
int readModelBytes(SceneObject& object, const uint8_t* data, size_t size, ModelFileKind kind,
                   const std::string& fileName, ModelReadOptions& options);

// Writes the whole object as a little-endian version-2 cache. The last three characters of
// `path` become "gfx" (kept as they are when they already spell it in any case). The file is
// written beside the target under a temporary name and then renamed over it, so a failed
// write leaves any old cache as it was. 1 written, 0 failed.
int writeModelCache(const SceneObject& object, std::string& path);

// The bytes entries of the three readers, behind readModelBytes.
int readModelCacheBytes(SceneObject& object, const uint8_t* data, size_t size,
                        const std::string& fileName, ModelReadOptions& options);
int read3dsBytes(SceneObject& object, const uint8_t* data, size_t size, const std::string& fileName,
                 ModelReadOptions& options);
int readObjBytes(SceneObject& object, const uint8_t* data, size_t size, const std::string& fileName,
                 ModelReadOptions& options);

// The steps the readers share (objects/model_files.cpp).

// Opens a model file for reading and measures it; null, with the reason in `failure`, when it
// cannot be opened or measured.
FILE* openModelFile(const std::string& path, long& size, std::string& failure);
// A whole model file in memory, mapped read-only with its pages populated in one call: the
// readers parse the page cache in place, and reading a file touches no fresh memory (on this
// engine's hosts page faults, not parsing, are what a plain read into a new buffer costs).
// Files the engine rewrites are replaced by renaming, so a mapped file never shrinks under a
// reader. Falls back to one block read where a file cannot be mapped.
class ModelFileBytes {
  public:
    ModelFileBytes() = default;
    ~ModelFileBytes();
    ModelFileBytes(const ModelFileBytes&) = delete;
    ModelFileBytes& operator=(const ModelFileBytes&) = delete;

    // False, with the reason in `failure`, when the file cannot be opened or read.
    bool open(const std::string& path, std::string& failure);
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::unique_ptr<uint8_t[]> copy_;
};
// The last component of a path, for messages.
std::string fileNameOf(const std::string& path);
// Empties the object after a rejected read.
void clearModel(SceneObject& object);
// A texture name read from a file, kept only when it stays inside the data folder.
std::string acceptTextureName(const std::string& name, const std::string& fileName);
// Runs the layer loader for every material with a texture name, in group and material
// order; with `bakedLightmaps`, a material with lightmap coordinates then takes the
// "%s_%d%d_LITE" lightmap of the object name when the engine's lightmaps switch is on.
void applyTextureLayers(SceneObject& object, const TextureSource& textures, bool bakedLightmaps);

// The colours of a material a model file does not give: opaque mid grey (a black one drew the
// model as a hole of background colour, lit or not), full ambient, no specular.
void setDefaultMaterialColours(MeshMaterial& material);

// One material of an OBJ material library (".mtl"), as objects/model_mtl.cpp reads it.
struct ObjMaterial {
    std::string name;
    float ambient[3] = {1, 1, 1};
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float specular[3] = {0, 0, 0};
    bool hasAmbient = false, hasDiffuse = false;
    float alpha = 1;
    float shininess = kDefaultShininess;
    std::string texture;    // base texture name, checked and without extension
    std::string normalMap;  // normal map name, likewise
};
struct ObjMaterialLibrary {
    std::vector<ObjMaterial> materials;
    // The material of that name (the last defined), null for none.
    const ObjMaterial* find(const std::string& name) const;
};
// Adds the materials of one library file to `library`; never fails (unknown lines are
// skipped). `fileName` names the file in messages.
void readMaterialLibrary(const uint8_t* data, size_t size, const std::string& fileName,
                         ObjMaterialLibrary& library);
// Gives `material` the look of `source`; the default OBJ colours when it is null. A source
// that is not opaque makes the material (and the object) translucent.
void applyObjMaterial(const ObjMaterial* source, SceneObject& object, MeshMaterial& material);

// The faces a reader could not keep, by reason; reported in one --verbose line per model.
enum class FaceDrop { OutsideGroup, Unreadable, NoTriangle };
class DroppedFaces {
  public:
    void add(FaceDrop reason, int64_t count = 1) { counts_[static_cast<int>(reason)] += count; }
    int64_t count(FaceDrop reason) const { return counts_[static_cast<int>(reason)]; }
    int64_t total() const;
    // "<fileName>: 64 faces dropped: 64 with corners that cannot be read"; empty
    // when nothing was dropped.
    std::string describe(const std::string& fileName) const;
    void report(const std::string& fileName) const;

  private:
    int64_t counts_[static_cast<int>(FaceDrop::NoTriangle) + 1] = {};
};

// The Assimp reader. Assimp imports the file, triangulates it, joins identical vertices,
// drops points and lines, splits meshes at the 65,536 vertices that 16-bit faces address,
// and validates the result (indices inside their mesh and the rest); this file then walks the
// node hierarchy from the root, each mesh of each node becoming one group placed by the
// node's world transform (a mirroring transform has its triangles turned back round, so that
// the front stays the front), with the mesh's material as the group's one material.
//
// Axes: vertices are kept as the file's scene gives them, as for OBJ: a glTF model (y up,
// right-handed, its front towards +z) stands upright and faces the start-up camera.
//
// Materials: the base colour (or diffuse colour) and its alpha; glTF's alpha modes (BLEND
// translucent, MASK an alpha test at the file's cutoff, OPAQUE alpha 1); the metallic and
// roughness factors turned into a specular colour and shininess (see specularOf); other
// formats' specular colour and exponent; "double sided" switches the object's culling off.
// Textures: the base colour, normal and emissive textures (the last as the lightmap layer,
// which the glow pass shows too). An image inside the file (a .glb's, or a
// data URI) is decoded from memory into the texture table under "<file>#<n>"; an image file is
// looked for by its base name in the data folder, as every model's textures are.
//
// Vertex colours are kept (times the base colour), drawn in place of the material colours.
// Not read: emissive factors, texture transforms, morph targets, skins,
// animations, cameras and lights; --verbose says which of them a file had.
#include "objects/assimp/model_assimp.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/DefaultLogger.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"

namespace {

// More vertices than this in one scene (nodes may place one mesh many times) is refused
// rather than filling memory: 16 million vertices are about a gigabyte of arrays.
constexpr size_t kSceneVertexLimit = size_t(16) << 20;
constexpr size_t kGroupNameLimit = 8;

// Assimp opens a model's other files (a .gltf's buffers) through this: only plain file names
// inside the model's folder, found as every data file is (exact name, then any letter case),
// and the model itself. Nothing is ever opened for writing.
class DataFolderFiles : public Assimp::IOSystem {
  public:
    DataFolderFiles(std::string folder, std::string modelPath)
        : folder_(std::move(folder)), modelPath_(std::move(modelPath)) {}

    bool Exists(const char* file) const override { return !resolve(file).empty(); }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        std::string path = resolve(file);
        if (path.empty() || std::string(mode).find_first_of("wa+") != std::string::npos)
            return nullptr;
        return files_.Open(path.c_str(), "rb");
    }
    void Close(Assimp::IOStream* stream) override { files_.Close(stream); }

  private:
    std::string resolve(const char* file) const {
        if (!file) return std::string();
        std::string name = file;
        if (!modelPath_.empty() && name == modelPath_) return modelPath_;
        if (folder_.empty()) return std::string();
        if (name.compare(0, folder_.size(), folder_) == 0) name = name.substr(folder_.size());
        if (!platform::isSafeDataName(name)) return std::string();
        return platform::findDataFile(folder_, name);
    }

    std::string folder_, modelPath_;
    Assimp::DefaultIOSystem files_;
};

constexpr unsigned kImportSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_SortByPType | aiProcess_SplitLargeMeshes |
                                  aiProcess_ValidateDataStructure;

void configure(Assimp::Importer& importer) {
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, kGroupVertexLimit);
}

bool finite(float value) {
    return std::isfinite(value);
}

float unit(float value, float otherwise) {
    if (!finite(value)) return otherwise;
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

// A colour of the material, clamped to 0..1; false when the material has none.
bool colourOf(const aiMaterial& material, const char* key, unsigned type, unsigned index,
              float* rgba) {
    aiColor4D colour;
    if (aiGetMaterialColor(&material, key, type, index, &colour) != aiReturn_SUCCESS) return false;
    rgba[0] = unit(colour.r, 0.8f);
    rgba[1] = unit(colour.g, 0.8f);
    rgba[2] = unit(colour.b, 0.8f);
    rgba[3] = unit(colour.a, 1.0f);
    return true;
}

bool floatOf(const aiMaterial& material, const char* key, unsigned type, unsigned index,
             float& value) {
    float read = 0;
    if (material.Get(key, type, index, read) != aiReturn_SUCCESS || !finite(read)) return false;
    value = read;
    return true;
}

// Metallic and roughness as the fixed-function light can show them: the specular colour is
// the reflectance at normal incidence (4 % for a dielectric, the base colour for a metal,
// mixed by `metallic`) dimmed by the roughness, and the exponent is the Blinn-Phong one of the
// same roughness, 2 / r^4 - 2, kept within 1..128.
void specularOf(const float* base, float metallic, float roughness, float* specular,
                float& shininess) {
    metallic = unit(metallic, 1);
    roughness = unit(roughness, 1);
    for (int i = 0; i < 3; ++i)
        specular[i] = (0.04f + (base[i] - 0.04f) * metallic) * (1 - roughness);
    float r = roughness < 0.05f ? 0.05f : roughness;
    float exponent = 2 / (r * r * r * r) - 2;
    shininess = exponent < 1 ? 1 : exponent > kMaxShininess ? kMaxShininess : exponent;
}

struct Conversion {
    const aiScene& scene;
    SceneObject& object;
    const std::string& fileName;
    // Per Assimp material: the engine material every group of it copies.
    std::vector<MeshMaterial> looks;
    // Embedded images the materials use, by texture index: registered name, or empty.
    std::vector<std::string> embeddedNames;
    bool doubleSided = false;
    std::vector<std::string> ignored;  // what the file had that is not read

    // The texture name of `type` (or `fallback`) of the material: an embedded image's
    // registered name, or an image file's base name; empty for none.
    std::string textureOf(const aiMaterial& material, aiTextureType type, aiTextureType fallback) {
        aiString path;
        if (material.GetTexture(type, 0, &path) != aiReturn_SUCCESS &&
            material.GetTexture(fallback, 0, &path) != aiReturn_SUCCESS)
            return std::string();
        std::pair<const aiTexture*, int> embedded = scene.GetEmbeddedTextureAndIndex(path.C_Str());
        if (embedded.first && embedded.second >= 0) {
            size_t index = static_cast<size_t>(embedded.second);
            if (index >= embeddedNames.size()) embeddedNames.resize(index + 1);
            embeddedNames[index] = fileName + "#" + std::to_string(index);
            return embeddedNames[index];
        }
        std::string name = path.C_Str();
        size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name = name.substr(slash + 1);
        size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
        // a URI's escapes are not undone: such a name is simply not found
        return acceptTextureName(name, fileName);
    }

    void convertMaterial(const aiMaterial& source, MeshMaterial& look) {
        setDefaultMaterialColours(look);
        float base[4] = {0.8f, 0.8f, 0.8f, 1};
        // a base colour carries its alpha (the importer repeats it as the opacity); the
        // formats with a diffuse colour keep their opacity apart
        float opacity = 1;
        if (!colourOf(source, AI_MATKEY_BASE_COLOR, base)) {
            colourOf(source, AI_MATKEY_COLOR_DIFFUSE, base);
            if (floatOf(source, AI_MATKEY_OPACITY, opacity)) base[3] = unit(opacity, 1);
        }
        aiString mode;
        bool gltfMode = source.Get(AI_MATKEY_GLTF_ALPHAMODE, mode) == aiReturn_SUCCESS;
        std::string alphaMode = gltfMode ? mode.C_Str() : "";
        if (alphaMode == "OPAQUE") base[3] = 1;
        if (alphaMode == "MASK") {
            float cutoff = 0.5f;
            floatOf(source, AI_MATKEY_GLTF_ALPHACUTOFF, cutoff);
            look.alphaCutoff = unit(cutoff, 0.5f);
            base[3] = 1;  // the mask cuts by the texture's alpha; the rest is opaque
        }
        for (int i = 0; i < 4; ++i) look.diffuse[i] = base[i];
        for (int i = 0; i < 3; ++i) look.ambient[i] = base[i];
        look.ambient[3] = base[3];
        float metallic = 1, roughness = 1;
        bool hasMetallic = floatOf(source, AI_MATKEY_METALLIC_FACTOR, metallic);
        bool hasRoughness = floatOf(source, AI_MATKEY_ROUGHNESS_FACTOR, roughness);
        bool metallicRoughness = hasMetallic || hasRoughness;
        if (metallicRoughness) {
            specularOf(base, metallic, roughness, look.specular, look.shininess);
        } else {
            float specular[4] = {0, 0, 0, 1}, exponent = 0, strength = 1;
            if (colourOf(source, AI_MATKEY_COLOR_SPECULAR, specular)) {
                floatOf(source, AI_MATKEY_SHININESS_STRENGTH, strength);
                for (int i = 0; i < 3; ++i) look.specular[i] = unit(specular[i] * strength, 0);
            }
            if (floatOf(source, AI_MATKEY_SHININESS, exponent)) {
                exponent = clampShininess(exponent);
                look.shininess = exponent < 1 ? 1 : exponent;
            }
        }
        look.specular[3] = base[3];
        int twoSided = 0;
        if (source.Get(AI_MATKEY_TWOSIDED, twoSided) == aiReturn_SUCCESS && twoSided)
            doubleSided = true;
        look.textureName = textureOf(source, aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE);
        look.normalMapName = textureOf(source, aiTextureType_NORMALS, aiTextureType_NORMALS);
        if (alphaMode == "BLEND" || base[3] < 1) {
            look.translucent = 1;
            object.hasTranslucent = 1;
        }
        look.glowMapName = textureOf(source, aiTextureType_EMISSIVE, aiTextureType_EMISSIVE);
        aiUVTransform transform;
        if (source.Get(AI_MATKEY_UVTRANSFORM(aiTextureType_DIFFUSE, 0), transform) ==
            aiReturn_SUCCESS)
            note("texture transforms");
    }

    void note(const std::string& what) {
        for (const std::string& known : ignored)
            if (known == what) return;
        ignored.push_back(what);
    }

    // One group of `mesh` placed by `world`; false (the file refused) for positions that are
    // not numbers.
    bool addMesh(const aiMesh& mesh, const aiMatrix4x4& world, const std::string& nodeName,
                 DroppedFaces& dropped) {
        if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh.mNumVertices == 0 ||
            mesh.mNumVertices > static_cast<unsigned>(kGroupVertexLimit) || !mesh.mVertices)
            return true;
        if (mesh.mNumBones) note("skins");
        if (mesh.mNumAnimMeshes) note("morph targets");
        MeshGroup group;
        size_t count = mesh.mNumVertices;
        group.vertexCount = group.texCoordCount = static_cast<int32_t>(count);
        group.vertices.resize(count * 3);
        for (size_t v = 0; v < count; ++v) {
            aiVector3D p = world * mesh.mVertices[v];
            if (!finite(p.x) || !finite(p.y) || !finite(p.z)) return false;
            group.vertices[v * 3] = p.x;
            group.vertices[v * 3 + 1] = p.y;
            group.vertices[v * 3 + 2] = p.z;
        }
        group.texCoords.assign(count * 2, 0.0f);
        if (mesh.HasTextureCoords(0)) {
            for (size_t v = 0; v < count; ++v) {
                const aiVector3D& uv = mesh.mTextureCoords[0][v];
                group.texCoords[v * 2] = finite(uv.x) ? uv.x : 0;
                group.texCoords[v * 2 + 1] = finite(uv.y) ? uv.y : 0;
            }
        }
        group.name = nodeName.substr(0, kGroupNameLimit);
        MeshMaterial material =
            mesh.mMaterialIndex < looks.size() ? looks[mesh.mMaterialIndex] : MeshMaterial();
        if (mesh.mMaterialIndex >= looks.size()) setDefaultMaterialColours(material);
        if (mesh.HasVertexColors(0)) {
            // the vertex colours times the base colour, as glTF defines them
            group.colors.resize(count * 4);
            for (size_t v = 0; v < count; ++v) {
                const aiColor4D& c = mesh.mColors[0][v];
                const float rgba[4] = {c.r, c.g, c.b, c.a};
                for (int i = 0; i < 4; ++i)
                    group.colors[v * 4 + i] = unit(rgba[i], 1) * material.diffuse[i];
            }
        }
        bool mirrored = world.Determinant() < 0;
        material.faces.reserve(static_cast<size_t>(mesh.mNumFaces) * 3);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3 || !face.mIndices) {
                dropped.add(FaceDrop::Unreadable);
                continue;
            }
            uint32_t corners[3] = {face.mIndices[0], face.mIndices[mirrored ? 2 : 1],
                                   face.mIndices[mirrored ? 1 : 2]};
            if (!triangleInGroup(corners, static_cast<int64_t>(count))) {
                dropped.add(FaceDrop::OutsideGroup);
                continue;
            }
            for (uint32_t corner : corners) material.faces.push_back(static_cast<uint16_t>(corner));
        }
        if (material.faces.empty()) return true;
        material.faceCount = static_cast<int32_t>(material.faces.size() / 3);
        material.visibleFaces = material.faces;
        material.visibleCount = material.faceCount;
        group.materials.push_back(std::move(material));
        group.materialCount = 1;
        object.groups.push_back(std::move(group));
        return true;
    }
};

// The scene as groups; 0 with the reason in `failure`.
int convertScene(const aiScene& scene, SceneObject& object, const std::string& fileName,
                 ModelReadOptions& options) {
    if (!scene.mRootNode || !scene.mMeshes) {
        options.failure = "no mesh in the file";
        return 0;
    }
    Conversion conversion{scene, object, fileName, {}, {}, false, {}};
    conversion.looks.resize(scene.mNumMaterials);
    for (unsigned m = 0; m < scene.mNumMaterials; ++m)
        if (scene.mMaterials[m])
            conversion.convertMaterial(*scene.mMaterials[m], conversion.looks[m]);

    // the hierarchy walked without recursion: a hostile file may nest nodes very deep
    struct Visit {
        const aiNode* node;
        aiMatrix4x4 world;
    };
    std::vector<Visit> pending{{scene.mRootNode, scene.mRootNode->mTransformation}};
    size_t vertices = 0;
    DroppedFaces dropped;
    while (!pending.empty()) {
        Visit visit = pending.back();
        pending.pop_back();
        const aiNode& node = *visit.node;
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            unsigned index = node.mMeshes[i];
            if (index >= scene.mNumMeshes || !scene.mMeshes[index]) continue;
            const aiMesh& mesh = *scene.mMeshes[index];
            vertices += mesh.mNumVertices;
            if (vertices > kSceneVertexLimit) {
                clearModel(object);
                options.failure =
                    "more than " + std::to_string(kSceneVertexLimit) + " vertices in the scene";
                return 0;
            }
            if (!conversion.addMesh(mesh, visit.world, node.mName.C_Str(), dropped)) {
                clearModel(object);
                options.failure = "vertex positions that are not numbers";
                return 0;
            }
        }
        // children pushed last-first, so that they are visited in file order
        for (unsigned c = node.mNumChildren; c-- > 0;)
            if (node.mChildren && node.mChildren[c])
                pending.push_back(
                    {node.mChildren[c], visit.world * node.mChildren[c]->mTransformation});
    }
    object.groupCount = static_cast<int32_t>(object.groups.size());
    if (object.groupCount == 0) {
        clearModel(object);
        options.failure = "no triangle mesh in the file";
        return 0;
    }
    if (conversion.doubleSided) {
        // the engine culls per object: one double-sided material shows the whole object's backs
        object.frontFace = kFrontFaceNoCulling;
        object.viewTest = 0;
    }
    if (scene.mNumAnimations) conversion.note("animations");
    if (!conversion.ignored.empty()) {
        std::string list;
        for (const std::string& what : conversion.ignored)
            list += (list.empty() ? "" : ", ") + what;
        platform::verboseLog("model", fileName + ": not read: " + list);
    }
    dropped.report(fileName);

    // embedded images first, so that the layer loader finds them by their registered names
    const TextureSource& textures = options.textures;
    if (object.engine && textures.loadTextureBytes) {
        for (size_t i = 0; i < conversion.embeddedNames.size(); ++i) {
            const std::string& name = conversion.embeddedNames[i];
            const aiTexture* texture = i < scene.mNumTextures ? scene.mTextures[i] : nullptr;
            if (name.empty() || !texture) continue;
            if (texture->mHeight != 0 || !texture->pcData) {
                platform::verboseLog("model", name + ": an uncompressed embedded image; not used");
                continue;
            }
            if (!textures.loadTextureBytes(*object.engine, name,
                                           reinterpret_cast<const uint8_t*>(texture->pcData),
                                           texture->mWidth))
                platform::verboseLog("model", name + ": the embedded image cannot be used");
        }
    }
    applyTextureLayers(object, textures, false);
    computeNormals(object);
    return 1;
}

uint32_t littleWord(const uint8_t* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// A .glb's header and chunk lengths against the bytes there are (`head`: at least its first
// 20 bytes, `size`: the whole file): the importer sizes its buffers by these lengths before
// reading, so a damaged length would ask for gigabytes. False, with the reason, when they do
// not fit.
bool glbLengthsFit(const uint8_t* head, size_t headSize, uint64_t size, std::string& failure) {
    if (headSize < 20 || std::memcmp(head, "glTF", 4) != 0) return true;  // the importer says
    uint64_t total = littleWord(head + 8), json = littleWord(head + 12);
    if (total > size || 20 + json > size) {
        failure = "a .glb whose lengths run past the end of the file (cut short?)";
        return false;
    }
    return true;
}

// Under --verbose, what the importer warns about (faces it dropped, data it could not use)
// becomes the model's --verbose lines, for the time of one import.
class ImportWarnings {
  public:
    explicit ImportWarnings(const std::string& fileName) {
        if (!platform::isVerbose() || Assimp::DefaultLogger::isNullLogger() == false) return;
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        Assimp::DefaultLogger::get()->attachStream(new Stream(fileName),
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
        active_ = true;
    }
    ~ImportWarnings() {
        if (active_) Assimp::DefaultLogger::kill();
    }
    ImportWarnings(const ImportWarnings&) = delete;
    ImportWarnings& operator=(const ImportWarnings&) = delete;

  private:
    class Stream : public Assimp::LogStream {
      public:
        explicit Stream(std::string fileName) : fileName_(std::move(fileName)) {}
        void write(const char* message) override {
            std::string text = message ? message : "";
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            platform::verboseLog("model", fileName_ + ": " + text);
        }

      private:
        std::string fileName_;
    };
    bool active_ = false;
};

int readWith(Assimp::Importer& importer, const aiScene* scene, SceneObject& object,
             const std::string& fileName, ModelReadOptions& options) {
    if (!scene) {
        std::string reason = importer.GetErrorString();
        options.failure = "refused by the importer" + (reason.empty() ? "" : ": " + reason);
        return 0;
    }
    return convertScene(*scene, object, fileName, options);
}

}  // namespace

int readAssimpModel(SceneObject& object, const std::string& path, ModelReadOptions& options) {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    ImportWarnings warnings(fileNameOf(path));
    {
        uint8_t head[20];
        size_t got = 0;
        uint64_t size = 0;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            got = std::fread(head, 1, sizeof head, file);
            if (std::fseek(file, 0, SEEK_END) == 0) size = static_cast<uint64_t>(std::ftell(file));
            std::fclose(file);
        }
        if (!glbLengthsFit(head, got, size, options.failure)) return 0;
    }
    Assimp::Importer importer;
    importer.SetIOHandler(new DataFolderFiles(folder, path));  // the importer owns it
    configure(importer);
    const aiScene* scene = importer.ReadFile(path, kImportSteps);
    return readWith(importer, scene, object, fileNameOf(path), options);
}

int readAssimpBytes(SceneObject& object, const uint8_t* data, size_t size,
                    const std::string& extension, const std::string& fileName,
                    ModelReadOptions& options) {
    if (!data || size == 0) {
        options.failure = "the file is empty";
        return 0;
    }
    if (!glbLengthsFit(data, size, size, options.failure)) return 0;
    ImportWarnings warnings(fileName);
    Assimp::Importer importer;
    importer.SetIOHandler(new DataFolderFiles(std::string(), std::string()));
    configure(importer);
    const aiScene* scene = importer.ReadFileFromMemory(data, size, kImportSteps, extension.c_str());
    return readWith(importer, scene, object, fileName, options);
}

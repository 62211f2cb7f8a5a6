// The steps every model reader shares: choosing the reader, reading a whole file, emptying an
// object after a rejected file, checking texture names taken from files, turning those names
// into texture layers once the whole file has been accepted (so a rejected file loads no
// texture), and the one --verbose line about the faces a reader dropped.
#include "objects/model_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/engine.h"
#include "objects/assimp/model_assimp.h"
#include "platform/data_files.h"
#include "platform/report.h"

namespace {

// ORDER FaceDrop
constexpr const char* kDropReasons[] = {
    "outside their group's vertices",
    "with corners that cannot be read",
    "naming no triangle of their mesh",
};
// NoTriangle is the last reason, with value 2, so the table must hold 2 + 1 = 3 texts. A reason
// added after it has to move the bound here and the size of `counts_` in DroppedFaces as well.
static_assert(sizeof kDropReasons / sizeof kDropReasons[0] ==
                  static_cast<size_t>(FaceDrop::NoTriangle) + 1,
              "one text per reason");

}  // namespace

// Passes on the chosen reader's own result and `options.failure`. The engine's three formats are
// named one by one and the other kinds reach Assimp through `default`, so a further Assimp format
// needs no case here.
int readModelFile(SceneObject& object, const std::string& path, ModelFileKind kind,
                  ModelReadOptions& options) {
    switch (kind) {
        case ModelFileKind::Cache:
            return readModelCache(object, path, options);
        case ModelFileKind::ThreeDs:
            return read3ds(object, path, options);
        case ModelFileKind::Obj:
            return readObj(object, path, options);
        // Count is the number of kinds, not a format. Without its own case it would fall into
        // `default` and be handed to Assimp.
        case ModelFileKind::Count:
            break;
        default:
            return readAssimpModel(object, path, options);
    }
    return 0;
}

int readModelBytes(SceneObject& object, const uint8_t* data, size_t size, ModelFileKind kind,
                   const std::string& fileName, ModelReadOptions& options) {
    switch (kind) {
        case ModelFileKind::Cache:
            return readModelCacheBytes(object, data, size, fileName, options);
        case ModelFileKind::ThreeDs:
            return read3dsBytes(object, data, size, fileName, options);
        case ModelFileKind::Obj:
            return readObjBytes(object, data, size, fileName, options);
        // Must stay apart from `default`: modelExtension would index one past the end of
        // kModelExtensions for Count.
        case ModelFileKind::Count:
            break;
        default:
            // Bytes in memory have no path to tell the format by, so the extension goes along,
            // "glb" for Glb.
            return readAssimpBytes(object, data, size, modelExtension(kind), fileName, options);
    }
    return 0;
}

FILE* openModelFile(const std::string& path, long& size, std::string& failure) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        failure = "cannot be opened";
        return nullptr;
    }
    // Starting at -1 lets one test below catch both a failed seek and a failed ftell, which also
    // gives -1.
    size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // Back to the start, since callers read from the first byte. On success the caller owns the
    // stream and closes it.
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        failure = "cannot be read";
        return nullptr;
    }
    return file;
}

ModelFileBytes::~ModelFileBytes() {
    // Only a mapping is released by hand; a block read into `copy_` is freed by its unique_ptr,
    // and an empty file has neither.
    if (mapped_) munmap(const_cast<uint8_t*>(data_), size_);
}

// An empty regular file succeeds, with `data()` null and `size()` 0. The bytes belong to this
// object, so pointers into them end with it.
bool ModelFileBytes::open(const std::string& path, std::string& failure) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        failure = "cannot be opened";
        return false;
    }
    struct stat status;
    // Opening a directory read-only succeeds, so the file type is checked here; `st_size` is a
    // usable length only for a regular file.
    bool read = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    // mmap refuses a length of zero, so an empty file skips both ways of loading.
    if (read && status.st_size > 0) {
        size_ = static_cast<size_t>(status.st_size);
        void* mapping = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
        if (mapping != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(mapping);
            mapped_ = true;
        } else {
            // new[] without () leaves the bytes as they are: the read is their first touch
            copy_.reset(new uint8_t[size_]);
            size_t done = 0;
            // One read may return less than was asked, so it continues from `done`. A return of 0
            // (the file ended before the measured size) or -1 ends the loop as a failure.
            while (read && done < size_) {
                ssize_t got = ::read(descriptor, copy_.get() + done, size_ - done);
                read = got > 0;
                if (read) done += static_cast<size_t>(got);
            }
            data_ = copy_.get();
        }
    }
    // A mapping outlives its descriptor, so closing here is right for both ways.
    close(descriptor);
    if (!read) failure = "cannot be read";
    return read;
}

// "models/tree.gfx" gives "tree.gfx"; a path without a slash comes back whole.
std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void clearModel(SceneObject& object) {
    object.groups.clear();
    object.groupCount = 0;
    object.hasTranslucent = 0;
    object.translucentPass = 0;
    object.hasNormalMap = 0;
}

// A refused name becomes empty, which applyTextureLayers skips, so the material stays but loads no
// texture. An empty name passes without a message.
std::string acceptTextureName(const std::string& name, const std::string& fileName) {
    if (name.empty() || platform::isSafeDataName(name)) return name;
    platform::verboseLog(
        "model", fileName + ": texture name \"" + name + "\" leaves the data folder; no texture");
    return std::string();
}

// Without an engine or a loader the names stay recorded and nothing loads. Within a material the
// order matters: a baked lightmap comes last and replaces a glow map, as both are stored in
// `lightMap`.
void applyTextureLayers(SceneObject& object, const TextureSource& textures, bool bakedLightmaps) {
    if (!object.engine || !textures.loadTexture) return;
    Engine& engine = *object.engine;
    for (int g = 0; g < object.groupCount; ++g) {
        MeshGroup& group = object.groups[g];
        for (int m = 0; m < group.materialCount; ++m) {
            MeshMaterial& material = group.materials[m];
            if (!material.textureName.empty()) {
                // the layer loader starts the material opaque; a file's own opacity stays
                bool translucent = material.diffuse[3] < 1.0f && material.translucent;
                loadMaterialLayers(engine, object, g, m, material.textureName, textures);
                if (translucent) material.translucent = object.hasTranslucent = 1;
            }
            if (!material.glowMapName.empty() && engine.lightmaps) {
                material.lightMap =
                    static_cast<int16_t>(textures.loadTexture(engine, material.glowMapName));
            }
            if (!material.normalMapName.empty() && engine.normalMaps) {
                material.normalMap =
                    static_cast<int16_t>(textures.loadTexture(engine, material.normalMapName));
                // Texture number 0 counts as no normal map, so a failed load does not mark the
                // object.
                if (material.normalMap != 0) object.hasNormalMap = 1;
            }
            if (bakedLightmaps && !material.lightmapCoords.empty() && engine.lightmaps) {
                // no separator between the numbers: group 1 material 12 and group 11
                // material 2 share a lightmap name, as in every existing scene
                std::string name =
                    object.name + "_" + std::to_string(g) + std::to_string(m) + "_LITE";
                material.lightMap = static_cast<int16_t>(textures.loadTexture(engine, name));
            }
        }
    }
}

int64_t DroppedFaces::total() const {
    int64_t sum = 0;
    for (int64_t count : counts_) sum += count;
    return sum;
}

// Counts of 2, 0 and 3 for "a.gfx" give "a.gfx: 5 faces dropped: 2 outside their group's vertices,
// 3 naming no triangle of their mesh". `counts_` and kDropReasons share the index, so their order
// must match.
std::string DroppedFaces::describe(const std::string& fileName) const {
    if (total() == 0) return std::string();
    std::string text = fileName + ": " + std::to_string(total()) + " faces dropped:";
    const char* separator = " ";
    for (size_t i = 0; i < sizeof counts_ / sizeof counts_[0]; ++i) {
        if (counts_[i] == 0) continue;
        text += separator + std::to_string(counts_[i]) + " " + kDropReasons[i];
        // The first reason printed follows the colon after a space, later ones after a comma, even
        // when earlier reasons were skipped.
        separator = ", ";
    }
    return text;
}

void DroppedFaces::report(const std::string& fileName) const {
    if (total() > 0) platform::verboseLog("model", describe(fileName));
}

// The fourth value is opacity: a diffuse alpha of 1 keeps applyTextureLayers from treating the
// material as translucent.
void setDefaultMaterialColours(MeshMaterial& material) {
    const float ambient[4] = {1, 1, 1, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1},
                specular[4] = {0, 0, 0, 1};
    std::memcpy(material.ambient, ambient, sizeof ambient);
    std::memcpy(material.diffuse, diffuse, sizeof diffuse);
    std::memcpy(material.specular, specular, sizeof specular);
}

// The model-cache writer: the whole object as a little-endian version-2 cache, used by the
// radiosity baker after a bake and by the cache reader when it upgrades a version-1 file.
// The geometry written is the geometry the model was loaded with (MeshGroup::loadedVertices),
// so that scaling, deformers and surface simulations never accumulate in the file; the
// materials, textures and lightmap corners are the object's current ones.
//
// The reader's upgrade rewrites the very file it has just read, and a bake may run for
// minutes before its write; so the writer never truncates the target. It writes a temporary
// file in the same folder, flushes it to disk and renames it over the target: a failure at
// any point leaves the old cache whole.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "objects/model_files.h"

namespace {

constexpr char kMagic[] = "IX86 VelorinEngine <****tarku****>";
constexpr int kMagicLength = sizeof(kMagic) - 1;
static_assert(kMagicLength == 34, "the magic is 34 characters");

class CacheOutput {
  public:
    explicit CacheOutput(FILE* file) : file_(file) {}
    bool ok() const { return ok_; }

    void writeBytes(const void* bytes, size_t size) {
        if (ok_ && size && std::fwrite(bytes, 1, size, file_) != size) ok_ = false;
    }
    void writeByte(uint8_t value) { writeBytes(&value, 1); }
    void writeInt(int32_t value) { writeBytes(&value, 4); }
    void writeName(const std::string& name) {
        uint8_t length = static_cast<uint8_t>(name.size() < 255 ? name.size() : 255);
        writeByte(length);
        writeBytes(name.data(), length);
    }
    // `count` values from `values`, zeros for any the array does not hold.
    template <typename T>
    void writeArray(const std::vector<T>& values, size_t count) {
        size_t present = values.size() < count ? values.size() : count;
        writeBytes(values.data(), present * sizeof(T));
        static const T zeros[256] = {};
        for (size_t left = count - present; left > 0;) {
            size_t step = left < 256 ? left : 256;
            writeBytes(zeros, step * sizeof(T));
            left -= step;
        }
    }

  private:
    FILE* file_;
    bool ok_ = true;
};

// The base texture's registered name; a material whose image was missing keeps the name the
// file gave, so rewriting a cache never erases a texture name.
std::string baseTextureName(const SceneObject& object, const MeshMaterial& material) {
    if (material.baseTexture > 0 && material.baseTexture < kTextureCount && object.engine) {
        const TextureEntry& entry = object.engine->textures[material.baseTexture];
        if (entry.inUse) return std::string(entry.name, strnlen(entry.name, kTextureNameSize));
    }
    return material.textureName;
}

// The loaded copy of an array while it still holds `count` values (the geometry has kept its
// shape), else the array as it is now.
template <typename T>
const std::vector<T>& asLoaded(const std::vector<T>& loaded, const std::vector<T>& current,
                               size_t count) {
    return loaded.size() == count && current.size() == count ? loaded : current;
}

void writeMaterial(CacheOutput& out, const SceneObject& object, const MeshMaterial& material) {
    out.writeName(baseTextureName(object, material));
    size_t faceCount = static_cast<size_t>(material.faceCount);
    out.writeInt(material.faceCount);
    out.writeArray(asLoaded(material.loadedFaces, material.faces, faceCount * 3), faceCount * 3);
    out.writeArray(asLoaded(material.loadedFaceNormals, material.faceNormals, faceCount * 3),
                   faceCount * 3);
    bool hasCoords = !material.lightmapCoords.empty();
    out.writeInt(hasCoords ? 1 : 0);
    if (hasCoords) out.writeArray(material.lightmapCoords, faceCount * 12);
    out.writeBytes(material.ambient, 16);
    out.writeBytes(material.diffuse, 16);
    out.writeBytes(material.specular, 16);
}

void writeObject(CacheOutput& out, const SceneObject& object) {
    out.writeByte(kMagicLength);
    out.writeBytes(kMagic, kMagicLength);
    out.writeByte(2);  // version
    out.writeByte(0);  // status
    out.writeInt(object.groupCount);
    for (int g = 0; g < object.groupCount; ++g) {
        const MeshGroup& group = object.groups[g];
        size_t vertexCount = static_cast<size_t>(group.vertexCount);
        out.writeInt(g);
        out.writeName(group.name);
        out.writeInt(group.vertexCount);
        out.writeArray(asLoaded(group.loadedVertices, group.vertices, vertexCount * 3),
                       vertexCount * 3);
        out.writeArray(asLoaded(group.loadedNormals, group.normals, vertexCount * 3),
                       vertexCount * 3);
        out.writeInt(group.texCoordCount);
        out.writeArray(group.texCoords, static_cast<size_t>(group.texCoordCount) * 2);
        out.writeInt(group.materialCount);
        for (int m = 0; m < group.materialCount; ++m)
            writeMaterial(out, object, group.materials[m]);
    }
}

}  // namespace

int writeModelCache(const SceneObject& object, std::string& path) {
    // a cache found as "HALL.GFX" is rewritten in place, not beside itself as "HALL.gfx"
    if (path.size() >= 3 && strcasecmp(path.c_str() + path.size() - 3, "gfx") != 0)
        path.replace(path.size() - 3, 3, "gfx");
    std::string temporary = path + ".XXXXXX";
    int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) return 0;
    // the temporary file starts private; give it the target's permissions
    struct stat target;
    fchmod(descriptor, stat(path.c_str(), &target) == 0 ? (target.st_mode & 07777) : 0644);
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        std::remove(temporary.c_str());
        return 0;
    }
    CacheOutput out(file);
    writeObject(out, object);
    bool written = out.ok() && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    written = (std::fclose(file) == 0) && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}

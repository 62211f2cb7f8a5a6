// The model-cache reader: the engine's own model file ("gfx"), which stores everything an
// object needs, normals included, so loading it needs no normal computation.
//
// Layout: magic length, magic, version, status, group count, then per group its number,
// name, vertices, normals (version 2), texture coordinates and materials; per material the
// base texture name, faces, face normals (version 2), optional baked lightmap coordinates and
// three colours. A magic that does not begin with 'I' marks a big-endian file: every count,
// float and index is byte-reversed.
//
// The file carries no checksum, so the reader trusts nothing: it knows the file size and
// checks every count against the bytes that are left before allocating, and rejects the file
// (the loader then tries the 3DS and OBJ files) when a count runs past the end, or when a
// group holds more vertices than 16-bit faces can address (the limit the OBJ reader splits
// at). Arrays are read with one block read each, straight into their place. A version-1 file
// is upgraded: normals are computed and the file is rewritten as version 2.
#include <cstdio>
#include <cstring>

#include "objects/model_files.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the cache reader assumes a little-endian host");

namespace {

class CacheInput {
  public:
    CacheInput(FILE* file, long size) : file_(file), left_(size) {}

    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }
    void setSwapped(bool swapped) { swapped_ = swapped; }
    long left() const { return left_; }

    void fail(const std::string& why) {
        if (!failed_) failure_ = why;
        failed_ = true;
    }

    bool readBytes(void* into, size_t size) {
        if (failed_) return false;
        if (static_cast<unsigned long>(left_) < size) {
            fail("truncated file");
            return false;
        }
        if (size && std::fread(into, 1, size, file_) != size) {
            fail("read error");
            return false;
        }
        left_ -= static_cast<long>(size);
        return true;
    }

    uint8_t readByte() {
        uint8_t value = 0;
        readBytes(&value, 1);
        return value;
    }

    int32_t readInt() {
        uint32_t value = 0;
        readBytes(&value, 4);
        if (swapped_) value = __builtin_bswap32(value);
        return static_cast<int32_t>(value);
    }

    // A count of elements of `elementSize` bytes that must fit in what is left of the file.
    int32_t readCount(size_t elementSize, const char* what) {
        int32_t count = readInt();
        if (failed_) return 0;
        if (count < 0 ||
            static_cast<unsigned long>(count) * elementSize > static_cast<unsigned long>(left_)) {
            fail(std::string(what) + " count " + std::to_string(count) +
                 " runs past the end of the file");
            return 0;
        }
        return count;
    }

    // `count` 32-bit values into `values`, one block read.
    template <typename T>
    void readWords(std::vector<T>& values, size_t count) {
        static_assert(sizeof(T) == 4, "32-bit values");
        values.resize(count);
        if (!readBytes(values.data(), count * 4) || !swapped_) return;
        auto* words = reinterpret_cast<uint32_t*>(values.data());
        for (size_t i = 0; i < count; ++i) words[i] = __builtin_bswap32(words[i]);
    }

    void readIndices(std::vector<uint16_t>& values, size_t count) {
        values.resize(count);
        if (!readBytes(values.data(), count * 2) || !swapped_) return;
        for (uint16_t& value : values) value = __builtin_bswap16(value);
    }

    void readColour(float* rgba) {
        uint32_t words[4];
        if (!readBytes(words, 16)) return;
        for (int i = 0; i < 4; ++i) {
            uint32_t word = swapped_ ? __builtin_bswap32(words[i]) : words[i];
            std::memcpy(&rgba[i], &word, 4);
        }
    }

  private:
    FILE* file_;
    long left_;
    bool swapped_ = false;
    bool failed_ = false;
    std::string failure_;
};

// The smallest group and material records, to bound counts before allocating.
constexpr size_t kMinimumGroupBytes = 4 + 1 + 4 + 4 + 4;
constexpr size_t kMinimumMaterialBytes = 1 + 4 + 4 + 48;

// The largest index, in fixed blocks that the compiler turns into vector code: a sound file
// needs nothing more than this one quick look.
uint16_t highestIndex(const std::vector<uint16_t>& indices) {
    constexpr size_t kBlock = 32;
    const uint16_t* data = indices.data();
    size_t size = indices.size(), i = 0;
    uint16_t lanes[kBlock] = {};
    for (; i + kBlock <= size; i += kBlock)
        for (size_t k = 0; k < kBlock; ++k)
            lanes[k] = data[i + k] > lanes[k] ? data[i + k] : lanes[k];
    uint16_t highest = 0;
    for (uint16_t lane : lanes) highest = lane > highest ? lane : highest;
    for (; i < size; ++i) highest = data[i] > highest ? data[i] : highest;
    return highest;
}

// Drops the triangles that name a vertex outside the group, with their face normals and
// lightmap coordinates.
void dropOutOfRangeFaces(MeshMaterial& material, int vertexCount, DroppedFaces& dropped) {
    if (material.faces.empty() || highestIndex(material.faces) < vertexCount) return;
    int kept = 0;
    bool hasNormals = !material.faceNormals.empty(), hasCoords = !material.lightmapCoords.empty();
    for (int t = 0; t < material.faceCount; ++t) {
        const uint16_t* face = &material.faces[t * 3];
        if (!triangleInGroup(face, vertexCount)) {
            dropped.add(FaceDrop::OutsideGroup);
            continue;
        }
        if (kept != t) {
            std::memmove(&material.faces[kept * 3], face, 6);
            if (hasNormals)
                std::memmove(&material.faceNormals[kept * 3], &material.faceNormals[t * 3], 12);
            if (hasCoords)
                std::memmove(&material.lightmapCoords[kept * 12], &material.lightmapCoords[t * 12],
                             48);
        }
        ++kept;
    }
    if (kept == material.faceCount) return;
    material.faceCount = kept;
    material.faces.resize(kept * 3);
    if (hasNormals) material.faceNormals.resize(kept * 3);
    if (hasCoords) material.lightmapCoords.resize(kept * 12);
}

void readMaterial(CacheInput& in, MeshMaterial& material, int version, int vertexCount,
                  const std::string& fileName, DroppedFaces& dropped) {
    uint8_t nameLength = in.readByte();
    if (nameLength > 0) {
        char name[256];
        in.readBytes(name, nameLength);
        material.textureName = acceptTextureName(std::string(name, nameLength), fileName);
    }
    size_t perFace = 6 + (version > 1 ? 12 : 0);
    material.faceCount = in.readCount(perFace, "face");
    in.readIndices(material.faces, static_cast<size_t>(material.faceCount) * 3);
    if (version > 1)
        in.readWords(material.faceNormals, static_cast<size_t>(material.faceCount) * 3);
    else
        material.faceNormals.assign(static_cast<size_t>(material.faceCount) * 3, 0.0f);
    if (in.readInt() != 0) {
        if (static_cast<unsigned long>(material.faceCount) * 48 >
            static_cast<unsigned long>(in.left())) {
            in.fail("lightmap coordinates run past the end of the file");
            return;
        }
        in.readWords(material.lightmapCoords, static_cast<size_t>(material.faceCount) * 12);
    }
    in.readColour(material.ambient);
    in.readColour(material.diffuse);
    in.readColour(material.specular);
    if (in.failed()) return;
    dropOutOfRangeFaces(material, vertexCount, dropped);
    material.visibleFaces = material.faces;
    material.visibleCount = material.faceCount;
}

void readGroup(CacheInput& in, MeshGroup& group, int version, const std::string& fileName,
               DroppedFaces& dropped) {
    group.name = "unknow";
    in.readInt();  // the group number: groups are stored in order
    uint8_t nameLength = in.readByte();
    if (nameLength > 0) {
        char name[256];
        in.readBytes(name, nameLength);
        group.name.assign(name, nameLength < 8 ? nameLength : 8);
    }
    group.vertexCount = in.readCount(version > 1 ? 24 : 12, "vertex");
    if (group.vertexCount > kGroupVertexLimit) {
        in.fail("group of " + std::to_string(group.vertexCount) +
                " vertices: 16-bit faces address at most " + std::to_string(kGroupVertexLimit));
        return;
    }
    size_t vertexCount = static_cast<size_t>(group.vertexCount);
    in.readWords(group.vertices, vertexCount * 3);
    if (version > 1)
        in.readWords(group.normals, vertexCount * 3);
    else
        group.normals.assign(vertexCount * 3, 0.0f);
    int32_t texCoordCount = in.readCount(8, "texture coordinate");
    in.readWords(group.texCoords, static_cast<size_t>(texCoordCount) * 2);
    // Texture coordinates are per vertex: a group without them (or with too few) gets zeros.
    if (texCoordCount < group.vertexCount) {
        texCoordCount = group.vertexCount;
        group.texCoords.resize(vertexCount * 2, 0.0f);
    }
    group.texCoordCount = texCoordCount;
    group.materialCount = in.readCount(kMinimumMaterialBytes, "material");
    if (in.failed()) return;
    group.materials.resize(static_cast<size_t>(group.materialCount));
    for (MeshMaterial& material : group.materials) {
        readMaterial(in, material, version, group.vertexCount, fileName, dropped);
        if (in.failed()) return;
    }
}

// The cache in `file` (`size` bytes; null when empty). `path` names the file to rewrite when
// a version-1 file is upgraded, empty for none.
int readCacheFrom(SceneObject& object, FILE* file, long size, const std::string& fileName,
                  const std::string& path, ModelReadOptions& options) {
    CacheInput in(file, size);
    uint8_t magicLength = in.readByte();
    char magic[256] = {};
    in.readBytes(magic, magicLength);
    in.setSwapped(magicLength == 0 || magic[0] != 'I');
    int version = in.readByte();
    int status = in.readByte();
    if (!in.failed() && status != 0)
        in.fail("status byte " + std::to_string(status) + ": not usable");
    int32_t groupCount = in.readCount(kMinimumGroupBytes, "group");
    DroppedFaces dropped;
    if (!in.failed()) {
        object.groups.resize(static_cast<size_t>(groupCount));
        object.groupCount = groupCount;
        for (MeshGroup& group : object.groups) {
            readGroup(in, group, version, fileName, dropped);
            if (in.failed()) break;
        }
    }
    if (in.failed()) {
        clearModel(object);
        options.failure = in.failure();
        return 0;
    }
    dropped.report(fileName);

    applyTextureLayers(object, options.textures, true);
    if (version < 2) {
        computeNormals(object);  // tangents included
        if (options.upgradeVersion1 && !path.empty()) {
            std::string target = path;
            writeModelCache(object, target);
        }
    } else {
        computeTangents(object);
    }
    return 1;
}

}  // namespace

int readModelCache(SceneObject& object, const std::string& path, ModelReadOptions& options) {
    long size = 0;
    FILE* file = openModelFile(path, size, options.failure);
    if (!file) return 0;
    int result = readCacheFrom(object, file, size, fileNameOf(path), path, options);
    std::fclose(file);
    return result;
}

int readModelCacheBytes(SceneObject& object, const uint8_t* data, size_t size,
                        const std::string& fileName, ModelReadOptions& options) {
    // the reader reads a stream; a memory stream over the bytes serves as well as a file
    FILE* file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
    if (size && !file) {
        options.failure = "cannot be read";
        return 0;
    }
    int result = readCacheFrom(object, file, static_cast<long>(size), fileName, "", options);
    if (file) std::fclose(file);
    return result;
}

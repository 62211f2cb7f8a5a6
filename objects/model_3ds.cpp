// The 3DS reader: the subset of the 3D Studio chunk tree that the engine uses.
//
// A 3DS file is a tree of chunks (u16 id, u32 length including the 6-byte header, little-
// endian). The reader takes meshes from object blocks (0x4000 > 0x4100: vertices 0x4110,
// triangles 0x4120 with their nested face-material lists 0x4130, mapping coordinates
// 0x4140) and materials from material blocks (0xAFFF: name, diffuse and specular colours,
// transparency, texture map name), and skips everything else by its length. Each mesh
// becomes a group, each face-material list that names an existing material one MeshMaterial.
//
// The whole file is read with one block read and walked in memory. A chunk whose length is
// below its header or runs past its parent (or the file) ends the walk at that level; a count
// that runs past its chunk makes the chunk count as empty; triangles and list entries that
// name something outside their mesh are dropped. So no file can hang or crash the reader.
#include <cstdio>
#include <cstring>

#include "objects/model_files.h"

namespace {

constexpr int kObjectNameLimit = 15;
constexpr int kNameLimit = 79;  // material and texture file names
constexpr int kGroupNameLimit = 7;

struct Bytes {
    const uint8_t* data;
    size_t size;

    uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
    uint32_t u32(size_t at) const {
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
               static_cast<uint32_t>(data[at + 3]) << 24;
    }
    // A NUL-terminated string starting at `at`, not beyond `end`, cut to `limit`; `at` moves
    // past the terminator.
    std::string text(size_t& at, size_t end, size_t limit) const {
        size_t start = at;
        while (at < end && data[at] != 0) ++at;
        size_t length = at - start;
        if (at < end) ++at;
        return std::string(reinterpret_cast<const char*>(data + start),
                           length < limit ? length : limit);
    }
};

struct Chunk {
    uint16_t id;
    size_t begin;  // first byte after the header
    size_t end;
};

// Walks the chunks in [at, end): each call yields the next chunk, false when the walk ends.
class ChunkWalk {
  public:
    ChunkWalk(const Bytes& bytes, size_t begin, size_t end)
        : bytes_(bytes), at_(begin), end_(end) {}
    bool next(Chunk& chunk) {
        if (at_ + 6 > end_) return false;
        uint32_t length = bytes_.u32(at_ + 2);
        if (length < 6 || length > end_ - at_) return false;
        chunk = {bytes_.u16(at_), at_ + 6, at_ + length};
        at_ += length;
        return true;
    }

  private:
    const Bytes& bytes_;
    size_t at_, end_;
};

struct FaceList {
    std::string material;
    std::vector<uint16_t> triangles;
};

struct Mesh {
    std::string name;
    std::vector<float> vertices;
    std::vector<float> mapping;
    std::vector<uint16_t> faces;  // a, b, c per triangle (flags dropped)
    std::vector<FaceList> lists;
};

struct Material {
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {0, 0, 0};
    float alpha = 1;
    std::string texture;
};

struct Model {
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    bool someColourSeen = false;
};

// A u16 count followed by count records of `recordSize` bytes; 0 when they do not fit.
// `fits` says whether the records fit in the chunk.
size_t countedRecords(const Bytes& bytes, const Chunk& chunk, size_t& at, size_t recordSize,
                      bool* fits = nullptr) {
    at = chunk.begin + 2;
    size_t count = at <= chunk.end ? bytes.u16(chunk.begin) : 0;
    bool inside = at <= chunk.end && count * recordSize <= chunk.end - at;
    if (fits) *fits = inside;
    return inside ? count : 0;
}

void readFloats(const Bytes& bytes, size_t at, size_t count, std::vector<float>& out) {
    out.resize(count);
    if (count) std::memcpy(out.data(), bytes.data + at, count * 4);
}

void readFaceList(const Bytes& bytes, const Chunk& chunk, Mesh& mesh) {
    FaceList list;
    size_t at = chunk.begin;
    list.material = bytes.text(at, chunk.end, kNameLimit);
    if (at + 2 > chunk.end) return;
    size_t count = bytes.u16(at);
    at += 2;
    if (count * 2 > chunk.end - at) return;
    list.triangles.resize(count);
    for (size_t i = 0; i < count; ++i) list.triangles[i] = bytes.u16(at + i * 2);
    mesh.lists.push_back(std::move(list));
}

void readTriangles(const Bytes& bytes, const Chunk& chunk, Mesh& mesh) {
    size_t at = 0;
    bool fits = false;
    size_t count = countedRecords(bytes, chunk, at, 8, &fits);
    if (!fits) return;
    mesh.faces.resize(count * 3);
    for (size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k) mesh.faces[t * 3 + k] = bytes.u16(at + t * 8 + k * 2);
    // the face-material lists are nested behind the triangles
    ChunkWalk walk(bytes, at + count * 8, chunk.end);
    for (Chunk inner; walk.next(inner);)
        if (inner.id == 0x4130) readFaceList(bytes, inner, mesh);
}

void readMesh(const Bytes& bytes, const Chunk& chunk, Mesh& mesh) {
    ChunkWalk walk(bytes, chunk.begin, chunk.end);
    for (Chunk inner; walk.next(inner);) {
        size_t at = 0, count = 0;
        switch (inner.id) {
            case 0x4110:
                count = countedRecords(bytes, inner, at, 12);
                readFloats(bytes, at, count * 3, mesh.vertices);
                break;
            case 0x4120:
                readTriangles(bytes, inner, mesh);
                break;
            case 0x4130:
                readFaceList(bytes, inner, mesh);
                break;
            case 0x4140:
                count = countedRecords(bytes, inner, at, 8);
                readFloats(bytes, at, count * 2, mesh.mapping);
                break;
            default:
                break;  // 0x4160, the local axes, is not applied
        }
    }
}

void readObjectBlock(const Bytes& bytes, const Chunk& chunk, Model& model) {
    size_t at = chunk.begin;
    std::string name = bytes.text(at, chunk.end, kObjectNameLimit);
    ChunkWalk walk(bytes, at, chunk.end);
    for (Chunk inner; walk.next(inner);) {
        if (inner.id != 0x4100) continue;
        model.meshes.emplace_back();
        model.meshes.back().name = name;
        readMesh(bytes, inner, model.meshes.back());
    }
}

// 0xA020 / 0xA030: a 0x0011 or 0x0012 sub-chunk of three bytes.
void readColour(const Bytes& bytes, const Chunk& chunk, float* rgb, Model& model) {
    ChunkWalk walk(bytes, chunk.begin, chunk.end);
    for (Chunk inner; walk.next(inner);) {
        if ((inner.id != 0x0011 && inner.id != 0x0012) || inner.begin + 3 > inner.end) continue;
        for (int i = 0; i < 3; ++i) {
            uint8_t value = bytes.data[inner.begin + i];
            if (value != 0) model.someColourSeen = true;
            rgb[i] = value / 255.0f;
        }
    }
}

// 0xA050: a 0x0030 sub-chunk with the percentage; the alpha is percentage / 100 (sic: the
// engine has always read it so, and scenes are tuned to it), 1 when that is below 0.01.
float readTransparency(const Bytes& bytes, const Chunk& chunk) {
    int percent = 10;
    ChunkWalk walk(bytes, chunk.begin, chunk.end);
    for (Chunk inner; walk.next(inner);)
        if (inner.id == 0x0030 && inner.begin + 2 <= inner.end) percent = bytes.u16(inner.begin);
    float alpha = percent / 100.0f;
    return alpha < 0.01f ? 1.0f : alpha;
}

void readMaterialBlock(const Bytes& bytes, const Chunk& chunk, Model& model) {
    Material material;
    ChunkWalk walk(bytes, chunk.begin, chunk.end);
    for (Chunk inner; walk.next(inner);) {
        size_t at = inner.begin;
        switch (inner.id) {
            case 0xA000:
                material.name = bytes.text(at, inner.end, kNameLimit);
                break;
            case 0xA020:
                readColour(bytes, inner, material.diffuse, model);
                break;
            case 0xA030:
                readColour(bytes, inner, material.specular, model);
                break;
            case 0xA050:
                material.alpha = readTransparency(bytes, inner);
                break;
            case 0xA200: {
                ChunkWalk map(bytes, inner.begin, inner.end);
                for (Chunk name; map.next(name);) {
                    if (name.id != 0xA300) continue;
                    size_t nameAt = name.begin;
                    material.texture = bytes.text(nameAt, name.end, kNameLimit);
                }
                break;
            }
            default:
                break;  // 0xA081, two-sided, is not used
        }
    }
    model.materials.push_back(std::move(material));
}

void readEditor(const Bytes& bytes, const Chunk& chunk, Model& model) {
    ChunkWalk walk(bytes, chunk.begin, chunk.end);
    for (Chunk inner; walk.next(inner);) {
        if (inner.id == 0x4000)
            readObjectBlock(bytes, inner, model);
        else if (inner.id == 0xAFFF)
            readMaterialBlock(bytes, inner, model);
    }
}

const Material* findMaterial(const Model& model, const std::string& name) {
    for (const Material& material : model.materials)
        if (material.name == name) return &material;
    return nullptr;
}

void buildGroup(const Model& model, Mesh& mesh, MeshGroup& group, const std::string& fileName) {
    int vertexCount = static_cast<int>(mesh.vertices.size() / 3);
    group.vertexCount = group.texCoordCount = vertexCount;
    group.vertices = std::move(mesh.vertices);
    group.texCoords.assign(static_cast<size_t>(vertexCount) * 2, 0.0f);
    size_t mapped =
        mesh.mapping.size() < group.texCoords.size() ? mesh.mapping.size() : group.texCoords.size();
    if (mapped) std::memcpy(group.texCoords.data(), mesh.mapping.data(), mapped * 4);
    group.normals.assign(static_cast<size_t>(vertexCount) * 3, 0.0f);
    group.name = mesh.name.substr(0, kGroupNameLimit);
    group.blendMode = 0;
    size_t triangleCount = mesh.faces.size() / 3;
    for (const FaceList& list : mesh.lists) {
        const Material* source = findMaterial(model, list.material);
        if (!source || list.triangles.empty()) continue;
        MeshMaterial material;
        material.faces.reserve(list.triangles.size() * 3);
        for (uint16_t t : list.triangles) {
            if (t >= triangleCount) continue;
            const uint16_t* face = &mesh.faces[t * 3];
            if (face[0] >= vertexCount || face[1] >= vertexCount || face[2] >= vertexCount)
                continue;
            material.faces.insert(material.faces.end(), face, face + 3);
        }
        material.faceCount = static_cast<int32_t>(material.faces.size() / 3);
        material.visibleFaces = material.faces;
        material.visibleCount = material.faceCount;
        for (int i = 0; i < 3; ++i) {
            material.ambient[i] = source->ambient[i];
            material.diffuse[i] = source->diffuse[i];
            material.specular[i] = source->specular[i];
        }
        material.ambient[3] = material.diffuse[3] = material.specular[3] = source->alpha;
        // the extension is dropped: the texture loader finds the image by its base name
        material.textureName =
            acceptTextureName(source->texture.substr(0, source->texture.find('.')), fileName);
        group.materials.push_back(std::move(material));
    }
    group.materialCount = static_cast<int32_t>(group.materials.size());
}

}  // namespace

int read3ds(SceneObject& object, const std::string& path, ModelReadOptions& options) {
    std::string contents;
    if (!readModelBytes(path, contents, options.failure)) return 0;
    Bytes bytes{reinterpret_cast<const uint8_t*>(contents.data()), contents.size()};
    if (bytes.size < 6 || bytes.u16(0) != 0x4D4D) {
        options.failure = "not a 3DS file (no main chunk)";
        return 0;
    }

    Model model;
    ChunkWalk top(bytes, 0, bytes.size);
    Chunk main;
    if (top.next(main)) {
        ChunkWalk walk(bytes, main.begin, main.end);
        for (Chunk inner; walk.next(inner);)
            if (inner.id == 0x3D3D) readEditor(bytes, inner, model);
    }
    if (!model.someColourSeen) {
        for (Material& material : model.materials) {
            for (int i = 0; i < 3; ++i) {
                material.ambient[i] = 0;
                material.diffuse[i] = 1;
            }
        }
    }

    std::string fileName = path.substr(path.find_last_of('/') + 1);
    object.groups.resize(model.meshes.size());
    object.groupCount = static_cast<int32_t>(model.meshes.size());
    for (size_t i = 0; i < model.meshes.size(); ++i)
        buildGroup(model, model.meshes[i], object.groups[i], fileName);
    applyTextureLayers(object, options.textures, false);
    computeNormals(object);
    return 1;
}

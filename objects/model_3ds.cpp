// The 3DS reader: the subset of the 3D Studio chunk tree that the engine uses.
//
// A 3DS file is a tree of chunks (u16 id, u32 length including the 6-byte header, little-
// endian). The reader takes meshes from object blocks (0x4000 > 0x4100: vertices 0x4110,
// triangles 0x4120 with their nested face-material lists 0x4130, mapping coordinates
// 0x4140) and materials from material blocks (0xAFFF: name, diffuse and specular colours,
// shininess and its strength, transparency, texture map name), and skips everything else by its
// length. Each mesh becomes a group, each face-material list that names an existing material one
// MeshMaterial; the faces no such list holds (a mesh without materials, a list naming a material
// the file lacks) go into one last material in the default grey, so that they show.
//
// The whole file is read with one block read and walked in memory; a mesh only notes where
// its arrays lie in the file, and each group array is then made once, at its final size,
// straight from the file bytes.
//
// Damaged files. A chunk that claims to run past its parent (or the file) is cut to that end:
// a download cut short keeps its materials and its complete objects, and inside a cut chunk
// the records that are whole are kept. A count that runs past a chunk that was not cut is a
// damaged count, and that chunk counts as empty. A chunk whose length is below its header
// ends the walk at its level. Triangles and list entries that name something outside their
// mesh are dropped. A file that yields no mesh at all is not read, so that the loader tries
// the OBJ file.
#include <cstring>
#include <iterator>

#include "objects/model_files.h"
#include "platform/report.h"

namespace {

constexpr int kObjectNameLimit = 15;
constexpr int kNameLimit = 79;  // material and texture file names
constexpr int kGroupNameLimit = 7;
constexpr size_t kHeaderSize = 6;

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

// Little-endian values of type T straight from unaligned file bytes, as a forward iterator,
// so that a vector is allocated once at its final size and filled directly.
template <typename T>
class FileValues {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    explicit FileValues(const uint8_t* at) : at_(at) {}
    T operator*() const {
        T value;
        std::memcpy(&value, at_, sizeof value);
        return value;
    }
    FileValues& operator++() {
        at_ += sizeof(T);
        return *this;
    }
    FileValues operator++(int) {
        FileValues before = *this;
        ++*this;
        return before;
    }
    bool operator==(const FileValues& other) const { return at_ == other.at_; }
    bool operator!=(const FileValues& other) const { return at_ != other.at_; }

  private:
    const uint8_t* at_;
};
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "file values are read as they lie");

struct Chunk {
    uint16_t id;
    size_t begin;  // first byte after the header
    size_t end;
    bool cut;  // the chunk claimed more bytes than its parent holds
};

// Walks the chunks in [at, end): each call yields the next chunk, false when the walk ends.
class ChunkWalk {
  public:
    ChunkWalk(const Bytes& bytes, size_t begin, size_t end, bool& cut)
        : bytes_(bytes), at_(begin), end_(end), cut_(cut) {}
    bool next(Chunk& chunk) {
        if (at_ + kHeaderSize > end_) return false;
        uint32_t length = bytes_.u32(at_ + 2);
        if (length < kHeaderSize) return false;
        bool cut = length > end_ - at_;
        size_t stop = cut ? end_ : at_ + length;
        if (cut) cut_ = true;
        chunk = {bytes_.u16(at_), at_ + kHeaderSize, stop, cut};
        at_ = stop;
        return true;
    }

  private:
    const Bytes& bytes_;
    size_t at_, end_;
    bool& cut_;
};

// `count` records of a fixed size starting at byte `at` of the file.
struct Records {
    bool found = false;  // false: no count, or a damaged one
    size_t at = 0;
    size_t count = 0;
};

struct FaceList {
    std::string material;
    Records triangles;  // u16 triangle numbers
};

struct Mesh {
    std::string name;
    Records vertices;  // x, y, z floats
    Records mapping;   // u, v floats
    Records faces;     // a, b, c, flags as u16
    std::vector<FaceList> lists;
};

struct Material {
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {0, 0, 0};
    float alpha = 1;
    float shininess = kDefaultShininess;
    float specularStrength = 1;  // 0xA041, scales the specular colour
    std::string texture;
};

struct Model {
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    bool someColourSeen = false;
    bool cut = false;  // some chunk ran past its parent or the file
};

class Reader {
  public:
    Reader(const Bytes& bytes, Model& model) : bytes_(bytes), model_(model) {}

    ChunkWalk walk(size_t begin, size_t end) { return ChunkWalk(bytes_, begin, end, model_.cut); }

    // A u16 count at `at` followed by count records of `recordSize` bytes, not beyond the
    // chunk. In a cut chunk the whole records are kept; in a sound one a count that runs past
    // it is damaged and gives nothing.
    Records countedRecords(const Chunk& chunk, size_t at, size_t recordSize) {
        Records records;
        if (at + 2 > chunk.end) return records;
        size_t count = bytes_.u16(at);
        size_t room = (chunk.end - at - 2) / recordSize;
        if (count > room && !chunk.cut) return records;
        records.found = true;
        records.at = at + 2;
        records.count = count < room ? count : room;
        return records;
    }

    void readFaceList(const Chunk& chunk, Mesh& mesh) {
        FaceList list;
        size_t at = chunk.begin;
        list.material = bytes_.text(at, chunk.end, kNameLimit);
        list.triangles = countedRecords(chunk, at, 2);
        if (list.triangles.count) mesh.lists.push_back(std::move(list));
    }

    void readTriangles(const Chunk& chunk, Mesh& mesh) {
        mesh.faces = countedRecords(chunk, chunk.begin, 8);
        if (!mesh.faces.found) return;
        // the face-material lists are nested behind the triangles
        ChunkWalk inner = walk(mesh.faces.at + mesh.faces.count * 8, chunk.end);
        for (Chunk list; inner.next(list);)
            if (list.id == 0x4130) readFaceList(list, mesh);
    }

    void readMesh(const Chunk& chunk, Mesh& mesh) {
        ChunkWalk inner = walk(chunk.begin, chunk.end);
        for (Chunk part; inner.next(part);) {
            switch (part.id) {
                case 0x4110:
                    mesh.vertices = countedRecords(part, part.begin, 12);
                    break;
                case 0x4120:
                    readTriangles(part, mesh);
                    break;
                case 0x4130:
                    readFaceList(part, mesh);
                    break;
                case 0x4140:
                    mesh.mapping = countedRecords(part, part.begin, 8);
                    break;
                default:
                    break;  // 0x4160, the local axes, is not applied
            }
        }
    }

    void readObjectBlock(const Chunk& chunk) {
        size_t at = chunk.begin;
        std::string name = bytes_.text(at, chunk.end, kObjectNameLimit);
        ChunkWalk inner = walk(at, chunk.end);
        for (Chunk part; inner.next(part);) {
            if (part.id != 0x4100) continue;
            model_.meshes.emplace_back();
            model_.meshes.back().name = name;
            readMesh(part, model_.meshes.back());
        }
    }

    // 0xA020 / 0xA030: a 0x0011 or 0x0012 sub-chunk of three bytes.
    void readColour(const Chunk& chunk, float* rgb) {
        ChunkWalk inner = walk(chunk.begin, chunk.end);
        for (Chunk part; inner.next(part);) {
            if ((part.id != 0x0011 && part.id != 0x0012) || part.begin + 3 > part.end) continue;
            for (int i = 0; i < 3; ++i) {
                uint8_t value = bytes_.data[part.begin + i];
                if (value != 0) model_.someColourSeen = true;
                rgb[i] = value / 255.0f;
            }
        }
    }

    // 0xA050: a 0x0030 sub-chunk with the percentage; the alpha is percentage / 100 (sic: the
    // engine has always read it so, and scenes are tuned to it), 1 when that is below 0.01.
    float readTransparency(const Chunk& chunk) {
        int percent = 10;
        ChunkWalk inner = walk(chunk.begin, chunk.end);
        for (Chunk part; inner.next(part);)
            if (part.id == 0x0030 && part.begin + 2 <= part.end) percent = bytes_.u16(part.begin);
        float alpha = percent / 100.0f;
        return alpha < 0.01f ? 1.0f : alpha;
    }

    // A 0x0030 (u16) or 0x0031 (float) percentage sub-chunk; false when there is none or the
    // float is not a number.
    bool readPercentage(const Chunk& chunk, float& percent) {
        bool found = false;
        ChunkWalk inner = walk(chunk.begin, chunk.end);
        for (Chunk part; inner.next(part);) {
            if (part.id == 0x0030 && part.begin + 2 <= part.end) {
                percent = bytes_.u16(part.begin);
                found = true;
            } else if (part.id == 0x0031 && part.begin + 4 <= part.end) {
                float value;
                std::memcpy(&value, bytes_.data + part.begin, sizeof value);
                if (value == value) {
                    percent = value;
                    found = true;
                }
            }
        }
        return found;
    }

    // 0xA040: glossiness 0..100 % becomes the exponent 0..128; at least 1, because 0 would
    // add the specular colour flat to every lit point instead of drawing a highlight.
    void readShininess(const Chunk& chunk, Material& material) {
        float percent = 0;
        if (!readPercentage(chunk, percent)) return;
        float exponent = clampShininess(percent * kMaxShininess / 100.0f);
        material.shininess = exponent < 1.0f ? 1.0f : exponent;
    }

    // 0xA041: the highlight's strength, 0..100 % of the specular colour.
    void readSpecularStrength(const Chunk& chunk, Material& material) {
        float percent = 0;
        if (!readPercentage(chunk, percent)) return;
        float strength = percent / 100.0f;
        material.specularStrength = strength < 0.0f ? 0.0f : strength > 1.0f ? 1.0f : strength;
    }

    void readMaterialBlock(const Chunk& chunk) {
        Material material;
        ChunkWalk inner = walk(chunk.begin, chunk.end);
        for (Chunk part; inner.next(part);) {
            size_t at = part.begin;
            switch (part.id) {
                case 0xA000:
                    material.name = bytes_.text(at, part.end, kNameLimit);
                    break;
                case 0xA020:
                    readColour(part, material.diffuse);
                    break;
                case 0xA030:
                    readColour(part, material.specular);
                    break;
                case 0xA040:
                    readShininess(part, material);
                    break;
                case 0xA041:
                    readSpecularStrength(part, material);
                    break;
                case 0xA050:
                    material.alpha = readTransparency(part);
                    break;
                case 0xA200: {
                    ChunkWalk map = walk(part.begin, part.end);
                    for (Chunk name; map.next(name);) {
                        if (name.id != 0xA300) continue;
                        size_t nameAt = name.begin;
                        material.texture = bytes_.text(nameAt, name.end, kNameLimit);
                    }
                    break;
                }
                default:
                    break;  // 0xA081, two-sided, is not used
            }
        }
        model_.materials.push_back(std::move(material));
    }

    void readEditor(const Chunk& chunk) {
        ChunkWalk inner = walk(chunk.begin, chunk.end);
        for (Chunk part; inner.next(part);) {
            if (part.id == 0x4000)
                readObjectBlock(part);
            else if (part.id == 0xAFFF)
                readMaterialBlock(part);
        }
    }

    void readMain() {
        ChunkWalk top = walk(0, bytes_.size);
        Chunk main;
        if (!top.next(main)) return;
        ChunkWalk inner = walk(main.begin, main.end);
        for (Chunk part; inner.next(part);)
            if (part.id == 0x3D3D) readEditor(part);
    }

  private:
    const Bytes& bytes_;
    Model& model_;
};

const Material* findMaterial(const Model& model, const std::string& name) {
    for (const Material& material : model.materials)
        if (material.name == name) return &material;
    return nullptr;
}

// Adds triangle `t` of the mesh to the material, unless a corner lies outside the group.
void addTriangle(const Bytes& bytes, const Mesh& mesh, size_t t, int vertexCount,
                 MeshMaterial& material, DroppedFaces& dropped) {
    size_t at = mesh.faces.at + t * 8;
    const uint16_t face[3] = {bytes.u16(at), bytes.u16(at + 2), bytes.u16(at + 4)};
    if (!triangleInGroup(face, vertexCount)) {
        dropped.add(FaceDrop::OutsideGroup);
        return;
    }
    material.faces.insert(material.faces.end(), face, face + 3);
}

void finishFaces(MeshMaterial& material) {
    material.faceCount = static_cast<int32_t>(material.faces.size() / 3);
    material.visibleFaces = material.faces;
    material.visibleCount = material.faceCount;
}

// `listed` marks the mesh's triangles that the list holds.
void buildMaterial(const Bytes& bytes, const Mesh& mesh, const FaceList& list,
                   const Material& source, int vertexCount, MeshMaterial& material,
                   std::vector<uint8_t>& listed, DroppedFaces& dropped) {
    material.faces.reserve(list.triangles.count * 3);
    for (size_t i = 0; i < list.triangles.count; ++i) {
        size_t t = bytes.u16(list.triangles.at + i * 2);
        if (t >= mesh.faces.count) {
            dropped.add(FaceDrop::NoTriangle);
            continue;
        }
        listed[t] = 1;
        addTriangle(bytes, mesh, t, vertexCount, material, dropped);
    }
    finishFaces(material);
    for (int i = 0; i < 3; ++i) {
        material.ambient[i] = source.ambient[i];
        material.diffuse[i] = source.diffuse[i];
        material.specular[i] = source.specular[i] * source.specularStrength;
    }
    material.ambient[3] = material.diffuse[3] = material.specular[3] = source.alpha;
    material.shininess = source.shininess;
}

void buildGroup(const Bytes& bytes, const Model& model, const Mesh& mesh, MeshGroup& group,
                const std::string& fileName, DroppedFaces& dropped) {
    size_t vertexCount = mesh.vertices.count;
    group.vertexCount = group.texCoordCount = static_cast<int32_t>(vertexCount);
    const uint8_t* vertices = bytes.data + mesh.vertices.at;
    group.vertices.assign(FileValues<float>(vertices),
                          FileValues<float>(vertices + vertexCount * 12));
    // one (u, v) per vertex: the mapping coordinates the file gives, zeros for the rest
    size_t mapped = mesh.mapping.count < vertexCount ? mesh.mapping.count : vertexCount;
    const uint8_t* mapping = bytes.data + mesh.mapping.at;
    group.texCoords.reserve(vertexCount * 2);
    group.texCoords.assign(FileValues<float>(mapping), FileValues<float>(mapping + mapped * 8));
    group.texCoords.resize(vertexCount * 2, 0.0f);
    group.name = mesh.name.substr(0, kGroupNameLimit);
    group.blendMode = 0;
    std::vector<uint8_t> listed(mesh.faces.count, 0);
    for (const FaceList& list : mesh.lists) {
        const Material* source = findMaterial(model, list.material);
        if (!source) continue;
        group.materials.emplace_back();
        MeshMaterial& material = group.materials.back();
        buildMaterial(bytes, mesh, list, *source, group.vertexCount, material, listed, dropped);
        // the extension is dropped: the texture loader finds the image by its base name
        material.textureName =
            acceptTextureName(source->texture.substr(0, source->texture.find('.')), fileName);
    }
    MeshMaterial unlisted;
    for (size_t t = 0; t < mesh.faces.count; ++t) {
        if (!listed[t]) addTriangle(bytes, mesh, t, group.vertexCount, unlisted, dropped);
    }
    if (!unlisted.faces.empty()) {
        finishFaces(unlisted);
        setDefaultMaterialColours(unlisted);
        group.materials.push_back(std::move(unlisted));
    }
    group.materialCount = static_cast<int32_t>(group.materials.size());
}

}  // namespace

int read3dsBytes(SceneObject& object, const uint8_t* data, size_t size, const std::string& fileName,
                 ModelReadOptions& options) {
    Bytes bytes{data, size};
    if (bytes.size < kHeaderSize || bytes.u16(0) != 0x4D4D) {
        options.failure = "not a 3DS file (no main chunk)";
        return 0;
    }

    Model model;
    Reader(bytes, model).readMain();
    if (model.meshes.empty()) {
        options.failure = model.cut ? "no mesh in what the file holds (it is cut short or damaged)"
                                    : "no mesh in the file";
        return 0;
    }
    if (model.cut)
        platform::verboseLog("model", fileName +
                                          ": chunks run past the end of the file or of their "
                                          "parent (cut short?); reading what is whole");
    if (!model.someColourSeen) {
        for (Material& material : model.materials) {
            for (int i = 0; i < 3; ++i) {
                material.ambient[i] = 0;
                material.diffuse[i] = 1;
            }
        }
    }

    DroppedFaces dropped;
    object.groups.resize(model.meshes.size());
    object.groupCount = static_cast<int32_t>(model.meshes.size());
    for (size_t i = 0; i < model.meshes.size(); ++i)
        buildGroup(bytes, model, model.meshes[i], object.groups[i], fileName, dropped);
    dropped.report(fileName);
    applyTextureLayers(object, options.textures, false);
    computeNormals(object);
    return 1;
}

int read3ds(SceneObject& object, const std::string& path, ModelReadOptions& options) {
    ModelFileBytes file;
    if (!file.open(path, options.failure)) return 0;
    return read3dsBytes(object, file.data(), file.size(), fileNameOf(path), options);
}

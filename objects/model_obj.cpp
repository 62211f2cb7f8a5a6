// The OBJ reader: the subset of Wavefront OBJ the engine uses.
//
// Lines are classified by their first characters: "v " vertex, "vt" texture coordinate, "f"
// face, "mtllib" material libraries, "usemtl" the material of the faces that follow,
// everything else (normals, groups, objects, smoothing, lines, points, comments) skipped. A
// vertex line of any kind that follows a group's faces closes the group, so each run of
// vertex lines followed by face lines becomes one group, with one material per library
// material its faces use (in the order of first use).
//
// Material libraries are read from the model's folder (their own folders dropped, so they
// never leave it). Faces before any "usemtl", faces of a material no library defines, and
// every face of a file without a readable library, take the default OBJ colours: a model
// without a library reads as it always has, one grey material per group.
//
// A face is a run of corners separated by blanks, read up to the first thing that is not a
// corner (the rest of the line is skipped). A corner is written "v", "v/vt", "v//vn" or
// "v/vt/vn"; once the group has texture coordinates it needs its "/vt" part ("v/vt" or
// "v/vt/vn"). Only the vertex index is used: the engine computes its own normals, and it pairs
// texture coordinate k with vertex k, so the texture and normal indices are read and ignored.
// A face of N >= 3 corners becomes N-2 triangles, a fan from its first corner in the file's
// corner order (so the winding is the file's); a face of fewer is dropped.
//
// OBJ numbers vertices across the whole file, but many exporters restart at 1 in each block.
// A group whose indices all lie within its own vertices (1..V) is taken as numbered locally;
// otherwise its indices are global and rebased on the number of vertices read before the
// group. Relative (negative) indices are not supported: such a corner, like 0, makes the group
// numbered globally and lies outside it. A face with a corner outside the group is dropped
// whole, and --verbose says how many faces were dropped and why, once per model.
//
// A group of more than 65,536 vertices, which 16-bit indices cannot address, is split into
// groups of at most 65,536 vertices (each holding the vertices its triangles use). Vertex
// normals are averaged over the whole group, not per piece, so smooth shading shows no seam
// where the pieces meet.
//
// The file is read with one block read and parsed in place; numbers are read as the C
// library's "%f" and "%d" read them (correctly rounded floats), but never past the line end.
// A group's vertex and texture-coordinate arrays are handed to its MeshGroup as they are.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects/model_files.h"
#include "platform/data_files.h"
#include "platform/report.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void skipBlanks(const char*& p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
}

// "%f": blanks, then a number; false (and `value` untouched) when none can be read.
bool readFloat(const char*& p, const char* end, float& value) {
    skipBlanks(p, end);
    const char* start = p;
    if (start < end && *start == '+') {
        ++start;
        if (start < end && (*start == '+' || *start == '-')) return false;
    }
    std::from_chars_result result = std::from_chars(start, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // too large or too small for a float: as strtof, infinity or the nearest small value
        char buffer[128];
        size_t length = static_cast<size_t>(result.ptr - p);
        if (length >= sizeof buffer) return false;
        std::memcpy(buffer, p, length);
        buffer[length] = 0;
        value = std::strtof(buffer, nullptr);
    } else if (result.ec != std::errc()) {
        return false;
    }
    p = result.ptr;
    return true;
}

// "%d": blanks, an optional sign and digits; values beyond 32 bits are kept out of range.
bool readInt(const char*& p, const char* end, int64_t& value) {
    skipBlanks(p, end);
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q >= end || *q < '0' || *q > '9') return false;
    int64_t number = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q)
        if (number < (int64_t(1) << 40)) number = number * 10 + (*q - '0');
    value = negative ? -number : number;
    p = q;
    return true;
}

struct ObjGroup {
    std::vector<float> vertices;
    std::vector<float> texCoords;
    std::vector<int32_t> corners;        // file vertex indices of every face, in file order
    std::vector<uint32_t> faceSizes;     // corners per face, each at least 3
    std::vector<int32_t> faceMaterials;  // per face: library material, -1 for the default
    size_t triangleCount = 0;
    bool hasTexCoords = false;
};

// A file index as 32 bits: anything beyond names no vertex either way.
int32_t asCorner(int64_t value) {
    constexpr int64_t kLimit = INT32_MAX;
    return static_cast<int32_t>(value > kLimit ? kLimit : value < -kLimit ? -kLimit : value);
}

// The pieces of a group split at the vertex limit, with the group vertex each piece vertex
// copies, so that normals can be averaged over the whole group.
struct SplitGroup {
    size_t firstPiece = 0;
    size_t vertexCount = 0;
    std::vector<std::vector<uint32_t>> origins;  // per piece
};

// The materials of one group (or split piece), made at first use: the MeshMaterial index of
// each library material, -1 until used.
class GroupMaterials {
  public:
    GroupMaterials(size_t libraryMaterials, MeshGroup& group)
        : slots_(libraryMaterials + 1, -1), group_(group) {}
    std::vector<uint16_t>& facesOf(int32_t material) {
        int& slot = slots_[static_cast<size_t>(material + 1)];
        if (slot < 0) {
            slot = static_cast<int>(group_.materials.size());
            group_.materials.emplace_back();
            sources_.push_back(material);
        }
        return group_.materials[static_cast<size_t>(slot)].faces;
    }
    // The library material each MeshMaterial was made for.
    const std::vector<int32_t>& sources() const { return sources_; }

  private:
    std::vector<int> slots_;  // index material + 1
    MeshGroup& group_;
    std::vector<int32_t> sources_;
};

class ObjReader {
  public:
    ObjReader(SceneObject& object, const std::string& materialFolder, const std::string& fileName)
        : object_(object), materialFolder_(materialFolder), fileName_(fileName) {}

    void read(const char* p, const char* end) {
        while (p < end) {
            const char* lineEnd =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!lineEnd) lineEnd = end;
            readLine(p, lineEnd);
            p = lineEnd + 1;
        }
        closeGroup();
    }

    const DroppedFaces& dropped() const { return dropped_; }
    const std::string& missingMaterials() const { return missingMaterials_; }

    // Vertex normals of every split group over the whole group: the face normals of all its
    // triangles, in file order, averaged per vertex as computeNormals averages them, then
    // copied into each piece. Runs after computeNormals, which gave the pieces their face
    // normals.
    void joinSplitNormals() {
        std::vector<float> sums;
        std::vector<int32_t> uses;
        for (const SplitGroup& split : splits_) {
            sums.assign(split.vertexCount * 3, 0.0f);
            uses.assign(split.vertexCount, 0);
            for (size_t piece = 0; piece < split.origins.size(); ++piece) {
                const std::vector<uint32_t>& origin = split.origins[piece];
                for (const MeshMaterial& material :
                     object_.groups[split.firstPiece + piece].materials) {
                    for (int t = 0; t < material.faceCount; ++t) {
                        const uint16_t* face = &material.faces[t * 3];
                        const float* normal = &material.faceNormals[t * 3];
                        for (int k = 0; k < 3; ++k) {
                            // a triangle that names a vertex twice still uses it once
                            if ((k > 0 && face[k] == face[0]) || (k > 1 && face[k] == face[1]))
                                continue;
                            uint32_t v = origin[face[k]];
                            for (int axis = 0; axis < 3; ++axis) sums[v * 3 + axis] += normal[axis];
                            ++uses[v];
                        }
                    }
                }
            }
            for (size_t v = 0; v < split.vertexCount; ++v)
                if (uses[v] != 0)
                    for (int axis = 0; axis < 3; ++axis)
                        sums[v * 3 + axis] /= static_cast<float>(uses[v]);
            for (size_t piece = 0; piece < split.origins.size(); ++piece) {
                const std::vector<uint32_t>& origin = split.origins[piece];
                float* normals = object_.groups[split.firstPiece + piece].normals.data();
                for (size_t i = 0; i < origin.size(); ++i)
                    std::memcpy(&normals[i * 3], &sums[origin[i] * 3], 12);
            }
        }
    }

  private:
    void readLine(const char* p, const char* end) {
        if (p == end) return;
        if (*p == 'v') {
            if (!group_.corners.empty()) closeGroup();
            if (end - p >= 2 && isBlank(p[1]) && p[1] != '\r') {
                float xyz[3] = {0, 0, 0};
                ++p;
                for (float& value : xyz)
                    if (!readFloat(p, end, value)) break;
                group_.vertices.insert(group_.vertices.end(), xyz, xyz + 3);
            } else if (end - p >= 2 && p[1] == 't') {
                float uv[2] = {0, 0};
                p += 2;
                for (float& value : uv)
                    if (!readFloat(p, end, value)) break;
                group_.texCoords.insert(group_.texCoords.end(), uv, uv + 2);
                group_.hasTexCoords = true;
            }
        } else if (*p == 'f') {
            readFace(p + 1, end);
        } else if (startsWord(p, end, "usemtl")) {
            useMaterial(p + 6, end);
        } else if (startsWord(p, end, "mtllib")) {
            readLibraries(p + 6, end);
        }
    }

    static bool startsWord(const char* p, const char* end, const char* word) {
        size_t length = std::strlen(word);
        return static_cast<size_t>(end - p) > length && std::memcmp(p, word, length) == 0 &&
               isBlank(p[length]);
    }

    // "mtllib a.mtl b.mtl": each library file beside the model, read once.
    void readLibraries(const char* p, const char* end) {
        while (p < end) {
            skipBlanks(p, end);
            const char* start = p;
            while (p < end && !isBlank(*p)) ++p;
            if (p == start) break;
            std::string name(start, p);
            size_t slash = name.find_last_of("/\\");
            if (slash != std::string::npos) name = name.substr(slash + 1);
            if (materialFolder_.empty() || name.empty()) continue;
            bool seen = false;
            for (const std::string& read : librariesRead_) seen = seen || read == name;
            if (seen) continue;
            librariesRead_.push_back(name);
            std::string path = platform::findDataFile(materialFolder_, name);
            ModelFileBytes file;
            std::string failure = "not in the model's folder";
            if (!path.empty() && file.open(path, failure)) {
                readMaterialLibrary(file.data(), file.size(), name, library_);
            } else {
                platform::verboseLog("model", fileName_ + ": material library " + name + " " +
                                                  failure + "; its materials are grey");
            }
        }
    }

    // "usemtl name": the faces that follow take that material (the default for a name no
    // library defines).
    void useMaterial(const char* p, const char* end) {
        std::string name;
        while (p < end) {
            skipBlanks(p, end);
            const char* start = p;
            while (p < end && !isBlank(*p)) ++p;
            if (p > start) name += (name.empty() ? "" : " ") + std::string(start, p);
        }
        const ObjMaterial* material = library_.find(name);
        currentMaterial_ =
            material ? static_cast<int32_t>(material - library_.materials.data()) : -1;
        // without any library the one line about the library says it all
        if (!material && !name.empty() && !library_.materials.empty() &&
            missingMaterials_.find(" " + name + ",") == std::string::npos)
            missingMaterials_ += " " + name + ",";
    }

    // One corner: "v", "v/vt", "v//vn" or "v/vt/vn", the "/vt" part required once the group
    // has texture coordinates; `vertex` is the file's vertex index.
    bool readCorner(const char*& p, const char* end, int64_t& vertex) const {
        int64_t ignored = 0;
        if (!readInt(p, end, vertex)) return false;
        bool hasTexture = false;
        if (p < end && *p == '/') {
            ++p;
            if (p < end && *p == '/') {
                ++p;
                return readIndexAfterSlash(p, end, ignored) && !group_.hasTexCoords;
            }
            if (!readIndexAfterSlash(p, end, ignored)) return false;
            hasTexture = true;
            if (p < end && *p == '/') {
                ++p;
                if (!readIndexAfterSlash(p, end, ignored)) return false;
            }
        }
        return hasTexture == group_.hasTexCoords;
    }

    // An index right after a slash: an optional sign and digits, no blanks before it.
    static bool readIndexAfterSlash(const char*& p, const char* end, int64_t& value) {
        return p < end && !isBlank(*p) && readInt(p, end, value);
    }

    // Corners up to the first that cannot be read; a face of fewer than three is dropped.
    void readFace(const char* p, const char* end) {
        size_t first = group_.corners.size();
        uint32_t count = 0;
        while (true) {
            if (count > 0 && !(p < end && isBlank(*p))) break;  // corners are blank-separated
            int64_t vertex = 0;
            if (!readCorner(p, end, vertex)) break;
            group_.corners.push_back(asCorner(vertex));
            ++count;
        }
        if (count < 3) {
            group_.corners.resize(first);
            dropped_.add(FaceDrop::Unreadable);
            return;
        }
        group_.faceSizes.push_back(count);
        group_.faceMaterials.push_back(currentMaterial_);
        group_.triangleCount += count - 2;
    }

    // The vertex base of the group's indices: 0 when they all lie within its own vertices,
    // otherwise the vertices read before the group (OBJ's own numbering).
    int64_t vertexBase(int64_t vertexCount) const {
        for (int32_t corner : group_.corners)
            if (corner < 1 || corner > vertexCount) return verticesBefore_;
        return 0;
    }

    void closeGroup() {
        int64_t vertexCount = static_cast<int64_t>(group_.vertices.size() / 3);
        if (vertexCount == 0) {
            dropped_.add(FaceDrop::OutsideGroup, static_cast<int64_t>(group_.faceSizes.size()));
        } else {
            int64_t base = vertexBase(vertexCount) + 1;
            if (vertexCount <= kGroupVertexLimit) {
                MeshGroup& group = newGroup();
                GroupMaterials materials(library_.materials.size(), group);
                int32_t last = -2;
                std::vector<uint16_t>* faces = nullptr;
                forEachKeptTriangle(base, vertexCount, [&](const int64_t* face, int32_t material) {
                    if (material != last) {
                        faces = &materials.facesOf(material);
                        last = material;
                    }
                    for (int k = 0; k < 3; ++k) faces->push_back(static_cast<uint16_t>(face[k]));
                });
                finishGroup(group, materials.sources());
            } else {
                std::vector<uint32_t> faces;
                std::vector<int32_t> faceMaterials;
                faces.reserve(group_.triangleCount * 3);
                faceMaterials.reserve(group_.triangleCount);
                forEachKeptTriangle(base, vertexCount, [&](const int64_t* face, int32_t material) {
                    for (int k = 0; k < 3; ++k) faces.push_back(static_cast<uint32_t>(face[k]));
                    faceMaterials.push_back(material);
                });
                splitGroup(faces, faceMaterials);
            }
        }
        verticesBefore_ += vertexCount;
        group_ = ObjGroup();
    }

    // Calls `keep` with the rebased corners of each triangle of every face that lies wholly
    // within the group: the fan (c0, ck, ck+1) in corner order.
    template <typename Keep>
    void forEachKeptTriangle(int64_t base, int64_t vertexCount, Keep keep) {
        const int32_t* corners = group_.corners.data();
        for (size_t f = 0; f < group_.faceSizes.size(); ++f) {
            uint32_t size = group_.faceSizes[f];
            int32_t material = group_.faceMaterials[f];
            bool inGroup = true;
            for (uint32_t k = 0; k < size; ++k) {
                int64_t vertex = corners[k] - base;
                inGroup = inGroup && vertex >= 0 && vertex < vertexCount;
            }
            if (inGroup) {
                for (uint32_t k = 1; k + 1 < size; ++k) {
                    const int64_t face[3] = {corners[0] - base, corners[k] - base,
                                             corners[k + 1] - base};
                    keep(face, material);
                }
            } else {
                dropped_.add(FaceDrop::OutsideGroup);
            }
            corners += size;
        }
    }

    // A group without materials yet; finishMaterials gives it its own.
    MeshGroup& newGroup() {
        object_.groups.emplace_back();
        return object_.groups.back();
    }

    // The looks of the group's materials, made for the library materials `sources`; a group
    // without any triangle keeps one empty material in the default colours.
    void finishMaterials(MeshGroup& group, const std::vector<int32_t>& sources) {
        if (group.materials.empty()) {
            group.materials.resize(1);
            setDefaultMaterialColours(group.materials[0]);
        } else {
            for (size_t m = 0; m < group.materials.size(); ++m) {
                const ObjMaterial* source =
                    sources[m] < 0 ? nullptr : &library_.materials[static_cast<size_t>(sources[m])];
                applyObjMaterial(source, object_, group.materials[m]);
            }
        }
        group.materialCount = static_cast<int32_t>(group.materials.size());
        for (MeshMaterial& material : group.materials) setVisible(material);
    }

    // The whole group's arrays become the MeshGroup's; texture coordinate k belongs to vertex
    // k, zeros where the file gave fewer.
    void finishGroup(MeshGroup& group, const std::vector<int32_t>& sources) {
        size_t vertexCount = group_.vertices.size() / 3;
        group.vertexCount = group.texCoordCount = static_cast<int32_t>(vertexCount);
        group.vertices = std::move(group_.vertices);
        group.texCoords = std::move(group_.texCoords);
        group.texCoords.resize(vertexCount * 2, 0.0f);
        finishMaterials(group, sources);
    }

    static void setVisible(MeshMaterial& material) {
        material.faceCount = static_cast<int32_t>(material.faces.size() / 3);
        material.visibleFaces = material.faces;
        material.visibleCount = material.faceCount;
    }

    // Consecutive runs of triangles, each run with the vertices it uses, at most 65,536.
    void splitGroup(const std::vector<uint32_t>& faces, const std::vector<int32_t>& faceMaterials) {
        size_t vertexCount = group_.vertices.size() / 3;
        SplitGroup split;
        split.firstPiece = object_.groups.size();
        split.vertexCount = vertexCount;
        std::vector<int32_t> runOf(vertexCount, -1);
        std::vector<uint16_t> localIndex(vertexCount, 0);
        int32_t run = -1;
        std::vector<uint32_t> runVertices;
        std::vector<uint16_t> runFaces;
        std::vector<int32_t> runMaterials;
        auto finishRun = [&]() {
            if (run < 0) return;
            MeshGroup& group = newGroup();
            size_t count = runVertices.size();
            group.vertexCount = group.texCoordCount = static_cast<int32_t>(count);
            group.vertices.resize(count * 3);
            group.texCoords.assign(count * 2, 0.0f);
            for (size_t i = 0; i < count; ++i) {
                uint32_t v = runVertices[i];
                std::memcpy(&group.vertices[i * 3], &group_.vertices[v * 3], 12);
                if (v * 2 + 1 < group_.texCoords.size())
                    std::memcpy(&group.texCoords[i * 2], &group_.texCoords[v * 2], 8);
            }
            GroupMaterials materials(library_.materials.size(), group);
            for (size_t t = 0; t < runMaterials.size(); ++t) {
                std::vector<uint16_t>& into = materials.facesOf(runMaterials[t]);
                into.insert(into.end(), &runFaces[t * 3], &runFaces[t * 3] + 3);
            }
            finishMaterials(group, materials.sources());
            split.origins.push_back(std::move(runVertices));
            runVertices.clear();
            runFaces.clear();
            runMaterials.clear();
        };
        for (size_t t = 0; t < faces.size(); t += 3) {
            size_t added = 0;
            for (int k = 0; k < 3; ++k) {
                uint32_t v = faces[t + k];
                bool seen =
                    runOf[v] == run || (k > 0 && faces[t] == v) || (k > 1 && faces[t + 1] == v);
                if (!seen) ++added;
            }
            if (run < 0 || runVertices.size() + added > static_cast<size_t>(kGroupVertexLimit)) {
                finishRun();
                ++run;
            }
            for (int k = 0; k < 3; ++k) {
                uint32_t v = faces[t + k];
                if (runOf[v] != run) {
                    runOf[v] = run;
                    localIndex[v] = static_cast<uint16_t>(runVertices.size());
                    runVertices.push_back(v);
                }
                runFaces.push_back(localIndex[v]);
            }
            runMaterials.push_back(faceMaterials[t / 3]);
        }
        finishRun();
        splits_.push_back(std::move(split));
    }

    SceneObject& object_;
    std::string materialFolder_, fileName_;
    ObjMaterialLibrary library_;
    std::vector<std::string> librariesRead_;
    int32_t currentMaterial_ = -1;
    std::string missingMaterials_;  // " name," for every usemtl name no library defines
    ObjGroup group_;
    int64_t verticesBefore_ = 0;
    DroppedFaces dropped_;
    std::vector<SplitGroup> splits_;
};

}  // namespace

int readObjBytes(SceneObject& object, const uint8_t* data, size_t size, const std::string& fileName,
                 ModelReadOptions& options) {
    ObjReader reader(object, options.materialFolder, fileName);
    const char* text = reinterpret_cast<const char*>(data);
    reader.read(text, text + size);
    object.groupCount = static_cast<int32_t>(object.groups.size());
    if (!reader.missingMaterials().empty()) {
        std::string names = reader.missingMaterials();
        names.pop_back();  // the last comma
        platform::verboseLog("model",
                             fileName + ": materials no library defines, drawn grey:" + names);
    }
    applyTextureLayers(object, options.textures, false);
    computeNormals(object);
    reader.joinSplitNormals();
    reader.dropped().report(fileName);
    return 1;
}

int readObj(SceneObject& object, const std::string& path, ModelReadOptions& options) {
    ModelFileBytes file;
    if (!file.open(path, options.failure)) return 0;
    if (options.materialFolder.empty()) {
        size_t slash = path.find_last_of('/');
        options.materialFolder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    }
    return readObjBytes(object, file.data(), file.size(), fileNameOf(path), options);
}

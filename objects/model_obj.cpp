// The OBJ reader: the subset of Wavefront OBJ the engine uses.
//
// Lines are classified by their first characters: "v " vertex, "vt" texture coordinate, "f"
// face, everything else (normals, groups, objects, materials, smoothing, lines, points,
// comments) skipped. A vertex line of any kind that follows a group's faces closes the group,
// so each run of vertex lines followed by face lines becomes one group with one material
// holding all its triangles.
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
    std::vector<int32_t> corners;     // file vertex indices of every face, in file order
    std::vector<uint32_t> faceSizes;  // corners per face, each at least 3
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

class ObjReader {
  public:
    explicit ObjReader(SceneObject& object) : object_(object) {}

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
                const MeshMaterial& material =
                    object_.groups[split.firstPiece + piece].materials[0];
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
        }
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
                std::vector<uint16_t>& faces = group.materials[0].faces;
                faces.reserve(group_.triangleCount * 3);
                forEachKeptTriangle(base, vertexCount, [&](const int64_t* face) {
                    for (int k = 0; k < 3; ++k) faces.push_back(static_cast<uint16_t>(face[k]));
                });
                finishGroup(group);
            } else {
                std::vector<uint32_t> faces;
                faces.reserve(group_.triangleCount * 3);
                forEachKeptTriangle(base, vertexCount, [&](const int64_t* face) {
                    for (int k = 0; k < 3; ++k) faces.push_back(static_cast<uint32_t>(face[k]));
                });
                splitGroup(faces);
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
        for (uint32_t size : group_.faceSizes) {
            bool inGroup = true;
            for (uint32_t k = 0; k < size; ++k) {
                int64_t vertex = corners[k] - base;
                inGroup = inGroup && vertex >= 0 && vertex < vertexCount;
            }
            if (inGroup) {
                for (uint32_t k = 1; k + 1 < size; ++k) {
                    const int64_t face[3] = {corners[0] - base, corners[k] - base,
                                             corners[k + 1] - base};
                    keep(face);
                }
            } else {
                dropped_.add(FaceDrop::OutsideGroup);
            }
            corners += size;
        }
    }

    // A group with one empty material in the default colours: the reader takes no colours
    // from the file.
    MeshGroup& newGroup() {
        object_.groups.emplace_back();
        MeshGroup& group = object_.groups.back();
        group.materialCount = 1;
        group.materials.resize(1);
        setDefaultMaterialColours(group.materials[0]);
        return group;
    }

    // The whole group's arrays become the MeshGroup's; texture coordinate k belongs to vertex
    // k, zeros where the file gave fewer.
    void finishGroup(MeshGroup& group) {
        size_t vertexCount = group_.vertices.size() / 3;
        group.vertexCount = group.texCoordCount = static_cast<int32_t>(vertexCount);
        group.vertices = std::move(group_.vertices);
        group.texCoords = std::move(group_.texCoords);
        group.texCoords.resize(vertexCount * 2, 0.0f);
        setVisible(group.materials[0]);
    }

    static void setVisible(MeshMaterial& material) {
        material.faceCount = static_cast<int32_t>(material.faces.size() / 3);
        material.visibleFaces = material.faces;
        material.visibleCount = material.faceCount;
    }

    // Consecutive runs of triangles, each run with the vertices it uses, at most 65,536.
    void splitGroup(const std::vector<uint32_t>& faces) {
        size_t vertexCount = group_.vertices.size() / 3;
        SplitGroup split;
        split.firstPiece = object_.groups.size();
        split.vertexCount = vertexCount;
        std::vector<int32_t> runOf(vertexCount, -1);
        std::vector<uint16_t> localIndex(vertexCount, 0);
        int32_t run = -1;
        std::vector<uint32_t> runVertices;
        std::vector<uint16_t> runFaces;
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
            group.materials[0].faces = std::move(runFaces);
            setVisible(group.materials[0]);
            split.origins.push_back(std::move(runVertices));
            runVertices.clear();
            runFaces.clear();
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
        }
        finishRun();
        splits_.push_back(std::move(split));
    }

    SceneObject& object_;
    ObjGroup group_;
    int64_t verticesBefore_ = 0;
    DroppedFaces dropped_;
    std::vector<SplitGroup> splits_;
};

}  // namespace

int readObjBytes(SceneObject& object, const uint8_t* data, size_t size, const std::string& fileName,
                 ModelReadOptions& /*options*/) {
    ObjReader reader(object);
    const char* text = reinterpret_cast<const char*>(data);
    reader.read(text, text + size);
    object.groupCount = static_cast<int32_t>(object.groups.size());
    computeNormals(object);
    reader.joinSplitNormals();
    reader.dropped().report(fileName);
    return 1;
}

int readObj(SceneObject& object, const std::string& path, ModelReadOptions& options) {
    ModelFileBytes file;
    if (!file.open(path, options.failure)) return 0;
    return readObjBytes(object, file.data(), file.size(), fileNameOf(path), options);
}

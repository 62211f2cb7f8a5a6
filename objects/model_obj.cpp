// The OBJ reader: the subset of Wavefront OBJ the engine uses.
//
// Lines are classified by their first characters: "v " vertex, "vt" texture coordinate,
// "f" triangle (vertex/texture pairs once the group has texture coordinates, plain vertex
// indices otherwise; only the first three corners), everything else skipped. A vertex line of
// any kind that follows a group's triangles closes the group, so each run of vertex lines
// followed by face lines becomes one group with one material holding all its triangles.
//
// OBJ numbers vertices across the whole file. A group whose first triangle starts at 1 is
// taken as numbered locally (base 0); otherwise its indices are global and the base is the
// number of vertices read before the group. Triangles whose corners cannot all be read, or
// whose rebased indices fall outside the group, are dropped. A group of more than 65,536
// vertices, which 16-bit indices cannot address, is split into groups of at most 65,536
// vertices (each holding the vertices its triangles use).
//
// The file is read with one block read and parsed in place; numbers are read as the C
// library's "%f" and "%d" read them (correctly rounded floats), but never past the line end.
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
    std::vector<int64_t> triangles;  // file indices, three per triangle
    bool hasTexCoords = false;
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

  private:
    void readLine(const char* p, const char* end) {
        if (p == end) return;
        if (*p == 'v') {
            if (!group_.triangles.empty()) closeGroup();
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

    // "%d %d %d", or "%d/%d %d/%d %d/%d" once the group has texture coordinates; a face
    // whose three corners cannot all be read is dropped.
    void readFace(const char* p, const char* end) {
        int64_t corners[3];
        for (int k = 0; k < 3; ++k) {
            if (!readInt(p, end, corners[k])) return;
            if (group_.hasTexCoords) {
                int64_t texture;
                if (p >= end || *p != '/') return;
                ++p;
                if (!readInt(p, end, texture)) return;
            }
        }
        group_.triangles.insert(group_.triangles.end(), corners, corners + 3);
    }

    void closeGroup() {
        int64_t vertexCount = static_cast<int64_t>(group_.vertices.size() / 3);
        if (vertexCount > 0) {
            int64_t base =
                (group_.triangles.empty() || group_.triangles[0] == 1) ? 0 : verticesBefore_;
            std::vector<uint32_t> faces;
            faces.reserve(group_.triangles.size());
            for (size_t t = 0; t < group_.triangles.size(); t += 3) {
                int64_t a = group_.triangles[t] - base - 1;
                int64_t b = group_.triangles[t + 1] - base - 1;
                int64_t c = group_.triangles[t + 2] - base - 1;
                if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount ||
                    c >= vertexCount)
                    continue;
                faces.push_back(static_cast<uint32_t>(a));
                faces.push_back(static_cast<uint32_t>(b));
                faces.push_back(static_cast<uint32_t>(c));
            }
            if (vertexCount <= kGroupVertexLimit)
                addGroup(faces);
            else
                splitGroup(faces);
        }
        verticesBefore_ += vertexCount;
        group_.vertices.clear();
        group_.texCoords.clear();
        group_.triangles.clear();
        group_.hasTexCoords = false;
    }

    MeshGroup& newGroup(size_t vertexCount) {
        object_.groups.emplace_back();
        MeshGroup& group = object_.groups.back();
        group.vertexCount = group.texCoordCount = static_cast<int32_t>(vertexCount);
        group.vertices.resize(vertexCount * 3);
        group.texCoords.assign(vertexCount * 2, 0.0f);
        group.normals.assign(vertexCount * 3, 0.0f);
        group.materialCount = 1;
        group.materials.resize(1);
        MeshMaterial& material = group.materials[0];
        const float ambient[4] = {1, 1, 1, 1}, diffuse[4] = {0, 0, 0, 1},
                    specular[4] = {0, 0, 0, 1};
        std::memcpy(material.ambient, ambient, 16);
        std::memcpy(material.diffuse, diffuse, 16);
        std::memcpy(material.specular, specular, 16);
        return group;
    }

    void setFaces(MeshMaterial& material, std::vector<uint16_t>&& faces) {
        material.faceCount = static_cast<int32_t>(faces.size() / 3);
        material.visibleFaces = faces;
        material.faces = std::move(faces);
        material.visibleCount = material.faceCount;
    }

    void addGroup(const std::vector<uint32_t>& faces) {
        size_t vertexCount = group_.vertices.size() / 3;
        MeshGroup& group = newGroup(vertexCount);
        std::memcpy(group.vertices.data(), group_.vertices.data(), vertexCount * 12);
        size_t texCoords =
            group_.texCoords.size() < vertexCount * 2 ? group_.texCoords.size() : vertexCount * 2;
        if (texCoords) std::memcpy(group.texCoords.data(), group_.texCoords.data(), texCoords * 4);
        setFaces(group.materials[0], std::vector<uint16_t>(faces.begin(), faces.end()));
    }

    // Consecutive runs of triangles, each run with the vertices it uses, at most 65,536.
    void splitGroup(const std::vector<uint32_t>& faces) {
        size_t vertexCount = group_.vertices.size() / 3;
        std::vector<int32_t> runOf(vertexCount, -1);
        std::vector<uint16_t> localIndex(vertexCount, 0);
        int32_t run = -1;
        std::vector<uint32_t> runVertices;
        std::vector<uint16_t> runFaces;
        auto finishRun = [&]() {
            if (run < 0) return;
            MeshGroup& group = newGroup(runVertices.size());
            for (size_t i = 0; i < runVertices.size(); ++i) {
                uint32_t v = runVertices[i];
                std::memcpy(&group.vertices[i * 3], &group_.vertices[v * 3], 12);
                if (v * 2 + 1 < group_.texCoords.size())
                    std::memcpy(&group.texCoords[i * 2], &group_.texCoords[v * 2], 8);
            }
            setFaces(group.materials[0], std::move(runFaces));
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
    }

    SceneObject& object_;
    ObjGroup group_;
    int64_t verticesBefore_ = 0;
};

}  // namespace

int readObj(SceneObject& object, const std::string& path, ModelReadOptions& options) {
    std::string contents;
    if (!readModelBytes(path, contents, options.failure)) return 0;
    ObjReader reader(object);
    reader.read(contents.data(), contents.data() + contents.size());
    object.groupCount = static_cast<int32_t>(object.groups.size());
    computeNormals(object);
    return 1;
}

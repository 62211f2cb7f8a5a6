// Small model files built in the tests: a byte writer (either byte order), a model-cache
// builder that writes any version and status, 3DS chunks, and the check that every reader's
// result must pass whatever the input was.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "objects/scene_object.h"

namespace fixtures {

// Collects bytes in one string. The byte order is fixed at construction and reaches the multi-byte
// writers through word(), while u8, text, cstr and raw give the same bytes in either order.
// Writers return the object itself, so a record is written as one chain of calls in file order.
class Bytes {
  public:
    explicit Bytes(bool bigEndian = false) : bigEndian_(bigEndian) {}
    const std::string& str() const { return data_; }

    Bytes& u8(uint8_t value) {
        data_.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& u16(uint16_t value) { return word(value, 2); }
    Bytes& u32(uint32_t value) { return word(value, 4); }
    Bytes& i32(int32_t value) { return word(static_cast<uint32_t>(value), 4); }
    // The float's bit pattern is copied into an integer first, so no conversion takes place and
    // word() can order the bytes: 1.0f is 0x3F800000 and comes out as 00 00 80 3F in little
    // endian.
    Bytes& f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return word(bits, 4);
    }
    // Writes no length and no terminator; a format that needs a length must get it from the
    // caller, as cacheBytes does with u8.
    Bytes& text(const std::string& value) {
        data_ += value;
        return *this;
    }
    Bytes& cstr(const std::string& value) {
        data_ += value;
        data_.push_back('\0');
        return *this;
    }
    Bytes& raw(const std::string& value) { return text(value); }

  private:
    // Writes the low size bytes of the value. u16(0x1234) in big endian shifts by 8 and then 0,
    // giving 12 34; in little endian it shifts by 0 and then 8, giving 34 12.
    Bytes& word(uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            int shift = bigEndian_ ? (size - 1 - i) * 8 : i * 8;
            data_.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
        return *this;
    }
    bool bigEndian_;
    std::string data_;
};

// --- model cache -------------------------------------------------------------------------

struct CacheMaterial {
    // The length goes out as one byte, so a name must stay within 255 bytes for the length and the
    // text to agree. An empty name stands for no texture.
    std::string texture;
    // Three vertex indices per face. The face count is the size divided by three but all the
    // indices are written, so the size must be a multiple of three.
    std::vector<uint16_t> faces;
    std::vector<float> faceNormals;       // written in version 2 (zeros when short)
    std::vector<int32_t> lightmapCoords;  // 12 per face when not empty
    float ambient[4] = {0.1f, 0.2f, 0.3f, 1};
    float diffuse[4] = {0.4f, 0.5f, 0.6f, 1};
    float specular[4] = {0.7f, 0.8f, 0.9f, 1};
};

struct CacheGroup {
    std::string name;
    std::vector<float> vertices;
    std::vector<float> normals;  // written in version 2 (zeros when short)
    std::vector<float> texCoords;
    std::vector<CacheMaterial> materials;
};

struct CacheModel {
    std::vector<CacheGroup> groups;
};

// Writes a header, then the groups, each followed by its materials. Counts are taken from the
// arrays, so a model needs no separate totals, and version and status are parameters so that a
// test can produce old or refused files from the same model.
inline std::string cacheBytes(const CacheModel& model, bool bigEndian = false, int version = 2,
                              int status = 0) {
    Bytes out(bigEndian);
    // The signature is picked by the same flag that orders the numbers, so header and body agree
    // on the byte order.
    std::string magic =
        bigEndian ? "MOTOROLA VelorinEngine <***tarku***>" : "IX86 VelorinEngine <****tarku****>";
    out.u8(static_cast<uint8_t>(magic.size())).text(magic).u8(static_cast<uint8_t>(version));
    out.u8(static_cast<uint8_t>(status)).i32(static_cast<int32_t>(model.groups.size()));
    for (size_t g = 0; g < model.groups.size(); ++g) {
        const CacheGroup& group = model.groups[g];
        out.i32(static_cast<int32_t>(g))
            .u8(static_cast<uint8_t>(group.name.size()))
            .text(group.name);
        // Three floats make a vertex. The loop below writes the whole array, so a leftover float
        // would shift all that follows.
        size_t vertexCount = group.vertices.size() / 3;
        out.i32(static_cast<int32_t>(vertexCount));
        for (float v : group.vertices) out.f32(v);
        // Version 1 has no normals. From version 2 on, exactly three floats per vertex are written
        // whatever the array holds: 4 vertices with an empty array give 12 zeros, which keeps the
        // later fields in place.
        if (version > 1)
            for (size_t i = 0; i < vertexCount * 3; ++i)
                out.f32(i < group.normals.size() ? group.normals[i] : 0);
        // Counted in pairs, independently of the vertex count, so a test can give a group more or
        // fewer texture coordinates than vertices.
        out.i32(static_cast<int32_t>(group.texCoords.size() / 2));
        for (float t : group.texCoords) out.f32(t);
        out.i32(static_cast<int32_t>(group.materials.size()));
        for (const CacheMaterial& material : group.materials) {
            out.u8(static_cast<uint8_t>(material.texture.size())).text(material.texture);
            size_t faceCount = material.faces.size() / 3;
            out.i32(static_cast<int32_t>(faceCount));
            for (uint16_t index : material.faces) out.u16(index);
            // One normal per face, not per corner: the 2 faces of "stone" take 6 floats.
            if (version > 1)
                for (size_t i = 0; i < faceCount * 3; ++i)
                    out.f32(i < material.faceNormals.size() ? material.faceNormals[i] : 0);
            // A flag, not a count. The number of values has to follow from the face count, so a
            // material with 2 faces must bring 24 of them.
            out.i32(material.lightmapCoords.empty() ? 0 : 1);
            for (int32_t c : material.lightmapCoords) out.i32(c);
            for (float c : material.ambient) out.f32(c);
            for (float c : material.diffuse) out.f32(c);
            for (float c : material.specular) out.f32(c);
        }
    }
    return out.str();
}

// Two groups: a textured quad with a baked lightmap, and an untextured triangle with an
// unused vertex.
inline CacheModel sampleCache() {
    CacheModel model;
    CacheGroup quad;
    quad.name = "quad";
    // Fractional and negative extremes on purpose: the report test sees -2.5 and -1.5 printed as
    // -2 and -1.
    quad.vertices = {-2.5f, 0, 0, 2.5f, 0, 0, 2.5f, 3.75f, 0, -2.5f, 3.75f, -1.5f};
    quad.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0.6f, 0.8f};
    quad.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    CacheMaterial stone;
    stone.texture = "stone";
    stone.faces = {0, 1, 2, 0, 2, 3};
    stone.faceNormals = {0, 0, 1, 0, 0.6f, 0.8f};
    // Two faces of 12 values. The third of each four is 0 and the others differ from one another,
    // so swapped values show: the first four are 1, 4, 0, 10.
    for (int i = 0; i < 24; ++i) stone.lightmapCoords.push_back(i % 4 == 2 ? 0 : i * 3 + 1);
    quad.materials.push_back(stone);
    CacheGroup triangle;
    triangle.name = "tri";
    // The fourth vertex belongs to no face but still counts and stretches the box to 7 7 7.
    triangle.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 7, 7, 7};
    triangle.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    triangle.texCoords = {0.5f, 0.5f, 0.25f, 0.25f, 0, 0, 0, 0};
    CacheMaterial plain;
    plain.faces = {0, 1, 2};
    plain.faceNormals = {0, 0, 1};
    // The one alpha below 1 in the sample.
    plain.diffuse[3] = 0.5f;
    triangle.materials.push_back(plain);
    // The groups are copied here, so changes to quad or triangle have to come before this line.
    model.groups = {quad, triangle};
    return model;
}

// --- 3DS ---------------------------------------------------------------------------------

inline std::string chunk(uint16_t id, const std::string& payload) {
    // The stored size includes the 6 header bytes, 2 for the id and 4 for the size itself: a
    // payload of 10 bytes is stored as 16. Nested chunks are made by passing finished chunks as
    // the payload.
    return Bytes().u16(id).u32(static_cast<uint32_t>(payload.size() + 6)).str() + payload;
}

// --- what a reader made -----------------------------------------------------------------

struct Totals {
    int vertices = 0;
    int faces = 0;
    std::vector<std::string> textures;  // every material's texture name, in order
};

// Adds up the stored counts, not the array sizes; expectConsistent is what ties the two together.
inline Totals totalsOf(const SceneObject& object) {
    Totals totals;
    for (const MeshGroup& group : object.groups) {
        totals.vertices += group.vertexCount;
        for (const MeshMaterial& material : group.materials) {
            totals.faces += material.faceCount;
            totals.textures.push_back(material.textureName);
        }
    }
    return totals;
}

// --- invariants every reader keeps, whatever the file ------------------------------------

inline void expectConsistent(const SceneObject& object) {
    // The ASSERT macros leave just this helper at the first failure. The calling test is marked as
    // failed but runs on.
    ASSERT_EQ(object.groupCount, static_cast<int>(object.groups.size()));
    for (const MeshGroup& group : object.groups) {
        ASSERT_GE(group.vertexCount, 0);
        ASSERT_LE(group.vertexCount, kGroupVertexLimit);
        ASSERT_EQ(group.vertices.size(), static_cast<size_t>(group.vertexCount) * 3);
        ASSERT_EQ(group.normals.size(), static_cast<size_t>(group.vertexCount) * 3);
        // There may be more texture coordinates than vertices but not fewer, so a vertex index can
        // also be used to look up its pair.
        ASSERT_GE(group.texCoordCount, group.vertexCount);
        ASSERT_EQ(group.texCoords.size(), static_cast<size_t>(group.texCoordCount) * 2);
        ASSERT_EQ(group.materialCount, static_cast<int>(group.materials.size()));
        for (const MeshMaterial& material : group.materials) {
            ASSERT_EQ(material.faces.size(), static_cast<size_t>(material.faceCount) * 3);
            ASSERT_EQ(material.faceNormals.size(), static_cast<size_t>(material.faceCount) * 3);
            // A freshly read object starts with all its faces visible, in file order.
            ASSERT_EQ(material.visibleFaces, material.faces);
            ASSERT_EQ(material.visibleCount, material.faceCount);
            if (!material.lightmapCoords.empty()) {
                ASSERT_EQ(material.lightmapCoords.size(),
                          static_cast<size_t>(material.faceCount) * 12);
            }
            // In a group without vertices no index can pass, so such a group must have no faces
            // either.
            for (uint16_t index : material.faces) ASSERT_LT(index, group.vertexCount);
        }
    }
}

}  // namespace fixtures

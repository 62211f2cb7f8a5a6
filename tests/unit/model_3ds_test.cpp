// The 3DS reader: meshes and face-material lists, the colour and transparency rules, name
// limits, texture names, chunk walking, and the real-world files of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/engine.h"
#include "model_fixtures.h"
#include "objects/model_files.h"
#include "platform/report.h"
#include "support/temp_folder.h"

namespace {

using fixtures::Bytes;
using fixtures::chunk;

// One face-material list. The numbers are positions in the mesh's triangle list, not vertices: {1}
// names the second triangle.
struct FaceList3ds {
    std::string material;
    std::vector<uint16_t> triangles;
};

// A mesh as the tests describe it, turned into chunk bytes by objectChunk. Nothing here is
// validated, so a test can write indices or lists that do not fit together.
struct Mesh3ds {
    std::string name;
    std::vector<float> vertices;
    std::vector<uint16_t> faces;  // a, b, c per triangle; the flags are written as 7
    std::vector<FaceList3ds> lists;
    // Two floats per vertex, and it may cover fewer vertices than the mesh has. When empty, no
    // 0x4140 chunk is written.
    std::vector<float> mapping;
    bool nestLists = true;  // lists inside 0x4120, as 3DS writers do, or beside it
};

// Payload of the list: the zero-terminated material name, a 16-bit count, then that many 16-bit
// triangle numbers. The material is tied to its definition by this name alone.
std::string faceListChunk(const FaceList3ds& list) {
    Bytes payload;
    payload.cstr(list.material).u16(static_cast<uint16_t>(list.triangles.size()));
    for (uint16_t t : list.triangles) payload.u16(t);
    return chunk(0x4130, payload.str());
}

// Nests the blocks from the inside out, because each chunk's length covers its content: vertices,
// faces and mapping go into 0x4100, which goes into 0x4000 behind the object's name.
std::string objectChunk(const Mesh3ds& mesh) {
    Bytes vertices;
    vertices.u16(static_cast<uint16_t>(mesh.vertices.size() / 3));
    for (float v : mesh.vertices) vertices.f32(v);
    Bytes faces;
    faces.u16(static_cast<uint16_t>(mesh.faces.size() / 3));
    // Needs `faces` in whole triples, since the body reads i + 1 and i + 2. The fourth value is
    // the flags word, which a reader has to step over to find the next triangle.
    for (size_t i = 0; i < mesh.faces.size(); i += 3)
        faces.u16(mesh.faces[i]).u16(mesh.faces[i + 1]).u16(mesh.faces[i + 2]).u16(7);
    std::string lists;
    for (const FaceList3ds& list : mesh.lists) lists += faceListChunk(list);
    std::string content = chunk(0x4110, vertices.str());
    content += chunk(0x4160, std::string(48, '\0'));
    // The lists follow directly after the last triangle, inside the same chunk, so a reader
    // reaches them only by counting the triangles. The other layout puts them next to the chunk as
    // siblings.
    content += chunk(0x4120, faces.str() + (mesh.nestLists ? lists : ""));
    if (!mesh.nestLists) content += lists;
    if (!mesh.mapping.empty()) {
        Bytes mapping;
        mapping.u16(static_cast<uint16_t>(mesh.mapping.size() / 2));
        for (float m : mesh.mapping) mapping.f32(m);
        content += chunk(0x4140, mapping.str());
    }
    // The name sits loose in front of the first child chunk, so its length decides where the
    // children begin.
    return chunk(0x4000, Bytes().cstr(mesh.name).str() + chunk(0x4100, content));
}

// An empty string leaves the chunk out altogether, which differs from a chunk holding zero:
// colour24(0, 0, 0) still writes a black colour.
struct Material3ds {
    std::string name;
    std::string diffuseChunk;   // e.g. colour24(255, 0, 0); empty: no 0xA020
    std::string specularChunk;  // empty: no 0xA030
    std::string transparency;   // the payload of 0xA050; empty: no 0xA050
    std::string texture;        // empty: no 0xA200
};

// Three bytes, one per channel. Passing 0x0012 as the id writes the same bytes as the linear
// colour variant.
std::string colour24(uint8_t r, uint8_t g, uint8_t b, uint16_t id = 0x0011) {
    return chunk(id, Bytes().u8(r).u8(g).u8(b).str());
}
// A percentage as a 16-bit integer; the variant holding a float has the id 0x0031 and is built by
// hand where a test needs it.
std::string percent(uint16_t value) {
    return chunk(0x0030, Bytes().u16(value).str());
}

// `extraChunks` (0xA040, 0xA041) are written after the others.
std::string materialChunk(const Material3ds& material, const std::string& extraChunks = "") {
    std::string content = chunk(0xA000, Bytes().cstr(material.name).str());
    if (!material.diffuseChunk.empty()) content += chunk(0xA020, material.diffuseChunk);
    if (!material.specularChunk.empty()) content += chunk(0xA030, material.specularChunk);
    if (!material.transparency.empty()) content += chunk(0xA050, material.transparency);
    // 0xA081 carries no payload, so the reader also has to walk over a chunk that consists of
    // nothing but its header.
    content += chunk(0xA081, "") + extraChunks;
    if (!material.texture.empty())
        content +=
            chunk(0xA200, percent(100) + chunk(0xA300, Bytes().cstr(material.texture).str()));
    return chunk(0xAFFF, content);
}

// Wraps the editor content between a version chunk and a 0xB000 chunk. The 20 bytes of the latter
// make no sensible child: read as a header they would claim a length of 0x11111111. Files built
// here must still be read.
std::string file3ds(const std::string& editorContent) {
    return chunk(0x4D4D, chunk(0x0002, Bytes().u32(3).str()) + chunk(0x3D3D, editorContent) +
                             chunk(0xB000, std::string(20, '\x11')));
}

// Passes the bytes through a real file, since read3ds takes a path. The consistency check also
// runs after a failed read, so a rejected file must leave the object in order too.
int read3dsBytes(const std::string& bytes, SceneObject& object, std::string* failure = nullptr) {
    TempFolder folder("3ds");
    folder.write("m.3ds", bytes);
    ModelReadOptions options;
    int result = read3ds(object, folder.file("m.3ds"), options);
    if (failure) *failure = options.failure;
    fixtures::expectConsistent(object);
    return result;
}

// Four corners of a square of side 2 in the plane z = 0, which triangles (0, 1, 2) and (0, 2, 3)
// cover.
const std::vector<float> kSquare = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};

// A corpus file without its last `missing` bytes.
std::string cutCorpusFile(const std::string& name, size_t missing) {
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. The extra
    // parentheses below stop the line from being parsed as a function declaration. `missing` must
    // not exceed the file's size.
    std::ifstream in(std::string(VELORIN_CORPUS_DIR) + "/3ds/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.substr(0, bytes.size() - missing);
}

TEST(Reader3ds, MakesOneGroupPerMeshAndOneMaterialPerFaceListInFileOrder) {
    // The lists overlap on purpose: triangle 1 is in "red" and in "blue", so it must appear in
    // both materials, as (0, 2, 3). The mapping gives two pairs for four vertices.
    Mesh3ds first{"LongObjectName12345",
                  kSquare,
                  {0, 1, 2, 0, 2, 3},
                  {{"red", {1}}, {"blue", {0, 1}}},
                  {0.5f, 0.25f, 1, 1}};
    // The final false puts the list beside the triangles instead of inside their chunk, and the
    // empty mapping leaves the mesh without texture coordinates.
    Mesh3ds second{"b", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {{"blue", {0}}}, {}, false};
    std::string editor =
        materialChunk({"red", colour24(255, 0, 0), colour24(0, 0, 51), percent(0), "red.png"}) +
        materialChunk({"blue", colour24(0, 0, 255), "", "", ""}) + objectChunk(first) +
        objectChunk(second);
    SceneObject object;
    ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1);
    ASSERT_EQ(object.groupCount, 2);

    const MeshGroup& a = object.groups[0];
    EXPECT_EQ(a.name, "LongObj") << "15 characters kept from the block, 7 in the group";
    EXPECT_EQ(a.vertices, kSquare) << "no axis change";
    // One pair per vertex regardless of what the file holds: the two pairs read are followed by
    // zeros for the remaining two vertices.
    EXPECT_EQ(a.texCoordCount, 4);
    EXPECT_EQ(a.texCoords, (std::vector<float>{0.5f, 0.25f, 1, 1, 0, 0, 0, 0}));
    ASSERT_EQ(a.materialCount, 2);
    EXPECT_EQ(a.materials[0].faces, (std::vector<uint16_t>{0, 2, 3}));
    EXPECT_EQ(a.materials[0].diffuse[0], 1.0f);
    // The blue byte 51 of the specular colour is divided by 255, which gives 0.2.
    EXPECT_EQ(a.materials[0].specular[2], 51 / 255.0f);
    EXPECT_EQ(a.materials[0].textureName, "red");
    EXPECT_EQ(a.materials[1].faces, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(a.materials[1].diffuse[2], 1.0f);
    EXPECT_EQ(a.materials[1].textureName, "");

    const MeshGroup& b = object.groups[1];
    EXPECT_EQ(b.name, "b");
    ASSERT_EQ(b.materialCount, 1) << "a face-material list beside the triangles is found too";
    EXPECT_EQ(b.materials[0].faces, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(b.texCoords, std::vector<float>(6, 0.0f));
    // The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) runs counter-clockwise seen from +z, so its
    // normal is (0, 0, 1).
    EXPECT_EQ(b.normals[2], 1.0f) << "normals are computed";
}

// Where a point of the model shows after `object o rotation (x, y, z)`: the engine's model
// matrix applied to it (the command stores the angles as (x, y, -z)).
std::array<float, 3> placed(SceneObject& object, const float (&point)[3], float x, float y,
                            float z) {
    // All three angles are overwritten on each call, so one object can serve several cases without
    // carrying a rotation over.
    object.rotation[0] = x;
    object.rotation[1] = y;
    object.rotation[2] = -z;
    updateTransform(object);
    const float* m = object.modelMatrix;
    std::array<float, 3> out;
    // The matrix is stored by columns, as GL expects: the x, y and z axes start at 0, 4 and 8, and
    // the translation at 12.
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * point[0] + m[4 + row] * point[1] + m[8 + row] * point[2] + m[12 + row];
    return out;
}

// A figure from a Z-up modelling tool: its head at z = 2, its nose pointing to -y (the
// tool's front view looks along +y).
TEST(Reader3ds, AZUpModelLiesAsStoredUntilAQuarterTurnAboutXStandsItUp) {
    const std::vector<float> figure = {0, 0, 0, 0, 0, 2, 0, -1, 1};  // feet, head, nose
    std::string editor = materialChunk({"skin", colour24(200, 150, 100), "", "", ""}) +
                         objectChunk({"figure", figure, {0, 1, 2}, {{"skin", {0}}}, {}});
    SceneObject object;
    ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1);
    ASSERT_EQ(object.groupCount, 1);
    EXPECT_EQ(object.groups[0].vertices, figure) << "no axis change";

    const float head[3] = {0, 0, 2}, nose[3] = {0, -1, 1};
    // The turn of -90 about x maps (x, y, z) to (x, z, -y), which takes the head from (0, 0, 2) to
    // (0, 2, 0). The z angle acts on the model before that turn: an angle of 90, stored as -90,
    // first moves the nose from (0, -1, 1) to (-1, 0, 1), and the quarter turn then gives (-1, 1,
    // 0).
    struct Case {
        const char* what;
        float x, y, z;
        std::array<float, 3> head, nose;  // GL axes: +z is towards the default camera
    } cases[] = {
        {"as loaded: head towards the camera, nose down", 0, 0, 0, {0, 0, 2}, {0, -1, 1}},
        {"rotation (-90, 0, 0): head up, nose towards the camera", -90, 0, 0, {0, 2, 0}, {0, 1, 1}},
        // standing, the model's own z axis is the vertical: the third angle turns it
        {"rotation (-90, 0, 90): standing, facing left", -90, 0, 90, {0, 2, 0}, {-1, 1, 0}},
        {"rotation (-90, 0, 180): standing, facing away", -90, 0, 180, {0, 2, 0}, {0, 1, -1}},
    };
    for (const Case& c : cases) {
        std::array<float, 3> h = placed(object, head, c.x, c.y, c.z);
        std::array<float, 3> n = placed(object, nose, c.x, c.y, c.z);
        for (int axis = 0; axis < 3; ++axis) {
            // A tolerance is needed since the sine and cosine of a quarter turn do not come out
            // exactly as 0 and 1 in floating point.
            EXPECT_NEAR(h[axis], c.head[axis], 1e-5) << c.what << ", head axis " << axis;
            EXPECT_NEAR(n[axis], c.nose[axis], 1e-5) << c.what << ", nose axis " << axis;
        }
    }
}

TEST(Reader3ds, MaterialsWithoutAnyColourDrawWhite) {
    // White replaces the diffuse colour only if neither colour of the file has a non-zero channel.
    // A specular green of 10 in the third case is enough to keep the black diffuse black.
    struct Case {
        const char* what;
        std::string diffuse, specular;
        float expectedDiffuse[3];
    } cases[] = {
        {"no colour chunks", "", "", {1, 1, 1}},
        {"only black colours", colour24(0, 0, 0), colour24(0, 0, 0), {1, 1, 1}},
        {"a colour in the file", colour24(0, 0, 0), colour24(0, 10, 0), {0, 0, 0}},
        {"the linear colour chunk", colour24(0, 255, 0, 0x0012), "", {0, 1, 0}},
    };
    for (const Case& c : cases) {
        std::string editor = materialChunk({"m", c.diffuse, c.specular, "", ""}) +
                             objectChunk({"o", kSquare, {0, 1, 2}, {{"m", {0}}}, {}});
        SceneObject object;
        ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1) << c.what;
        const MeshMaterial& material = object.groups[0].materials[0];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(material.diffuse[i], c.expectedDiffuse[i]) << c.what;
            // The white substitute must not spill into the ambient colour, which stays black in
            // each case.
            EXPECT_EQ(material.ambient[i], 0.0f) << c.what;
        }
    }
}

TEST(Reader3ds, TransparencyPercentageBecomesTheAlphaOfEveryColour) {
    // The percentage p becomes an alpha of p / 100, so 30 gives 0.3. The two ends are special: 0
    // and 100 both mean opaque, which keeps a material from vanishing completely.
    struct Case {
        const char* what;
        std::string transparency;
        float alpha;
    } cases[] = {
        {"no transparency chunk", "", 1.0f},
        {"0 %", percent(0), 1.0f},
        {"30 %", percent(30), 0.3f},
        {"100 %", percent(100), 1.0f},
        {"chunk without its percentage", chunk(0x0031, "\x01\x02\x03\x04"), 0.1f},
    };
    for (const Case& c : cases) {
        std::string editor = materialChunk({"m", colour24(9, 9, 9), "", c.transparency, ""}) +
                             objectChunk({"o", kSquare, {0, 1, 2}, {{"m", {0}}}, {}});
        SceneObject object;
        ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1) << c.what;
        const MeshMaterial& material = object.groups[0].materials[0];
        // Ambient, diffuse and specular must carry the same alpha.
        EXPECT_EQ(material.ambient[3], c.alpha) << c.what;
        EXPECT_EQ(material.diffuse[3], c.alpha) << c.what;
        EXPECT_EQ(material.specular[3], c.alpha) << c.what;
    }
}

// The glossiness (0xA040) becomes the specular exponent, the strength (0xA041) scales the
// specular colour: a file's highlight is drawn as the modelling tool showed it.
TEST(Reader3ds, ShininessAndItsStrengthShapeTheHighlight) {
    std::string floatPercent = chunk(0x0031, Bytes().f32(25).str());
    // Comparisons such as "less than" are false for NaN, so limiting the range by comparing is not
    // enough to keep it out; the default exponent must be used instead.
    std::string notANumber = chunk(0x0031, Bytes().f32(std::nanf("")).str());
    // The exponent is 128 times the percentage: 50 % gives 64, 25 % gives 32 and 10 % gives 12.8.
    // It is held between 1 and 128, so 0 % yields 1 and 250 % yields 128. The strength leaves the
    // exponent alone and multiplies the colour: 0.4 at 50 % becomes 0.2.
    struct Case {
        const char* what;
        std::string chunks;
        float shininess;
        float specular;  // the red of the 0.4 specular colour
    } cases[] = {
        {"neither chunk", "", kDefaultShininess, 0.4f},
        {"50 %", chunk(0xA040, percent(50)), 64, 0.4f},
        {"a float percentage", chunk(0xA040, floatPercent), 32, 0.4f},
        {"0 % still falls off", chunk(0xA040, percent(0)), 1, 0.4f},
        {"beyond 100 %", chunk(0xA040, percent(250)), 128, 0.4f},
        {"no percentage inside", chunk(0xA040, notANumber), kDefaultShininess, 0.4f},
        {"strength 50 %", chunk(0xA041, percent(50)), kDefaultShininess, 0.2f},
        {"strength 0 %: no highlight", chunk(0xA040, percent(10)) + chunk(0xA041, percent(0)),
         12.8f, 0.0f},
    };
    for (const Case& c : cases) {
        // 102 / 255 is the 0.4 that the table's specular column starts from.
        Material3ds source{"m", colour24(9, 9, 9), colour24(102, 0, 0), "", ""};
        std::string editor = materialChunk(source, c.chunks) +
                             objectChunk({"o", kSquare, {0, 1, 2}, {{"m", {0}}}, {}});
        SceneObject object;
        ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1) << c.what;
        const MeshMaterial& material = object.groups[0].materials[0];
        EXPECT_FLOAT_EQ(material.shininess, c.shininess) << c.what;
        EXPECT_FLOAT_EQ(material.specular[0], c.specular) << c.what;
    }
}

TEST(Reader3ds, TextureNamesLoseTheirExtensionAndMayNotLeaveTheDataFolder) {
    // The name ends at its first dot, so "a.b.jpg" leaves "a". A name with a folder separator is
    // dropped whole instead of being reduced to its last part: "maps/rock.png" gives an empty
    // name, not "rock".
    struct Case {
        const char* stored;
        const char* kept;
    } cases[] = {{"TEST.PNG", "TEST"},  {"a.b.jpg", "a"},           {"noext", "noext"},
                 {"maps/rock.png", ""}, {"C:\\maps\\rock.png", ""}, {"..", ""}};
    for (const Case& c : cases) {
        std::string editor = materialChunk({"m", "", "", "", c.stored}) +
                             objectChunk({"o", kSquare, {0, 1, 2}, {{"m", {0}}}, {}});
        SceneObject object;
        ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1) << c.stored;
        EXPECT_EQ(object.groups[0].materials[0].textureName, c.kept) << c.stored;
    }
}

TEST(Reader3ds, DropsListsAndTrianglesThatNameNothing) {
    // The second triangle uses vertex 9 of a mesh with four vertices, so triangle 1 has to be
    // dropped wherever a list names it.
    Mesh3ds mesh{"o", kSquare, {0, 1, 2, 0, 2, 9, 1, 2, 3}, {}, {}};
    // The first list names an unknown material and the second is empty, so neither may create a
    // material. From the third, triangle 1 is invalid while 3 and 500 are past the end. What
    // remains is 2 and then 0, giving (1, 2, 3) before (0, 1, 2) in the list's order.
    mesh.lists = {{"missing", {0}}, {"m", {}}, {"m", {2, 1, 0, 3, 500}}};
    std::string editor = materialChunk({"m", "", "", "", ""}) + objectChunk(mesh);
    SceneObject object;
    ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1);
    ASSERT_EQ(object.groups[0].materialCount, 1);
    EXPECT_EQ(object.groups[0].materials[0].faces, (std::vector<uint16_t>{1, 2, 3, 0, 1, 2}));
}

// Faces that no list gives a material of the file's are not lost: they make one last material
// in the default grey, as a model file without materials gets, so the mesh shows.
TEST(Reader3ds, FacesWithoutAMaterialAreDrawnInTheDefaultGrey) {
    struct Case {
        const char* name;
        std::vector<FaceList3ds> lists;
        // Expected vertex indices per material, in the group's order. With only triangle 1 listed,
        // the red material holds (0, 2, 3) and the leftover (0, 1, 2) follows in the grey one.
        std::vector<std::vector<uint16_t>> materialFaces;
        bool lastIsGrey;  // else the file's red
    };
    const Case cases[] = {
        {"no face-material list at all", {}, {{0, 1, 2, 0, 2, 3}}, true},
        {"a list naming a material the file lacks",
         {{"missing", {0, 1}}},
         {{0, 1, 2, 0, 2, 3}},
         true},
        {"a list holding some of the faces", {{"m", {1}}}, {{0, 2, 3}, {0, 1, 2}}, true},
        {"every face listed: no grey material", {{"m", {1, 0}}}, {{0, 2, 3, 0, 1, 2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh3ds mesh{"o", kSquare, {0, 1, 2, 0, 2, 3}, c.lists, {}};
        std::string editor =
            materialChunk({"m", colour24(255, 0, 0), "", "", ""}) + objectChunk(mesh);
        SceneObject object;
        ASSERT_EQ(read3dsBytes(file3ds(editor), object), 1);
        const MeshGroup& group = object.groups[0];
        ASSERT_EQ(group.materialCount, static_cast<int>(c.materialFaces.size()));
        for (int m = 0; m < group.materialCount; ++m) {
            EXPECT_EQ(group.materials[m].faces, c.materialFaces[m]) << m;
        }
        // The grey material is added behind those from the lists, so looking at the last one tells
        // whether it was made. Its colour is 0.8 in red and green, against 1 and 0 for the file's
        // red.
        const MeshMaterial& last = group.materials.back();
        EXPECT_FLOAT_EQ(last.diffuse[0], c.lastIsGrey ? 0.8f : 1.0f);
        EXPECT_FLOAT_EQ(last.diffuse[1], c.lastIsGrey ? 0.8f : 0.0f);
        EXPECT_FLOAT_EQ(last.diffuse[3], 1.0f) << "opaque";
    }
}

TEST(Reader3ds, AChunkRunningPastItsParentIsCutToThatEnd) {
    std::string good = objectChunk({"good", kSquare, {0, 1, 2}, {{"m", {0}}}, {}});
    std::string later = objectChunk({"later", kSquare, {0, 1, 2}, {{"m", {0}}}, {}});
    // an object block that claims far more than the editor holds, its mesh complete
    std::string overrun = later;
    // The length field follows the 16-bit id, hence four bytes from offset 2. Only the outer block
    // lies about its size; the chunks inside keep their true lengths and can still be read after
    // the cut.
    overrun.replace(2, 4, Bytes().u32(100000).str());
    SceneObject object;
    ASSERT_EQ(read3dsBytes(file3ds(materialChunk({"m", "", "", "", ""}) + good + overrun), object),
              1);
    ASSERT_EQ(object.groupCount, 2);
    EXPECT_EQ(object.groups[1].name, "later");
    EXPECT_EQ(object.groups[1].materials[0].faceCount, 1);

    // A header is six bytes, the id and the length, so a length of 3 cannot be stepped over.
    // Moving on by it would land inside the same header.
    std::string tooShort = Bytes().u16(0x4000).u32(3).str();  // shorter than its own header
    SceneObject second;
    ASSERT_EQ(read3dsBytes(file3ds(materialChunk({"m", "", "", "", ""}) + good + tooShort + later),
                           second),
              1);
    // The complete mesh placed after the bad chunk is not reached, while the one before it is
    // kept.
    EXPECT_EQ(second.groupCount, 1) << "a chunk below its header ends the walk";
}

// What a download cut short keeps: the materials and the meshes that are whole, and of the
// mesh that was cut, the records before the cut.
TEST(Reader3ds, AFileCutShortKeepsItsMaterialsAndWholeMeshes) {
    Mesh3ds first{"first", kSquare, {0, 1, 2, 0, 2, 3}, {{"red", {0, 1}}}, {}};
    Mesh3ds second{"second", kSquare, {0, 1, 2, 0, 2, 3}, {{"red", {1, 0}}}, {}};
    // Built without the 0xB000 chunk that file3ds appends, so that the file's last bytes belong to
    // the second mesh and a cut at the end damages its face list.
    const std::string whole =
        chunk(0x4D4D, chunk(0x3D3D, materialChunk({"red", colour24(200, 0, 0), "", "", "r.png"}) +
                                        objectChunk(first) + objectChunk(second)));
    // Without the last byte, the list {1, 0} loses its second number: triangle 1 stays red,
    // triangle 0 turns grey, and the total is still 4 faces. Cutting 100 bytes removes the second
    // mesh's 40-byte face chunk, the 54-byte chunk before it and 6 bytes of vertices, so that
    // group remains without faces and 2 are left in total.
    struct Case {
        const char* what;
        std::string bytes;
        int groups, faces;
        const char* firstTexture;
    } cases[] = {
        {"whole file", whole, 2, 4, "r"},
        {"last byte missing: the second mesh's list is cut, its unlisted triangle shows grey",
         whole.substr(0, whole.size() - 1), 2, 4, "r"},
        {"cut inside the second mesh's vertices", whole.substr(0, whole.size() - 100), 2, 2, "r"},
        // both end in their keyframe chunks
        {"12k.3ds without its last byte", cutCorpusFile("12k.3ds", 1), 1, 6726, ""},
        {"boss01.3DS without its last byte", cutCorpusFile("boss01.3DS", 1), 1, 900, "PHALANX"},
        {"boss01.3DS cut in its keyframes", cutCorpusFile("boss01.3DS", 100), 1, 900, "PHALANX"},
    };
    for (const Case& c : cases) {
        SceneObject object;
        ASSERT_EQ(read3dsBytes(c.bytes, object), 1) << c.what;
        EXPECT_EQ(object.groupCount, c.groups) << c.what;
        EXPECT_EQ(fixtures::totalsOf(object).faces, c.faces) << c.what;
        ASSERT_GE(object.groupCount, 1) << c.what;
        EXPECT_EQ(object.groups[0].materials[0].textureName, c.firstTexture) << c.what;
    }
}

TEST(Reader3ds, AFileWithoutAnyMeshIsNotRead) {
    const std::string mesh = objectChunk({"o", kSquare, {0, 1, 2}, {{"m", {0}}}, {}});
    const std::string whole = file3ds(materialChunk({"m", "", "", "", ""}) + mesh);
    // Two kinds of failure are told apart: a file that is complete but holds no mesh, and one
    // whose chunks claim more than is there. The third case ends three bytes into the object's
    // header; the fourth promises 1000 bytes and stops after its own header.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"materials only", file3ds(materialChunk({"m", "", "", "", ""})), "no mesh in the file"},
        {"main chunk only", chunk(0x4D4D, ""), "no mesh in the file"},
        {"cut before its object block", whole.substr(0, whole.find(mesh) + 3), "cut short"},
        {"main chunk longer than the file", Bytes().u16(0x4D4D).u32(1000).str(), "cut short"},
    };
    for (const Case& c : cases) {
        SceneObject object;
        std::string failure;
        EXPECT_EQ(read3dsBytes(c.bytes, object, &failure), 0) << c.what;
        // Looks for the reason as part of the message, so the rest of the wording is free to
        // change.
        EXPECT_NE(failure.find(c.reason), std::string::npos) << c.what << ": " << failure;
    }
}

TEST(Reader3ds, WithoutAMeshTheLoaderTriesTheObjFileAndVerboseSaysWhy) {
    auto engine = std::make_unique<Engine>();
    TempFolder data("load3ds");
    engine->dataFolder = data.path();
    // Both files share the name "m". The 3DS one is cut to 230 bytes, before any mesh can be read,
    // so the loader has to go on to the OBJ file.
    data.write("m.3ds", cutCorpusFile("12k.3ds", 0).substr(0, 230));  // cut in the object block
    data.write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    SceneObject object;
    object.engine = engine.get();
    // The reason is looked for in the verbose output on stderr. Verbosity is a process-wide
    // setting, so it is switched off again right after the load to keep other tests quiet.
    platform::setVerbose(true);
    testing::internal::CaptureStderr();
    int loaded = loadModel(object, "m", TextureSource{});
    std::string log = testing::internal::GetCapturedStderr();
    platform::setVerbose(false);
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(object.groupCount, 1);
    // The OBJ file's single triangle has three vertices, which identifies it as the source of the
    // group.
    EXPECT_EQ(object.groups[0].vertexCount, 3) << "the OBJ file was read";
    EXPECT_NE(log.find("[model] m.3ds: no mesh"), std::string::npos) << log;
}

TEST(Reader3ds, RejectsAFileThatDoesNotStartWithTheMainChunk) {
    // An empty file, the two bytes of the main chunk's id without a length, an editor chunk
    // without its main chunk, and plain OBJ text. Each must fail and also leave a reason.
    for (const std::string& bytes :
         {std::string(), std::string("MM"), chunk(0x3D3D, ""), std::string("v 0 0 0\n")}) {
        SceneObject object;
        std::string failure;
        EXPECT_EQ(read3dsBytes(bytes, object, &failure), 0);
        EXPECT_FALSE(failure.empty());
    }
}

// Totals over all groups of one file. An empty texture name stands for a material without a
// texture and counts as a name of its own.
struct CorpusCase {
    const char* file;
    int groups, vertices, faces;
    std::vector<std::string> textures;  // the distinct texture names, sorted
};

TEST(Reader3ds, ReadsTheRealWorldFiles) {
    const CorpusCase cases[] = {
        {"12k.3ds", 1, 12568, 6726, {""}},
        {"cube.3ds", 1, 8, 12, {""}},
        {"fels.3ds", 1, 386, 768, {""}},
        {"test1.3ds", 9, 288, 108, {"CWALL02", "IMAGE1", "IMAGE2"}},
        {"RotatingCube.3DS", 1, 26, 12, {""}},  // no materials: drawn in the default grey
        {"boss01.3DS", 1, 1493, 900, {"PHALANX"}},
        {"cube_with_diffuse_texture.3DS", 1, 32, 12, {"TEST"}},
        {"cubes_with_alpha.3DS", 5, 130, 60, {"", "BERETTA_"}},
    };
    for (const CorpusCase& c : cases) {
        SceneObject object;
        ModelReadOptions options;
        ASSERT_EQ(read3ds(object, std::string(VELORIN_CORPUS_DIR) + "/3ds/" + c.file, options), 1)
            << c.file;
        fixtures::expectConsistent(object);
        fixtures::Totals totals = fixtures::totalsOf(object);
        // A reference into `totals`, sorted in place. The sort has to come first, because
        // std::unique removes only neighbouring duplicates.
        std::vector<std::string>& textures = totals.textures;
        std::sort(textures.begin(), textures.end());
        textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
        EXPECT_EQ(object.groupCount, c.groups) << c.file;
        EXPECT_EQ(totals.vertices, c.vertices) << c.file;
        EXPECT_EQ(totals.faces, c.faces) << c.file;
        EXPECT_EQ(textures, c.textures) << c.file;
    }
}

TEST(Reader3ds, CorpusTransparencyValuesBecomeAlphas) {
    SceneObject object;
    ModelReadOptions options;
    ASSERT_EQ(
        read3ds(object, std::string(VELORIN_CORPUS_DIR) + "/3ds/cubes_with_alpha.3DS", options), 1);
    // The diffuse alpha is enough here, as the percentage goes into each colour alike. Sorting
    // makes the check independent of the order of groups and puts the 0.17 in front.
    std::vector<float> alphas;
    for (const MeshGroup& group : object.groups)
        for (const MeshMaterial& material : group.materials) alphas.push_back(material.diffuse[3]);
    std::sort(alphas.begin(), alphas.end());
    // four materials at 0 % (opaque) and the one named "Transparent" at 17 %
    EXPECT_EQ(alphas, (std::vector<float>{0.17f, 1, 1, 1, 1}));
}

// Only the return value is checked, not the reason left in the options.
TEST(Reader3ds, TheEmptyCorpusFileIsRejected) {
    SceneObject object;
    ModelReadOptions options;
    EXPECT_EQ(read3ds(object, std::string(VELORIN_CORPUS_DIR) + "/3ds/empty.3ds", options), 0);
}

}  // namespace

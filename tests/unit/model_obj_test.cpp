// The OBJ reader: line classes, the two face forms, group closing, index rebasing (local and
// file-wide numbering), dropped triangles, the 65,536-vertex split, and the corpus files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "model_fixtures.h"
#include "objects/model_files.h"
#include "support/temp_folder.h"

namespace {

SceneObject readObjText(const std::string& text) {
    TempFolder folder("obj");
    folder.write("m.obj", text);
    SceneObject object;
    ModelReadOptions options;
    EXPECT_EQ(readObj(object, folder.file("m.obj"), options), 1);
    fixtures::expectConsistent(object);
    return object;
}

std::vector<uint16_t> facesOf(const SceneObject& object, int group) {
    return object.groups[group].materials[0].faces;
}

TEST(ReaderObj, ReadsVerticesTexCoordsAndTheFirstThreeCornersOfAFace) {
    SceneObject object = readObjText(
        "# a square\n"
        "mtllib none.mtl\n"
        "o square\n"
        "v 0 0 0\n"
        "v 1.5 -2 3e1 and the rest is ignored\n"
        "vn 0 0 1\n"
        "v 1 1 0\n"
        "v 0 1 0\n"
        "\n"
        "g side\n"
        "usemtl stone\n"
        "s 1\n"
        "f 1 2 3 4\n"
        "l 1 2\n");
    ASSERT_EQ(object.groupCount, 1);
    const MeshGroup& group = object.groups[0];
    EXPECT_EQ(group.name, "");
    EXPECT_EQ(group.vertexCount, 4);
    EXPECT_EQ(group.vertices[3], 1.5f);
    EXPECT_EQ(group.vertices[4], -2.0f);
    EXPECT_EQ(group.vertices[5], 30.0f);
    EXPECT_EQ(group.texCoords, std::vector<float>(8, 0.0f));
    ASSERT_EQ(group.materialCount, 1);
    EXPECT_EQ(facesOf(object, 0), (std::vector<uint16_t>{0, 1, 2})) << "corner 4 is not used";
    const MeshMaterial& material = group.materials[0];
    const float ambient[4] = {1, 1, 1, 1}, dark[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(material.ambient[i], ambient[i]);
        EXPECT_EQ(material.diffuse[i], dark[i]);
        EXPECT_EQ(material.specular[i], dark[i]);
    }
    EXPECT_EQ(material.textureName, "");
}

TEST(ReaderObj, TexCoordsSwitchTheGroupToVertexTexturePairs) {
    SceneObject object = readObjText(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\n"
        "vt 0.25 0.5\nvt 1 0\n"
        "f 1/2 2/1 3/1\n"
        "f 1 2 3\n"            // plain form: not readable in this group
        "f 3/1 2/1 1/1/1\n");  // the third corner's /1 is simply the rest of the line
    ASSERT_EQ(object.groupCount, 1);
    EXPECT_EQ(object.groups[0].texCoords, (std::vector<float>{0.25f, 0.5f, 1, 0, 0, 0}));
    EXPECT_EQ(facesOf(object, 0), (std::vector<uint16_t>{0, 1, 2, 2, 1, 0}));
}

TEST(ReaderObj, TwoBlocksWithLocalIndicesBecomeTwoGroups) {
    SceneObject object = readObjText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
        "v 5 5 5\nv 6 5 5\nv 5 6 5\nv 5 5 6\nf 1 2 3\nf 1 3 4\n");
    ASSERT_EQ(object.groupCount, 2);
    EXPECT_EQ(object.groups[0].vertexCount, 3);
    EXPECT_EQ(object.groups[1].vertexCount, 4);
    EXPECT_EQ(object.groups[1].vertices[0], 5.0f);
    EXPECT_EQ(facesOf(object, 1), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(ReaderObj, BlocksWithFileWideIndicesAreRebasedOnTheVerticesBeforeThem) {
    // the second block's first face does not start at its first vertex, as in scanned models
    SceneObject object = readObjText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
        "vt 0 0\n"  // any v line closes the group
        "v 5 5 5\nv 6 5 5\nv 5 6 5\nv 5 5 6\nvt 1 1\nf 7/1 6/1 5/1\nf 4/2 5/2 7/2\n");
    ASSERT_EQ(object.groupCount, 2);
    EXPECT_EQ(object.groups[1].vertexCount, 4);
    EXPECT_EQ(object.groups[1].texCoords, (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(facesOf(object, 1), (std::vector<uint16_t>{3, 2, 1, 0, 1, 3}));
}

TEST(ReaderObj, DropsTrianglesWithUnreadableOrOutOfRangeCorners) {
    SceneObject object = readObjText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
        "f 1 2\n"     // two corners
        "f 1 2 x\n"   // unreadable corner
        "f 1 2 5\n"   // past the group
        "f 0 1 2\n"   // zero
        "f -1 2 3\n"  // relative indices are not supported
        "f 99999999999 1 2\n"
        "f 2 3 4\n");
    EXPECT_EQ(facesOf(object, 0), (std::vector<uint16_t>{1, 2, 3}));
}

TEST(ReaderObj, MalformedNumbersLeaveTheUnreadValuesAtZero) {
    SceneObject object = readObjText("v 1 x 3\nv 2\nv +4 -5. 6e-1\nv 1e50 -1e50 1e-50\n");
    EXPECT_EQ(object.groups[0].vertices,
              (std::vector<float>{1, 0, 0, 2, 0, 0, 4, -5, 0.6f, INFINITY, -INFINITY, 0}));
}

TEST(ReaderObj, GroupsOfMoreThan65536VerticesAreSplitNotWrapped) {
    // a strip of 70,000 vertices: every triangle names three neighbours
    const int vertexCount = 70000;
    std::string text;
    char line[64];
    for (int i = 0; i < vertexCount; ++i) {
        std::snprintf(line, sizeof line, "v %d %d 0\n", i / 2, i % 2);
        text += line;
    }
    for (int i = 1; i + 2 <= vertexCount; ++i) {
        std::snprintf(line, sizeof line, "f %d %d %d\n", i, i + 1, i + 2);
        text += line;
    }
    SceneObject object = readObjText(text);
    ASSERT_EQ(object.groupCount, 2);
    int triangles = 0;
    for (int g = 0; g < 2; ++g) {
        const MeshGroup& group = object.groups[g];
        EXPECT_LE(group.vertexCount, 65536);
        const MeshMaterial& material = group.materials[0];
        triangles += material.faceCount;
        // every triangle still joins three consecutive vertices of the strip
        for (int t = 0; t < material.faceCount; ++t) {
            const float* a = &group.vertices[material.faces[t * 3] * 3];
            const float* c = &group.vertices[material.faces[t * 3 + 2] * 3];
            EXPECT_EQ(c[0] - a[0], 1.0f);
            EXPECT_EQ(c[1], a[1]);
        }
    }
    EXPECT_EQ(object.groups[0].vertexCount, 65536);
    EXPECT_EQ(triangles, vertexCount - 2);
}

TEST(ReaderObj, ReadsTheRealWorldFiles) {
    struct Case {
        const char* file;
        int groups, vertices, faces;
    } cases[] = {
        {"box.obj", 1, 8, 6},
        {"box_without_lineending.obj", 1, 8, 6},
        {"box_UTF16BE.obj", 0, 0, 0},       // no line a byte reader recognises
        {"concave_polygon.obj", 1, 64, 0},  // v//vn corners: unsupported
        {"cube_with_vertexcolors.obj", 1, 8, 0},
        {"empty.obj", 0, 0, 0},
        {"malformed.obj", 1, 8, 3},        // out-of-range, zero and negative corners dropped
        {"multiple_spaces.obj", 1, 4, 0},  // has vt lines, so "f 1 2 3" is the wrong form
        {"number_formats.obj", 1, 15, 1},
        {"spider.obj", 1, 762, 0},  // v/vt/vn corners: unsupported
        {"testmixed.obj", 1, 8, 6},
    };
    for (const Case& c : cases) {
        SceneObject object;
        ModelReadOptions options;
        ASSERT_EQ(readObj(object, std::string(VELORIN_CORPUS_DIR) + "/obj/" + c.file, options), 1)
            << c.file;
        fixtures::expectConsistent(object);
        fixtures::Totals totals = fixtures::totalsOf(object);
        EXPECT_EQ(object.groupCount, c.groups) << c.file;
        EXPECT_EQ(totals.vertices, c.vertices) << c.file;
        EXPECT_EQ(totals.faces, c.faces) << c.file;
    }
}

TEST(ReaderObj, NumberSpellingsOfTheCorpusReadAsTheCLibraryReadsThem) {
    const std::string path = std::string(VELORIN_CORPUS_DIR) + "/obj/number_formats.obj";
    SceneObject object;
    ModelReadOptions options;
    ASSERT_EQ(readObj(object, path, options), 1);
    const std::vector<float>& v = object.groups[0].vertices;
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[256];
    size_t vertex = 0;
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] != 'v' || line[1] != ' ') continue;
        float xyz[3] = {0, 0, 0};
        std::sscanf(line + 1, "%f %f %f", &xyz[0], &xyz[1], &xyz[2]);
        ASSERT_LT(vertex * 3 + 2, v.size());
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[vertex * 3 + k], xyz[k]) << line;
        ++vertex;
    }
    std::fclose(file);
    EXPECT_EQ(vertex * 3, v.size());
}

}  // namespace

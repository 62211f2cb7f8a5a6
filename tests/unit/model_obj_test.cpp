// The OBJ reader: line classes, faces of any corner count and corner form, group closing, index
// rebasing (local and file-wide numbering), dropped faces, the 65,536-vertex split, and the
// corpus files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "model_fixtures.h"
#include "objects/model_files.h"
#include "platform/report.h"
#include "support/temp_folder.h"

namespace {

// Tests the OBJ reader, from single face lines up to real exports. Most tests hand a short text to
// readObjText, which saves it as m.obj, expects the read to succeed with a consistent object and
// returns that object; facesOf then picks out a group's triangles. Tests that need a material
// library, a corpus file or input from memory call the reader directly. Verbose output and the
// capture of stderr are global, so a test that turns them on ends both after its read. The name
// m.obj is part of the expected log lines.
SceneObject readObjText(const std::string& text) {
    TempFolder folder("obj");
    folder.write("m.obj", text);
    SceneObject object;
    ModelReadOptions options;
    EXPECT_EQ(readObj(object, folder.file("m.obj"), options), 1);
    fixtures::expectConsistent(object);
    return object;
}

// Looks at the group's first material only, which is enough where no library is read. The group
// number is not checked here, so it must be below groupCount.
std::vector<uint16_t> facesOf(const SceneObject& object, int group) {
    return object.groups[group].materials[0].faces;
}

TEST(ReaderObj, ReadsVerticesTexCoordsAndFaces) {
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
    // Neither the "o" nor the "g" line names the group, and the "g" line does not start a new one.
    EXPECT_EQ(group.name, "");
    EXPECT_EQ(group.vertexCount, 4);
    // Indices 3 to 5 are the second vertex: "1.5 -2 3e1" reads as 1.5, -2 and 30, and the words
    // after the third number change nothing.
    EXPECT_EQ(group.vertices[3], 1.5f);
    EXPECT_EQ(group.vertices[4], -2.0f);
    EXPECT_EQ(group.vertices[5], 30.0f);
    EXPECT_EQ(group.texCoords, std::vector<float>(8, 0.0f));
    // none.mtl does not exist, so "usemtl stone" starts no second material.
    ASSERT_EQ(group.materialCount, 1);
    // The quad 1 2 3 4 becomes two triangles from its first corner, counted from 0. The "l" line
    // adds nothing.
    EXPECT_EQ(facesOf(object, 0), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    const MeshMaterial& material = group.materials[0];
    // No colours are read from the file: an opaque default grey, so the model shows.
    const float ambient[4] = {1, 1, 1, 1}, grey[4] = {0.8f, 0.8f, 0.8f, 1}, dark[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(material.ambient[i], ambient[i]);
        EXPECT_EQ(material.diffuse[i], grey[i]);
        EXPECT_EQ(material.specular[i], dark[i]);
    }
    EXPECT_EQ(material.textureName, "");
}

// A library beside the model gives its materials: colours, opacity, shininess and texture
// names; "usemtl" switches materials inside a group, and faces before any "usemtl" or naming a
// material no library has keep the default grey.
TEST(ReaderObj, AMaterialLibraryBesideTheModelGivesItsMaterials) {
    TempFolder folder("obj");
    // The values sit at the edges of what is accepted: Ns 500 is limited to 128 and Ns 0 raised to
    // 1. Opacity goes into the fourth value of each colour, 0.5 from "d 0.5" and 1 - 0.25 = 0.75
    // from "Tr 0.25". For "map_Kd" the option "-bm 1" is skipped, then the folders and the last
    // extension are cut, so "bricks.old.png" leaves "bricks.old".
    folder.write("looks.mtl",
                 "# two looks\n"
                 "newmtl red\nKa 0.1 0 0\nKd 1 0 0\nKs 1 1 1\nNs 500\nd 0.5\n"
                 "map_Kd -bm 1 C:\\art\\bricks.old.png\nmap_bump maps/bricks_n.png\n"
                 "newmtl blue\nKd 0 0 1\nTr 0.25\nNs 0\n"
                 "newmtl plain\nillum 2\n");
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    // No folder "elsewhere" is created: the library is found because its file name alone is looked
    // up beside the model. The faces switch away from red and back, so the second "usemtl red" has
    // to add to the material already begun.
    folder.write("m.obj", "mtllib ../elsewhere/looks.mtl\n" + triangle +
                              "f 1 2 3\nusemtl red\nf 2 4 3\nusemtl blue\nf 1 2 4\n"
                              "usemtl red\nf 1 4 3\nusemtl nowhere\nf 3 2 1\n"
                              "usemtl plain\nf 4 2 1\n");
    SceneObject object;
    ModelReadOptions options;
    ASSERT_EQ(readObj(object, folder.file("m.obj"), options), 1);
    fixtures::expectConsistent(object);
    ASSERT_EQ(object.groupCount, 1);
    const MeshGroup& group = object.groups[0];
    // The entries stand in the order in which faces first use the materials: grey, red, blue,
    // plain. Red collects "f 2 4 3" and "f 1 4 3", which gives 1 3 2 and 0 3 2. Blue sets no Ka or
    // Ks and keeps the default ambient and specular colours, with its own opacity.
    struct Expected {
        std::vector<uint16_t> faces;
        std::array<float, 4> ambient, diffuse, specular;
        float shininess;
        const char* texture;
        const char* normalMap;
        uint8_t translucent;
    } expected[] = {
        {{0, 1, 2, 2, 1, 0},
         {1, 1, 1, 1},
         {0.8f, 0.8f, 0.8f, 1},
         {0, 0, 0, 1},
         kDefaultShininess,
         "",
         "",
         0},  // before any usemtl, and a name no library has
        {{1, 3, 2, 0, 3, 2},
         {0.1f, 0, 0, 0.5f},
         {1, 0, 0, 0.5f},
         {1, 1, 1, 0.5f},
         128,
         "bricks.old",
         "bricks_n",
         1},
        {{0, 1, 3}, {1, 1, 1, 0.75f}, {0, 0, 1, 0.75f}, {0, 0, 0, 0.75f}, 1, "", "", 1},
        {{3, 1, 0},
         {1, 1, 1, 1},
         {0.8f, 0.8f, 0.8f, 1},
         {0, 0, 0, 1},
         kDefaultShininess,
         "",
         "",
         0},  // a material without colours
    };
    // "usemtl nowhere" makes no fifth material, as its face joins the grey one. "plain" stays
    // separate although it looks the same.
    ASSERT_EQ(group.materialCount, 4);
    for (int m = 0; m < 4; ++m) {
        // Adds the material's number to the failure messages of this pass.
        SCOPED_TRACE(m);
        const MeshMaterial& material = group.materials[m];
        const Expected& e = expected[m];
        EXPECT_EQ(material.faces, e.faces);
        for (int i = 0; i < 4; ++i) {
            // Allows a few units in the last place, since these values go through decimal text
            // and, for "Tr", a subtraction.
            EXPECT_FLOAT_EQ(material.ambient[i], e.ambient[i]);
            EXPECT_FLOAT_EQ(material.diffuse[i], e.diffuse[i]);
            EXPECT_FLOAT_EQ(material.specular[i], e.specular[i]);
        }
        EXPECT_EQ(material.shininess, e.shininess);
        EXPECT_EQ(material.textureName, e.texture);
        EXPECT_EQ(material.normalMapName, e.normalMap);
        EXPECT_EQ(material.translucent, e.translucent);
    }
    // A flag for the whole object, set although two of its four materials are opaque.
    EXPECT_EQ(object.hasTranslucent, 1);
}

// Without a readable library the model reads as it always has: one grey material per group,
// whatever "usemtl" says, and --verbose names what was missing.
TEST(ReaderObj, WithoutItsLibraryAModelStaysGrey) {
    TempFolder folder("obj");
    folder.write("m.obj",
                 "mtllib gone.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                 "usemtl blue\nf 3 2 1\n");
    SceneObject object;
    ModelReadOptions options;
    platform::setVerbose(true);
    // Capturing has to start before the read, which is when the message is printed.
    testing::internal::CaptureStderr();
    ASSERT_EQ(readObj(object, folder.file("m.obj"), options), 1);
    std::string said = testing::internal::GetCapturedStderr();
    platform::setVerbose(false);
    ASSERT_EQ(object.groups[0].materialCount, 1);
    const MeshMaterial& material = object.groups[0].materials[0];
    // Both faces land in the one material, although a different "usemtl" stands before each.
    EXPECT_EQ(material.faceCount, 2);
    EXPECT_EQ(material.diffuse[0], 0.8f);
    EXPECT_EQ(material.diffuse[1], 0.8f);
    EXPECT_EQ(material.diffuse[3], 1.0f);
    EXPECT_EQ(material.textureName, "");
    EXPECT_NE(said.find("m.obj: material library gone.mtl"), std::string::npos) << said;
}

// A model read from memory (inspection of bytes, fuzzing) has no folder and reads no library.
TEST(ReaderObj, ALibraryIsReadOnlyFromTheModelsFolder) {
    TempFolder folder("obj");
    // The library really exists, so the grey result below cannot come from a missing file.
    folder.write("red.mtl", "newmtl red\nKd 1 0 0\n");
    std::string text = "mtllib red.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    SceneObject object;
    ModelReadOptions options;
    // The reader receives the bytes and the bare name "m.obj", neither of which says where the
    // folder is.
    ASSERT_EQ(readModelBytes(object, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                             ModelFileKind::Obj, "m.obj", options),
              1);
    // Green tells the outcomes apart: 0.8 is the default grey, while the library's red would give
    // 0.
    EXPECT_EQ(object.groups[0].materials[0].diffuse[1], 0.8f);
}

TEST(ReaderObj, TexCoordsSwitchTheGroupToVertexTexturePairs) {
    SceneObject object = readObjText(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\n"
        "vt 0.25 0.5\nvt 1 0\n"
        "f 1/2 2/1 3/1\n"
        "f 1 2 3\n"            // plain form: not readable in this group
        "f 3/1 2/1 1/1/1\n");  // the third corner's /1 is simply the rest of the line
    ASSERT_EQ(object.groupCount, 1);
    // The pairs stay in file order, the first vt with the first vertex. The numbers after the
    // slash do not reorder them: corner "1/2" would otherwise give vertex 0 the pair 1 0. The
    // third vertex has no vt line and gets zeros.
    EXPECT_EQ(object.groups[0].texCoords, (std::vector<float>{0.25f, 0.5f, 1, 0, 0, 0}));
    // The first and the third face line remain, and the third keeps its reversed winding.
    EXPECT_EQ(facesOf(object, 0), (std::vector<uint16_t>{0, 1, 2, 2, 1, 0}));
}

// Each face line alone after five vertices (with five texture coordinates where `textured`):
// the triangles it gives, and the reason --verbose gives when it is dropped.
TEST(ReaderObj, AFaceOfNCornersIsAFanOfNMinus2TrianglesFromItsFirstCorner) {
    // A face is dropped as unreadable when fewer than three corners could be read in the form its
    // group needs: with "/vt" if the group has texture coordinates, without it otherwise. It is
    // dropped as outside when one of the corners read names no vertex of the group.
    const std::string unreadable = "1 faces dropped: 1 with corners that cannot be read";
    const std::string outside = "1 faces dropped: 1 outside their group's vertices";
    // Triangle k of a fan joins corner 0 with corners k and k + 1, so "f 5 4 3 2 1" gives 4 3 2, 4
    // 2 1 and 4 1 0. Reading stops at the first word that is no corner: "f 1 2 3 x 4" keeps one
    // triangle, while "f 1 2 x 4" has read two corners and is dropped.
    struct Case {
        const char* face;
        bool textured;
        std::vector<uint16_t> triangles;
        std::string dropped;  // "" when kept
    } cases[] = {
        {"f 1 2 3", false, {0, 1, 2}, ""},
        {"f 1 2 3 4", false, {0, 1, 2, 0, 2, 3}, ""},
        {"f 5 4 3 2 1", false, {4, 3, 2, 4, 2, 1, 4, 1, 0}, ""},  // the file's winding
        {"f 2 3 4 5 1", false, {1, 2, 3, 1, 3, 4, 1, 4, 0}, ""},
        {"f 1//1 2//1 3//2 4//3", false, {0, 1, 2, 0, 2, 3}, ""},
        {"f 1/1 2/2 3/3 4/4", true, {0, 1, 2, 0, 2, 3}, ""},
        {"f 1/1/1 2/2/1 3/3/1 4/4/1 5/5/1", true, {0, 1, 2, 0, 2, 3, 0, 3, 4}, ""},
        {"f 1 2//1 3 4//2", false, {0, 1, 2, 0, 2, 3}, ""},       // mixed forms
        {"f 1/1 2/2/1 3/3 4/4/9", true, {0, 1, 2, 0, 2, 3}, ""},  // mixed forms
        {"f 1/-1/-1 2/-2/-1 3/-3/-1", true, {0, 1, 2}, ""},       // ignored indices
        {"f\t1  2\t3 4\r", false, {0, 1, 2, 0, 2, 3}, ""},        // blanks
        {"f 1 2 3 x 4", false, {0, 1, 2}, ""},            // read up to the first that is no corner
        {"f 1 2 3 4x 5", false, {0, 1, 2, 0, 2, 3}, ""},  // as "%d" reads "4x"; then stop
        {"f 1 2 3 4-5", false, {0, 1, 2, 0, 2, 3}, ""},   // corners are blank-separated
        {"f 1 2 3 4/", false, {0, 1, 2}, ""},
        {"f 1 2", false, {}, unreadable},  // too few corners
        {"f 1//1 2//1", false, {}, unreadable},
        {"f", false, {}, unreadable},
        {"f 1 2 x 4", false, {}, unreadable},
        {"f 1x 2 3", false, {}, unreadable},
        {"f 1// 2// 3//", false, {}, unreadable},
        {"f 1/ 2/ 3/", false, {}, unreadable},
        {"f 1 / 1 2 / 1 3 / 1", true, {}, unreadable},
        {"f 1 2 3 4", true, {}, unreadable},  // the group needs "/vt"
        {"f 1//1 2//1 3//1 4//1", true, {}, unreadable},
        {"f 1/1 2/2 3/3", false, {}, unreadable},  // texture indices, no texture coordinates
        {"f 1 2 3 9", false, {}, outside},         // dropped whole
        {"f 1 2 3 4 0", false, {}, outside},
        {"f -1 -2 -3 -4", false, {}, outside},  // relative indices: not supported
    };
    const std::string vertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 1 0\n";
    const std::string texCoords = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 2\n";
    for (const Case& c : cases) {
        // Captured case by case, so that a log belongs to a single face line.
        platform::setVerbose(true);
        testing::internal::CaptureStderr();
        SceneObject object = readObjText(vertices + (c.textured ? texCoords : "") + c.face + "\n");
        std::string log = testing::internal::GetCapturedStderr();
        platform::setVerbose(false);
        // Dropping the only face still leaves the group with its vertices, so facesOf can index
        // group 0 in every case.
        ASSERT_EQ(object.groupCount, 1) << c.face;
        EXPECT_EQ(facesOf(object, 0), c.triangles) << c.face;
        if (c.dropped.empty())
            EXPECT_EQ(log, "") << c.face;
        else
            EXPECT_EQ(log, "[model] m.obj: " + c.dropped + "\n") << c.face;
    }
}

TEST(ReaderObj, TwoBlocksWithLocalIndicesBecomeTwoGroups) {
    // The first v line after a face closes the group. The second block's indices 1 to 4 fit its
    // own four vertices, so they are taken as local.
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
    // The vt line after the first face closes that group, so its pair 0 0 is already the second
    // group's first. "vt 1 1" is the second pair, and the other two vertices get zeros.
    EXPECT_EQ(object.groups[1].texCoords, (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 0}));
    // Three vertices come before this block, so an index loses 3 and then 1: 7 6 5 becomes 3 2 1,
    // and 4 5 7 becomes 0 1 3.
    EXPECT_EQ(facesOf(object, 1), (std::vector<uint16_t>{3, 2, 1, 0, 1, 3}));
}

TEST(ReaderObj, EachBlockIsNumberedLocallyWhenAllItsIndicesLieWithinItsOwnVertices) {
    const std::string first = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string second = "v 5 5 5\nv 6 5 5\nv 5 6 5\nv 5 5 6\n";
    // The second block has four vertices after three others. If its indices all lie in 1 to 4 they
    // are local, otherwise the whole block is file-wide. One face cannot settle this: in "f 4 5 6"
    // the 4 alone would fit both readings. In the last case 5 6 7 makes the block file-wide, so
    // index 1 belongs to the first block and its face is dropped.
    struct Case {
        const char* what;
        std::string faces;  // of the second block
        std::vector<uint16_t> expected;
    } cases[] = {
        {"local, first face not starting at 1", "f 2 3 1\nf 1 3 4\n", {1, 2, 0, 0, 2, 3}},
        {"local, first face starting at 1", "f 1 2 3\nf 4 3 2\n", {0, 1, 2, 3, 2, 1}},
        {"global", "f 5 6 7\nf 7 6 4\n", {1, 2, 3, 3, 2, 0}},
        {"global, first face starting at its first vertex",
         "f 4 5 6\nf 6 7 5\n",
         {0, 1, 2, 2, 3, 1}},
        {"global, one index naming the block before: dropped", "f 5 6 7\nf 1 6 7\n", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SceneObject object = readObjText(first + second + c.faces);
        ASSERT_EQ(object.groupCount, 2) << c.what;
        EXPECT_EQ(facesOf(object, 1), c.expected) << c.what;
    }
}

// The --verbose lines a read prints.
std::string verboseLinesOf(const std::string& text) {
    platform::setVerbose(true);
    testing::internal::CaptureStderr();
    // The object is thrown away, since only the printed lines count here.
    readObjText(text);
    std::string log = testing::internal::GetCapturedStderr();
    platform::setVerbose(false);
    return log;
}

TEST(ReaderObj, VerboseSaysOncePerModelHowManyFacesWereDroppedAndWhy) {
    // Repeating this text after a face opens a second group, whose indices may start at 1 again.
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    // The counts are summed over the groups into one line, so one bad face in each of two groups
    // gives "2 faces". They count face lines, not triangles: "f 1 2 3 4 9" would be a fan of three
    // but counts as one. In the last case 1 outside and 2 unreadable make 3, and "f 1 2 3" is kept
    // without being mentioned.
    struct Case {
        const char* what;
        std::string text;
        std::string line;  // "" for none
    } cases[] = {
        {"nothing dropped", quad + "f 1 2 3\nf 1 3 4\n", ""},
        {"v//vn and v/vt/vn corners, several groups",
         quad + "vn 0 0 1\nf 1//1 2//1 3//1 4//1\n" + quad + "vt 0 0\nf 1/1/1 2/1/1 3/1/1\n", ""},
        {"v//vn corners where the group has texture coordinates, several groups",
         quad + "vt 0 0\nf 1//1 2//1 3//1\n" + quad + "vt 0 0\nf 1//1 2//1 3//1 4//1\n",
         "[model] m.obj: 2 faces dropped: 2 with corners that cannot be read\n"},
        {"a polygon with one corner outside its group is one face", quad + "f 1 2 3 4 9\n",
         "[model] m.obj: 1 faces dropped: 1 outside their group's vertices\n"},
        {"every reason", quad + "f 1 2 9\nf 1 2\nf 1/1 2/1 3/1\n" + "f 1 2 3\n",
         "[model] m.obj: 3 faces dropped: 1 outside their group's vertices, 2 with corners that "
         "cannot be read\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(verboseLinesOf(c.text), c.line) << c.what;
    std::string corpus;
    {
        std::ifstream in(std::string(VELORIN_CORPUS_DIR) + "/obj/concave_polygon.obj");
        corpus.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Searches for one word instead of expecting an empty log, so other verbose lines are allowed
    // here.
    EXPECT_EQ(verboseLinesOf(corpus).find("dropped"), std::string::npos)
        << "a real export of v//vn corners loads whole";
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
    // Only "f 2 3 4" survives. No vertices come before this block, so local and file-wide
    // numbering agree and each index just loses 1. The eleven-digit index does not fit in 32 bits
    // and must not end up naming a vertex.
    EXPECT_EQ(facesOf(object, 0), (std::vector<uint16_t>{1, 2, 3}));
}

TEST(ReaderObj, MalformedNumbersLeaveTheUnreadValuesAtZero) {
    SceneObject object = readObjText("v 1 x 3\nv 2\nv +4 -5. 6e-1\nv 1e50 -1e50 1e-50\n");
    // Reading a line stops at the first word that is no number, so "1 x 3" gives 1 0 0 and the 3
    // is not moved forward. 1e50 is too large for a float and becomes infinity with its sign,
    // while 1e-50 is too small and becomes 0.
    EXPECT_EQ(object.groups[0].vertices,
              (std::vector<float>{1, 0, 0, 2, 0, 0, 4, -5, 0.6f, INFINITY, -INFINITY, 0}));
}

TEST(ReaderObj, GroupsOfMoreThan65536VerticesAreSplitNotWrapped) {
    // a strip of 70,000 vertices: every triangle names three neighbours
    const int vertexCount = 70000;
    std::string text;
    char line[64];
    // Vertex i lies at x = i / 2 and y = i % 2, a zigzag in which vertices i and i + 2 have the
    // same y and are 1 apart in x.
    for (int i = 0; i < vertexCount; ++i) {
        std::snprintf(line, sizeof line, "v %d %d 0\n", i / 2, i % 2);
        text += line;
    }
    // Indices start at 1, and the last triangle begins at vertexCount - 2, which makes 69,998
    // triangles.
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
            // An index wrapped at 65,536 would name a vertex 32,768 away in x, so this check
            // exposes it.
            EXPECT_EQ(c[0] - a[0], 1.0f);
            EXPECT_EQ(c[1], a[1]);
        }
    }
    // The first piece is filled right up to the limit before a second one starts.
    EXPECT_EQ(object.groups[0].vertexCount, 65536);
    // The sum shows that no triangle was lost or stored twice at the split.
    EXPECT_EQ(triangles, vertexCount - 2);
}

TEST(ReaderObj, ASplitGroupHasTheNormalsOfTheWholeGroupSoNoSeamShows) {
    // a curved sheet of 300 x 230 vertices, bent around the z axis: every vertex normal
    // differs, and the split at 65,536 vertices runs through its middle rows
    const int columns = 300, rows = 230;
    std::string text;
    std::vector<double> positions;
    char line[96];
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The largest angle is 299 * 0.01 = 2.99, just below pi. atan2 can therefore give the
            // column back further down; from 315 columns on, the angles would wrap to negative
            // values.
            double angle = c * 0.01, x = 10 * std::cos(angle), y = 10 * std::sin(angle),
                   z = r * 0.1;
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x, y, z);
            text += line;
            float read[3];
            // The positions are read back from the printed line, so the reference is computed from
            // the same rounded numbers that the reader sees.
            std::sscanf(line + 1, "%f %f %f", &read[0], &read[1], &read[2]);
            positions.insert(positions.end(), read, read + 3);
        }
    std::vector<int> triangles;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            // a and b are neighbours in one row, d and e lie below them in the next. The cell is
            // split into a d b and b d e, and the numbers count from 0 until they are printed.
            int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            for (int corner : {a, d, b, b, d, e}) triangles.push_back(corner);
        }
    for (size_t t = 0; t < triangles.size(); t += 3) {
        std::snprintf(line, sizeof line, "f %d %d %d\n", triangles[t] + 1, triangles[t + 1] + 1,
                      triangles[t + 2] + 1);
        text += line;
    }
    // the reference: each vertex normal is the average of the unit normals of its triangles
    std::vector<double> expected(positions.size(), 0.0);
    // Counts the triangles at each vertex, from 1 at some corners of the sheet to 6 in its
    // interior, as the divisor for the average.
    std::vector<int> uses(positions.size() / 3, 0);
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const double* p[3];
        for (int k = 0; k < 3; ++k) p[k] = &positions[triangles[t + k] * 3];
        double u[3], v[3];
        for (int axis = 0; axis < 3; ++axis) {
            u[axis] = p[1][axis] - p[0][axis];
            v[axis] = p[2][axis] - p[0][axis];
        }
        // The cross product of two edges. Its length depends on the triangle's size, so dividing
        // by it below gives every triangle the same weight. The sheet has no flat triangles, so
        // the length is above zero.
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) {
            for (int axis = 0; axis < 3; ++axis)
                expected[triangles[t + k] * 3 + axis] += n[axis] / length;
            ++uses[triangles[t + k]];
        }
    }

    SceneObject object = readObjText(text);
    ASSERT_EQ(object.groupCount, 2);
    int checked = 0;
    for (const MeshGroup& group : object.groups) {
        // each piece vertex is found again by its position (row and column)
        for (int i = 0; i < group.vertexCount; ++i) {
            const float* at = &group.vertices[i * 3];
            // The reverse of the construction: z / 0.1 is the row and the angle / 0.01 the column.
            // Rounding absorbs the error of the six printed decimals. The vertex's number inside
            // its piece would not do, because the split renumbers vertices.
            int row = static_cast<int>(std::lround(at[2] / 0.1));
            int column = static_cast<int>(std::lround(std::atan2(at[1], at[0]) / 0.01));
            int v = row * columns + column;
            ASSERT_GE(v, 0);
            ASSERT_LT(v, rows * columns);
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_NEAR(group.normals[i * 3 + axis], expected[v * 3 + axis] / uses[v], 1e-5)
                    << "vertex " << v << " (row " << row << ") of a piece of " << group.vertexCount;
            ++checked;
        }
    }
    // Each of the 69,000 vertices is used by a triangle, so a higher count means that some were
    // checked once in each piece.
    EXPECT_GT(checked, rows * columns) << "the seam's vertices are in both pieces";
}

TEST(ReaderObj, ReadsTheRealWorldFiles) {
    // The faces are triangles after fanning: six quads give 6 * 2 = 12, and the polygon of 66
    // corners gives 66 - 2 = 64. A file whose faces are all dropped still has its group and
    // vertices, as multiple_spaces.obj shows.
    struct Case {
        const char* file;
        int groups, vertices, faces;
    } cases[] = {
        {"box.obj", 1, 8, 12},  // six quads
        {"box_without_lineending.obj", 1, 8, 12},
        {"box_UTF16BE.obj", 0, 0, 0},              // no line a byte reader recognises
        {"concave_polygon.obj", 1, 64, 64},        // one face of 66 v//vn corners
        {"cube_with_vertexcolors.obj", 1, 8, 12},  // v//vn corners
        {"empty.obj", 0, 0, 0},
        {"malformed.obj", 1, 8, 6},  // quads with out-of-range, zero, negative corners dropped
        {"multiple_spaces.obj", 1, 4, 0},  // has vt lines, so "f 1 2 3" is the wrong form
        {"number_formats.obj", 1, 15, 1},
        {"spider.obj", 1, 762, 1368},  // v/vt/vn corners
        {"testmixed.obj", 1, 8, 12},
    };
    for (const Case& c : cases) {
        SceneObject object;
        ModelReadOptions options;
        // A file without a single recognised line is still read successfully and gives an object
        // with no groups.
        ASSERT_EQ(readObj(object, std::string(VELORIN_CORPUS_DIR) + "/obj/" + c.file, options), 1)
            << c.file;
        fixtures::expectConsistent(object);
        fixtures::Totals totals = fixtures::totalsOf(object);
        EXPECT_EQ(object.groupCount, c.groups) << c.file;
        EXPECT_EQ(totals.vertices, c.vertices) << c.file;
        EXPECT_EQ(totals.faces, c.faces) << c.file;
    }
}

// A real export with its library: the materials in the order the faces use them, texture
// names with their Windows folders (".\\SpiderTex.jpg") and extensions dropped.
TEST(ReaderObj, TheCorpusSpiderTakesItsLibrarysMaterials) {
    SceneObject object;
    ModelReadOptions options;
    ASSERT_EQ(readObj(object, std::string(VELORIN_CORPUS_DIR) + "/obj/spider.obj", options), 1);
    fixtures::Totals totals = fixtures::totalsOf(object);
    EXPECT_EQ(totals.textures,
              (std::vector<std::string>{"SpiderTex", "wal67ar_small", "drkwood2", "engineflare1"}));
    const MeshMaterial& skin = object.groups[0].materials[1];
    EXPECT_FLOAT_EQ(skin.diffuse[0], 0.827451f);
    EXPECT_FLOAT_EQ(skin.ambient[0], 0.2f);
    EXPECT_EQ(skin.shininess, 1.0f);  // Ns 0
    // The same count as in the table above: dividing the faces among materials must not lose one.
    EXPECT_EQ(totals.faces, 1368);
}

TEST(ReaderObj, NumberSpellingsOfTheCorpusReadAsTheCLibraryReadsThem) {
    const std::string path = std::string(VELORIN_CORPUS_DIR) + "/obj/number_formats.obj";
    SceneObject object;
    ModelReadOptions options;
    ASSERT_EQ(readObj(object, path, options), 1);
    const std::vector<float>& v = object.groups[0].vertices;
    // The reference is a second, independent pass over the same file with sscanf.
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[256];
    size_t vertex = 0;
    while (std::fgets(line, sizeof line, file)) {
        // The blank after the v keeps vt and vn lines out.
        if (line[0] != 'v' || line[1] != ' ') continue;
        // Starts from zeros, so numbers that sscanf cannot read stay 0, the same rule the reader
        // follows.
        float xyz[3] = {0, 0, 0};
        std::sscanf(line + 1, "%f %f %f", &xyz[0], &xyz[1], &xyz[2]);
        // Stops the test before the loop below would index past the vertices that were read.
        ASSERT_LT(vertex * 3 + 2, v.size());
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[vertex * 3 + k], xyz[k]) << line;
        ++vertex;
    }
    std::fclose(file);
    // The loop would not notice extra vertices from the reader, so the totals are compared as
    // well.
    EXPECT_EQ(vertex * 3, v.size());
}

}  // namespace

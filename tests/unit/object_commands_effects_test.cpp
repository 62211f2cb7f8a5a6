// Object commands executed the way the poller does, on an Engine without a GL context: the
// fields each command writes with its conversion, the layer assignment, the material colour
// edit, the culling selection and the vertex edits, and indices from the script that lie
// outside the object.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/scene_object.h"

using namespace commands;

namespace {

// Slot where SetUp stores the test object and the default index that run() sends. The tests that
// need an empty slot or a second object use other numbers: 3, 150 and 0.
constexpr int kSlot = 2;
// The one texture entry that SetUp marks as in use. Texture commands given another number, such as
// 6, are expected to leave the materials as they were.
constexpr int kLoadedTexture = 5;

// One command of a script. a1 to a4 become arguments 1 to 4, because argument 0 is the object slot
// that run() adds; values left out are sent as 0.
struct Step {
    const char* name;
    float a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};

// Builds a material from vertex indices, three to a triangle, so {0, 1, 2} gives faceCount 1. The
// red value differs between the materials of the fixture, so a write to the wrong one shows up in
// the checks.
MeshMaterial makeMaterial(std::vector<uint16_t> faces, float red) {
    MeshMaterial material;
    material.faces = std::move(faces);
    material.faceCount = static_cast<int32_t>(material.faces.size() / 3);
    const float diffuse[4] = {red, 0.3f, 0.4f, 1.0f};
    // Ambient and specular get the same value in all four components, alpha included. The checks
    // that alpha survives a colour command therefore look for 0.1 and 0.2.
    for (int i = 0; i < 4; ++i) {
        material.diffuse[i] = diffuse[i];
        material.ambient[i] = 0.1f;
        material.specular[i] = 0.2f;
    }
    // Filled so that lmreset has something to clear; with an empty list its check would pass
    // without the command doing anything.
    material.lightmapCoords = {0, 0, 0, 64, 1, 0, 0, 64, 1, 1, 0, 64};
    return material;
}

// Group 0: a textured square of 4 vertices with two materials; group 1: one untextured
// triangle. Nothing else in the engine but the loaded texture entry 5.
class ObjectCommands : public ::testing::Test {
  public:
    // Runs before each test through gtest and again for each row of the effects table. Replacing
    // the engine drops the previous one with its object, so a reference taken from object() must
    // not be kept across a call.
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->textures[kLoadedTexture].inUse = 1;
        // Stands in for driver support of programs, since there is no GL context to ask. With this
        // at 0, vprog leaves the object's program unchanged.
        engine->vertexPrograms = 1;
        engine->fragmentPrograms = 1;

        auto* object = new SceneObject;
        object->engine = engine.get();
        MeshGroup square;
        // Three floats per vertex, so vertex v starts at element 3 * v: vertex 1 has its x at 3,
        // and vertex 3 its y at 10. The vertex checks below index the array this way.
        square.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        square.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
        square.vertexCount = 4;
        square.texCoordCount = 4;
        square.materials = {makeMaterial({0, 1, 2}, 0.5f), makeMaterial({0, 2, 3}, 0.6f)};
        square.materialCount = 2;
        MeshGroup triangle;
        // The triangle has no texture coordinates, which makes the texture command skip it. Its z
        // of 5 sets it apart from the square at z 0, so edits that must stay in the first group
        // can be told from ones that reach both.
        triangle.vertices = {0, 0, 5, 1, 0, 5, 0, 1, 5};
        triangle.vertexCount = 3;
        triangle.materials = {makeMaterial({0, 1, 2}, 0.7f)};
        triangle.materialCount = 1;
        object->groups = {square, triangle};
        object->groupCount = 2;
        // Bounds, normals and transform are derived from the vertices, so they are computed only
        // once both groups are in place. The tests compare later values with these.
        computeBounds(*object);
        computeNormals(*object);
        updateTransform(*object);
        // Cleared last, so that a check on dirty tells what the commands did and not what the
        // set-up left behind.
        object->dirty = 0;
        // Hands the object over together with the function that releases it; the tests themselves
        // do not delete it. From here on object() can find it by its slot.
        engine->collections.put(CollectionKind::SceneObject, kSlot, object, releaseObject);
    }

    // Looks the object up on each call, so it gives the current one even after SetUp has rebuilt
    // the engine.
    SceneObject& object() { return *objectAt(*engine, kSlot); }
    MeshMaterial& material(int group, int index) { return object().groups[group].materials[index]; }

    // Sends one object command and expects success both as return value and as result. This holds
    // for steps with indices outside the object too: they are ignored, not reported as errors.
    void run(const Step& step, float index = kSlot) {
        const float arguments[5] = {index, step.a1, step.a2, step.a3, step.a4};
        // Starts at a value other than 0, so a command that does not write its result is noticed.
        int32_t result = 777;
        // The 1 selects the commands on an object, whose argument 0 is a slot; the scene-wide
        // commands further down pass 0 instead.
        EXPECT_EQ(executeCommand(*engine, 1, step.name, arguments, result), 0) << step.name;
        EXPECT_EQ(result, 0) << step.name;
    }

    std::unique_ptr<Engine> engine;
};

// A row of the effects table: the steps run in order on a newly built object, then check looks at
// the end state. It gets the fixture as well, to reach single materials through material().
struct EffectCase {
    const char* what;
    std::vector<Step> steps;
    std::function<void(ObjectCommands&, SceneObject&)> check;
};

TEST_F(ObjectCommands, EachCommandWritesItsFieldsWithItsConversion) {
    using F = ObjectCommands;
    // Most rows pick a value that separates two conversions. 0.9 for active must give 0, as it is
    // cut to an integer first, while 0.9 for alpha must give 1, as the float itself is tested
    // against zero.
    const EffectCase
        cases[] =
            {
                {"active is bool(int)",
                 {{"active", 0.9f}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.active, 0); }},
                {"active 1", {{"active", 1}}, [](F&, SceneObject& o) { EXPECT_EQ(o.active, 1); }},
                {"update", {{"update"}}, [](F&, SceneObject& o) { EXPECT_EQ(o.dirty, 1); }},
                {"diffuse keeps alpha",
                 {{"blend", 0.5f}, {"diffuse", 0.1f, 0.2f, 0.3f}},
                 [](F& f, SceneObject&) {
                     // The three pairs are group and material and cover the whole object. The
                     // first is written as std::pair because the element type is deduced from it;
                     // the braces after it could not supply one.
                     for (auto [g, m] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
                         const float* d = f.material(g, m).diffuse;
                         EXPECT_EQ(d[0], 0.1f);
                         EXPECT_EQ(d[1], 0.2f);
                         EXPECT_EQ(d[2], 0.3f);
                         // The 0.5 comes from the blend step before; diffuse replaces red, green
                         // and blue only.
                         EXPECT_EQ(d[3], 0.5f);
                     }
                 }},
                {"ambient",
                 {{"ambient", 0.7f, 0.8f, 0.9f}},
                 [](F& f, SceneObject&) {
                     EXPECT_EQ(f.material(1, 0).ambient[2], 0.9f);
                     EXPECT_EQ(f.material(0, 1).ambient[0], 0.7f);
                     EXPECT_EQ(f.material(0, 1).ambient[3], 0.1f) << "alpha unchanged";
                 }},
                {"specular",
                 {{"specular", 0.4f, 0.5f, 0.6f}},
                 [](F& f, SceneObject&) {
                     EXPECT_EQ(f.material(0, 0).specular[1], 0.5f);
                     EXPECT_EQ(f.material(1, 0).specular[3], 0.2f);
                 }},
                {"shininess of every material, kept within 0..128, NaN ignored",
                 {{"shininess", 80}},
                 [](F& f, SceneObject&) {
                     EXPECT_EQ(f.material(0, 1).shininess, 80.0f);
                     EXPECT_EQ(f.material(1, 0).shininess, 80.0f);
                 }},
                {"shininess out of range",
                 {{"shininess", 500}, {"shininess", std::nanf("")}},
                 [](F& f, SceneObject&) { EXPECT_EQ(f.material(0, 0).shininess, 128.0f); }},
                {"shininess below 0",
                 {{"shininess", -3}},
                 [](F& f, SceneObject&) { EXPECT_EQ(f.material(1, 0).shininess, 0.0f); }},
                {"blend below 1 makes translucent",
                 {{"blend", 0.25f}},
                 [](F& f, SceneObject& o) {
                     // 0.25 goes into the alpha of the materials, and being below 1 it also marks
                     // the materials and the object as translucent.
                     EXPECT_EQ(o.hasTranslucent, 1);
                     EXPECT_EQ(f.material(0, 1).translucent, 1);
                     EXPECT_EQ(f.material(1, 0).diffuse[3], 0.25f);
                 }},
                {"blend 1 clears nothing",
                 {{"matcola", 0, 0, 0.5f}, {"blend", 1}},
                 [](F& f, SceneObject& o) {
                     // matcola 0.5 has marked material (0, 0) and the object first. blend 1 then
                     // sets alpha back to 1 but leaves both marks standing, and it does not mark
                     // the neighbour (0, 1).
                     EXPECT_EQ(o.hasTranslucent, 1);
                     EXPECT_EQ(f.material(0, 0).translucent, 1);
                     EXPECT_EQ(f.material(0, 1).translucent, 0);
                     EXPECT_EQ(f.material(0, 0).diffuse[3], 1.0f);
                 }},
                {"alpha is bool(float)",
                 {{"alpha", 0.9f}},
                 [](F&, SceneObject& o) {
                     EXPECT_EQ(o.hasTranslucent, 1);
                     EXPECT_EQ(o.translucentPass, 1) << "every material with the translucent";
                 }},
                {"lighted", {{"lighted", 0.5f}}, [](F&, SceneObject& o) { EXPECT_EQ(o.unlit, 0); }},
                {"lighted off",
                 {{"lighted", 0}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.unlit, 1); }},
                {"smooth",
                 {{"smooth", 0}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.smoothShading, 0); }},
                {"fog", {{"fog", 0}}, [](F&, SceneObject& o) { EXPECT_EQ(o.fogEnabled, 0); }},
                {"drawmode false: lines",
                 {{"drawmode", 0}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.drawMode, kDrawLines); }},
                {"drawmode 0.5: triangles",
                 {{"drawmode", 0}, {"drawmode", 0.5f}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.drawMode, kDrawTriangles); }},
                {"lmmode",
                 {{"lmmode", 0.1f}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.lightmapModulate, 1); }},
                {"envmode", {{"envmode", 0}}, [](F&, SceneObject& o) { EXPECT_EQ(o.envAdd, 0); }},
                {"bumplevel",
                 {{"bumplevel", 0.02f}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.bumpLevel, 0.02f); }},
                {"texture: only textured groups",
                 {{"texture", 5.9f}},
                 [](F& f, SceneObject&) {
                     // 5.9 is cut to entry 5, the loaded one. Both materials of the square take
                     // it, as the group has texture coordinates.
                     EXPECT_EQ(f.material(0, 0).baseTexture, kLoadedTexture);
                     EXPECT_EQ(f.material(0, 1).baseTexture, kLoadedTexture);
                     EXPECT_EQ(f.material(1, 0).baseTexture, 0) << "no texture coordinates";
                 }},
                {"texture not loaded",
                 {{"texture", 6}},
                 [](F& f, SceneObject&) { EXPECT_EQ(f.material(0, 0).baseTexture, 0); }},
                {"texture past the table",
                 {{"texture", 255}, {"texture", 70000}, {"texture", -1}},
                 [](F& f, SceneObject&) { EXPECT_EQ(f.material(0, 0).baseTexture, 0); }},
                {"deftex 1 environment",
                 {{"deftex", 5, 1}},
                 [](F& f, SceneObject&) { EXPECT_EQ(f.material(0, 1).envMap, 5); }},
                {"deftex 2 lightmap",
                 {{"deftex", 5, 2}},
                 [](F& f, SceneObject&) { EXPECT_EQ(f.material(0, 1).lightMap, 5); }},
                {"deftex 3 bump only",
                 {{"deftex", 5, 3}},
                 [](F& f, SceneObject&) {
                     // The second argument of deftex picks the layer. Layer 3 sets the bump
                     // texture alone and leaves bumpShiftTexture at 0.
                     EXPECT_EQ(f.material(0, 0).bumpTexture, 5);
                     EXPECT_EQ(f.material(0, 0).bumpShiftTexture, 0);
                 }},
                {"deftex 4 normal map",
                 {{"deftex", 5, 4}},
                 [](F& f, SceneObject&) { EXPECT_EQ(f.material(0, 0).normalMap, 5); }},
                {"deftex 7 base",
                 {{"deftex", 5, 7}},
                 [](F& f, SceneObject&) {
                     // 7 is not one of the special layers tested above, and the texture ends up as
                     // the base texture.
                     EXPECT_EQ(f.material(0, 0).baseTexture, 5);
                     EXPECT_EQ(f.material(0, 0).envMap, 0);
                 }},
                {"mattex one material, untextured group too",
                 {{"mattex", 1, 0, 5}},
                 [](F& f, SceneObject&) {
                     // The arguments are group, material and texture. Unlike texture, mattex names
                     // its target directly and does not ask for texture coordinates, so the
                     // triangle accepts entry 5.
                     EXPECT_EQ(f.material(1, 0).baseTexture, 5);
                     EXPECT_EQ(f.material(0, 0).baseTexture, 0);
                 }},
                {"mattex unloaded or outside",
                 {{"mattex", 0, 1, 6},
                  {"mattex", 0, 2, 5},
                  {"mattex", 2, 0, 5},
                  {"mattex", -1, 0, 5}},
                 [](F& f, SceneObject&) {
                     // Texture 6 is not loaded, material 2 is one past the two of the square,
                     // group 2 is one past the last group and group -1 lies before the first. None
                     // of them may change a material.
                     for (auto [g, m] : {std::pair{0, 0}, {0, 1}, {1, 0}})
                         EXPECT_EQ(f.material(g, m).baseTexture, 0);
                 }},
                {"matcolr/g/b one channel",
                 {{"matcolr", 0, 1, 0.9f}, {"matcolb", 0, 1, 0.8f}},
                 [](F& f, SceneObject& o) {
                     // matcolr writes element 0 and matcolb element 2 of material 1 in group 0.
                     // Green 0.3 and alpha 1.0 are still the values from makeMaterial, and the
                     // neighbour keeps its red of 0.5.
                     const float* d = f.material(0, 1).diffuse;
                     EXPECT_EQ(d[0], 0.9f);
                     EXPECT_EQ(d[1], 0.3f);
                     EXPECT_EQ(d[2], 0.8f);
                     EXPECT_EQ(d[3], 1.0f);
                     EXPECT_EQ(o.hasTranslucent, 0);
                     EXPECT_EQ(f.material(0, 0).diffuse[0], 0.5f);
                 }},
                {"matcolg -1 changes nothing",
                 {{"matcolg", 0, 0, -1}, {"matcola", 0, 0, -1}},
                 [](F& f, SceneObject& o) {
                     // -1 means leave the channel alone. For alpha this matters twice: although -1
                     // is below 1, it must not mark the object as translucent.
                     EXPECT_EQ(f.material(0, 0).diffuse[1], 0.3f);
                     EXPECT_EQ(f.material(0, 0).diffuse[3], 1.0f);
                     EXPECT_EQ(o.hasTranslucent, 0);
                 }},
                {"matcola below 1",
                 {{"matcola", 1, 0, 0.5f}},
                 [](F& f, SceneObject& o) {
                     // Only alpha is replaced, so red stays at the 0.7 the triangle was built
                     // with; the alpha below 1 marks the material and the object.
                     EXPECT_EQ(f.material(1, 0).diffuse[3], 0.5f);
                     EXPECT_EQ(f.material(1, 0).translucent, 1);
                     EXPECT_EQ(o.hasTranslucent, 1);
                     EXPECT_EQ(f.material(1, 0).diffuse[0], 0.7f);
                 }},
                {"matcol outside the object",
                 {{"matcolr", 0, 2, 0.1f}, {"matcola", 3, 0, 0.1f}, {"matcolg", -1, -1, 0.1f}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.hasTranslucent, 0); }},
                {"test", {{"test", 0}}, [](F&, SceneObject& o) { EXPECT_EQ(o.viewTest, 0); }},
                {"mask", {{"mask", 0}}, [](F&, SceneObject& o) { EXPECT_EQ(o.depthWrite, 0); }},
                {"transp",
                 {{"transp", 0.2f}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.alphaTest, 1); }},
                {"border", {{"border", 3.7f}}, [](F&, SceneObject& o) { EXPECT_EQ(o.border, 3); }},
                {"tmode one group",
                 {{"tmode", 1, 2}},
                 [](F&, SceneObject& o) {
                     EXPECT_EQ(o.groups[0].blendMode, 0);
                     EXPECT_EQ(o.groups[1].blendMode, 2);
                 }},
                {"tmode -1 every group, outside ignored",
                 {{"tmode", -1, 3}, {"tmode", 2, 9}, {"tmode", -2, 9}},
                 [](F&, SceneObject& o) {
                     // Only the mode 3 sent with group -1 arrives. Groups 2 and -2 are outside,
                     // and -2 is not taken for another way to say every group, so the 9 appears
                     // nowhere.
                     EXPECT_EQ(o.groups[0].blendMode, 3);
                     EXPECT_EQ(o.groups[1].blendMode, 3);
                 }},
                {"range changes nothing",
                 {{"range", 1, 2, 3}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.dirty, 0); }},
                {"position z negated",
                 {{"position", 1, 2, 3}},
                 [](F&, SceneObject& o) {
                     // x and y are stored as given; z changes sign between the script's axes and
                     // those of GL, so 3 becomes -3.
                     EXPECT_EQ(o.position[0], 1.0f);
                     EXPECT_EQ(o.position[1], 2.0f);
                     EXPECT_EQ(o.position[2], -3.0f);
                     // Element 14 is the z translation of a column-major matrix.
                     EXPECT_EQ(o.modelMatrix[14], -3.0f) << "transform rebuilt";
                     // The model spans x from 0 to 1. Corner 7 lies on the low side, so moving by
                     // 1 takes its x from 0 to 1.
                     EXPECT_EQ(o.worldBox[7][0], 1.0f) << "world box follows";
                     EXPECT_EQ(o.dirty, 1);
                 }},
                {"rotation z negated",
                 {{"rotation", 10, 20, 30}},
                 [](F&, SceneObject& o) {
                     EXPECT_EQ(o.rotation[0], 10.0f);
                     EXPECT_EQ(o.rotation[2], -30.0f);
                     // Shows only that the matrix was rebuilt with a rotation in it; the exact
                     // directions are checked by the rotation test below.
                     EXPECT_NE(o.modelMatrix[1], 0.0f);
                     EXPECT_EQ(o.dirty, 1);
                 }},
                {"scale bakes into the vertices",
                 {{"scale", 2}},
                 [](F&, SceneObject& o) {
                     // Vertex 1 of the square goes from x 1 to 2 and the triangle from z 5 to 10.
                     // The vertices themselves change and the bounds are computed again, so the
                     // local box reaches 10 as well.
                     EXPECT_EQ(o.groups[0].vertices[3], 2.0f);
                     EXPECT_EQ(o.groups[1].vertices[2], 10.0f);
                     EXPECT_EQ(o.localBox[1][2], 10.0f);
                     EXPECT_EQ(o.dirty, 1);
                 }},
                {"matrix",
                 {{"matrix", 0.5f, 2, 3, 4}},
                 [](F&, SceneObject& o) {
                     // The first argument is a switch for which 0.5 already counts as on; the
                     // other three are the factors for x, y and z.
                     EXPECT_EQ(o.drawScaleEnabled, 1);
                     EXPECT_EQ(o.drawScale[0], 2.0f);
                     EXPECT_EQ(o.drawScale[2], 4.0f);
                 }},
                {"fixed is a short",
                 {{"fixed", 65538}},
                 [](F&, SceneObject& o) { EXPECT_EQ(o.placement, 2); }},
                {"lmreset",
                 {{"lmreset"}},
                 [](F& f, SceneObject&) {
                     EXPECT_TRUE(f.material(0, 0).lightmapCoords.empty());
                     EXPECT_TRUE(f.material(1, 0).lightmapCoords.empty());
                 }},
                {"vertex, unchanged axes, no dirty",
                 {{"vertex", 2, 7, 8, 9}},
                 [](F&, SceneObject& o) {
                     // Vertex 2 occupies elements 6 to 8. z is stored as given, 9 and not -9,
                     // unlike in the position command.
                     EXPECT_EQ(o.groups[0].vertices[6], 7.0f);
                     EXPECT_EQ(o.groups[0].vertices[8], 9.0f);
                     EXPECT_EQ(o.groups[1].vertices[6], 0.0f) << "first group only";
                     EXPECT_EQ(o.dirty, 0);
                 }},
                {"x/y/z_value",
                 {{"x_value", 3, 4}, {"y_value", 3, 5}, {"z_value", 1.9f, 6}},
                 [](F&, SceneObject& o) {
                     // Vertex 3 has its x at element 9 and y at 10. For z_value the index 1.9 is
                     // cut to vertex 1, whose z is element 3 * 1 + 2 = 5.
                     EXPECT_EQ(o.groups[0].vertices[9], 4.0f);
                     EXPECT_EQ(o.groups[0].vertices[10], 5.0f);
                     EXPECT_EQ(o.groups[0].vertices[5], 6.0f);
                 }},
                {"vertex indices outside",
                 {{"vertex", 4, 9, 9, 9}, {"x_value", -1, 9}, {"z_value", 1e9f, 9}},
                 [](F&, SceneObject& o) {
                     // Index 4 is one past the last vertex, -1 lies before the first and 1e9 is
                     // far beyond the array. The whole array is compared, so a stray write to
                     // another vertex is caught too.
                     const std::vector<float> unchanged = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
                     EXPECT_EQ(o.groups[0].vertices, unchanged);
                 }},
                {"y_array [1, 3)",
                 {{"y_array", 1, 3, 7}},
                 [](F&, SceneObject& o) {
                     // The end is exclusive: vertices 1 and 2 get y 7, at elements 4 and 7, while
                     // vertex 3 keeps its 1.
                     const std::vector<float> expected = {0, 0, 0, 1, 7, 0, 1, 7, 0, 0, 1, 0};
                     EXPECT_EQ(o.groups[0].vertices, expected);
                 }},
                {"x_array empty range",
                 {{"x_array", 2, 2, 9}, {"z_array", 3, 1, 9}},
                 [](F&, SceneObject& o) {
                     // A range whose end equals its start, or lies before it, is empty and writes
                     // nothing.
                     const std::vector<float> unchanged = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
                     EXPECT_EQ(o.groups[0].vertices, unchanged);
                 }},
                {"x_array with a bound that names no vertex",
                 {{"x_array", std::nanf(""), 3, 9}, {"y_array", 0, std::nanf(""), 9}},
                 [](F&, SceneObject& o) {
                     // If the NaN start were taken as 0, x_array would set the x of vertices 0 to
                     // 2 to 9; the command has to do nothing instead.
                     const std::vector<float> unchanged = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
                     EXPECT_EQ(o.groups[0].vertices, unchanged);
                 }},
                {"z_array cut to the first group",
                 {{"z_array", -5, 100, 2}},
                 [](F&, SceneObject& o) {
                     // The range from -5 to 100 is cut to vertices 0 to 3, so the z elements 2, 5,
                     // 8 and 11 become 2. The triangle keeps its 5, as the array commands do not
                     // go on into the next group.
                     const std::vector<float> expected = {0, 0, 2, 1, 0, 2, 1, 1, 2, 0, 1, 2};
                     EXPECT_EQ(o.groups[0].vertices, expected);
                     EXPECT_EQ(o.groups[1].vertices[2], 5.0f);
                 }},
                {"shader / vprog / fprog",
                 {{"vprog", 3}, {"fprog", 4}, {"shader", -1}},
                 [](F&, SceneObject& o) {
                     // Both programs are still bound after shader -1, which leaves them as they
                     // are.
                     EXPECT_EQ(o.vertexProgram, 3);
                     EXPECT_EQ(o.fragmentProgram, 4);
                 }},
            };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds engine and object, so marks such as hasTranslucent do not carry over from one
        // row to the next.
        SetUp();
        for (const Step& step : c.steps) run(step);
        c.check(*this, object());
    }
}

// Where a model point shows after `position` and `rotation`, in GL axes (+z towards the
// default camera): the angles turn it about the world's z, then y, then x axis (as the
// model's own x, then y, then z axis), then the position moves it; all about the model's
// origin, so a pivot elsewhere is made with the position.
TEST_F(ObjectCommands, RotationTurnsAboutZThenYThenXAndPositionMovesLast) {
    // The door case solves for the position that keeps the hinge in place. Turning x = -1 by 30
    // degrees about y gives (-0.866, 0, 0.5). The position is (4.866, 1, 6.5), with z negated to
    // -6.5, and the sum is (4, 1, -6).
    const float pi = 3.14159265f, hinge = -1;  // a door from x = -1 to 1, hung at x = -1
    // The command takes degrees, while std::cos and std::sin need radians, hence both a and r.
    const float a = 30, r = a * pi / 180;
    // A point of the model and where it has to appear. In the first case (1, 0, 0) goes to (0, 0,
    // -1) by the 90 degrees about y, and from there to (0, 1, 0) by the 90 degrees about x.
    struct Case {
        const char* what;
        Step position, rotation;
        float point[3];
        float expected[3];
    } cases[] = {
        {"the worked example", {"position"}, {"rotation", 90, 90, 0}, {1, 0, 0}, {0, 1, 0}},
        {"x: the top tips towards the camera",
         {"position"},
         {"rotation", 90},
         {0, 1, 0},
         {0, 0, 1}},
        {"y: the right side goes into the screen",
         {"position"},
         {"rotation", 0, 90},
         {1, 0, 0},
         {0, 0, -1}},
        {"z: clockwise as the camera sees it",
         {"position"},
         {"rotation", 0, 0, 90},
         {1, 0, 0},
         {0, -1, 0}},
        {"turned about its origin, then moved",
         {"position", 5, 0, 2},
         {"rotation", 0, 90},
         {1, 0, 0},
         {5, 0, -3}},
        {"the hinge stays where the position formula puts it",
         {"position", 4 - hinge * std::cos(r), 1, 6 - hinge * std::sin(r)},
         {"rotation", 0, a},
         {hinge, 0, 0},
         {4, 1, -6}},
    };
    // The cases share one object, so each sends position and rotation both, even when they are 0,
    // to replace what the case before left. The position is sent first and still moves last: the
    // transform has a fixed order that does not follow the commands.
    for (const Case& c : cases) {
        run(c.position);
        run(c.rotation);
        const float* m = object().modelMatrix;
        for (int row = 0; row < 3; ++row) {
            // Multiplies the column-major matrix with the point taken as (x, y, z, 1): the axes
            // are the columns at 0, 4 and 8, and the translation starts at 12.
            float placed = m[row] * c.point[0] + m[4 + row] * c.point[1] + m[8 + row] * c.point[2] +
                           m[12 + row];
            // Needs a tolerance, since the sine and cosine of 90 degrees do not come out exactly
            // as 1 and 0 in floating point.
            EXPECT_NEAR(placed, c.expected[row], 1e-5) << c.what << ", axis " << row;
        }
    }
}

// The effect of cull 1 depends on the current state: from counter-clockwise it goes to clockwise,
// from clockwise to no culling. The order of the steps is therefore part of the test, and the
// object is not rebuilt between them.
TEST_F(ObjectCommands, CullSelectsAWindingThenSwitchesCullingOff) {
    ASSERT_EQ(object().frontFace, kFrontFaceCcw);
    // Read before the first command, because changing the winding recomputes the face normals and
    // the old sign would be lost.
    const float normalZ = object().groups[0].materials[0].faceNormals[2];
    run({"cull", 1});
    EXPECT_EQ(object().frontFace, kFrontFaceCw);
    EXPECT_EQ(object().groups[0].materials[0].faceNormals[2], -normalZ)
        << "normals rebuilt for the other winding";
    EXPECT_EQ(object().viewTest, 1);
    // The same command a second time: the object is already clockwise, so culling is switched off,
    // and the view test with it.
    run({"cull", 1});
    EXPECT_EQ(object().frontFace, kFrontFaceNoCulling);
    EXPECT_EQ(object().viewTest, 0);
    // 0 leads back to the counter-clockwise start from no culling.
    run({"cull", 0});
    EXPECT_EQ(object().frontFace, kFrontFaceCcw);
    // Starts from counter-clockwise again, where 1 would select clockwise; 5 goes straight to no
    // culling.
    run({"cull", 5});
    EXPECT_EQ(object().frontFace, kFrontFaceNoCulling);
}

// Support is judged separately for the two kinds. With no vertex programs, vprog still reports
// success but leaves the field at -1, while fprog works because SetUp left fragmentPrograms at 1.
TEST_F(ObjectCommands, ProgramsNeedTheirKindInTheDriver) {
    engine->vertexPrograms = 0;
    run({"vprog", 3});
    run({"fprog", 4});
    EXPECT_EQ(object().vertexProgram, -1);
    EXPECT_EQ(object().fragmentProgram, 4);
}

TEST_F(ObjectCommands, EmptyEntryIgnoresEvenUnknownNames) {
    // Slot 3 holds no object. The command ends there with success, before its name matters.
    const float arguments[5] = {3, 1, 0, 0, 0};
    int32_t result = 777;
    EXPECT_EQ(executeCommand(*engine, 1, "nonsense", arguments, result), 0);
    EXPECT_EQ(result, 0);
    // The same name sent to the slot that does hold an object gets as far as the name and is
    // refused with 1.
    const float existing[5] = {kSlot, 1, 0, 0, 0};
    EXPECT_EQ(executeCommand(*engine, 1, "nonsense", existing, result), 1);
}

TEST_F(ObjectCommands, SceneDrawCopiesTheModeIntoEveryObject) {
    auto* other = new SceneObject;
    // A second object, far from the first slot, shows that the mode reaches the objects across the
    // collection and not just one of them.
    engine->collections.put(CollectionKind::SceneObject, 150, other, releaseObject);
    // The scene command takes the mode as argument 0, where object commands have their slot. It
    // cuts 0.9 to 0 and so selects lines, whereas the object command drawmode accepts 0.5 as true.
    const float lines[5] = {0.9f, 0, 0, 0, 0};
    int32_t result = 0;
    ASSERT_EQ(executeCommand(*engine, 0, "draw", lines, result), 0);
    EXPECT_EQ(object().drawMode, kDrawLines) << "bool(int) of 0.9 is false";
    EXPECT_EQ(other->drawMode, kDrawLines);
    const float triangles[5] = {1, 0, 0, 0, 0};
    ASSERT_EQ(executeCommand(*engine, 0, "draw", triangles, result), 0);
    EXPECT_EQ(object().drawMode, kDrawTriangles);
    EXPECT_EQ(other->drawMode, kDrawTriangles);
}

}  // namespace

namespace {
TEST_F(ObjectCommands, SceneProgramBindingWithASlotThatNamesNoObjectBindsNothing) {
    // Slot 0 has to be occupied here: a NaN wrongly converted to 0 would then bind the program to
    // this object and be noticed.
    auto* first = new SceneObject;
    engine->collections.put(CollectionKind::SceneObject, 0, first, releaseObject);
    engine->vertexPrograms = 1;
    const int before = first->vertexProgram;
    int32_t result = 0;
    const float nanSlot[5] = {std::nanf(""), 5, 0, 0, 0};
    executeCommand(*engine, 0, "vprog", nanSlot, result);
    EXPECT_EQ(first->vertexProgram, before);  // NaN names no object, not object 0
    // The counterpart with a valid slot shows that the command does bind under these conditions,
    // so the unchanged value before it was due to the NaN alone.
    const float slotZero[5] = {0, 5, 0, 0, 0};
    executeCommand(*engine, 0, "vprog", slotZero, result);
    EXPECT_EQ(first->vertexProgram, 5);
}
}  // namespace

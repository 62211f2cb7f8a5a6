// Scene objects: the object entries and their count, the load order of the three model files,
// boxes, transform, normals against their definition, tangents, scaling and the dirty flags.
#include "objects/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "app/window_context.h"
#include "engine/engine.h"
#include "model_fixtures.h"
#include "objects/model_files.h"
#include "support/temp_folder.h"

namespace {

// --- entries and loading ------------------------------------------------------------------

class SceneObjects : public ::testing::Test {
  protected:
    // Each test gets a fresh engine that reads from its own temporary folder, so names such as
    // "nothing" find no model file. The folder is declared before the engine and is therefore
    // destroyed after it.
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->dataFolder = folder.path();
    }
    TempFolder folder{"objects"};
    std::unique_ptr<Engine> engine;
};

// Creation hands out indices in ascending order until all kObjectSlots entries are taken, then
// answers -1. A missing model file does not make creation fail, which lets the test fill the table
// without any files.
TEST_F(SceneObjects, TheTwoHundredthObjectIsRefusedAndAFreedEntryIsReused) {
    engine->sceneDrawMode = 1;
    for (int i = 0; i < kObjectSlots; ++i) ASSERT_EQ(createObject(*engine, "nothing"), i);
    EXPECT_EQ(createObject(*engine, "nothing"), -1);
    EXPECT_EQ(objectCount(*engine), kObjectSlots);

    SceneObject* object = objectAt(*engine, 5);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->groupCount, 0) << "no file: the object stays, empty";
    EXPECT_EQ(object->active, 0);
    EXPECT_EQ(object->name, "nothing");
    EXPECT_EQ(object->engine, engine.get());
    EXPECT_EQ(object->drawMode, 1) << "the scene's draw mode at creation";

    destroyObject(*engine, 5);
    EXPECT_EQ(objectAt(*engine, 5), nullptr);
    // The count does not drop, because entries above 5 are still occupied. Entry 5 is now the only
    // free one, so the next object must land there.
    EXPECT_EQ(objectCount(*engine), kObjectSlots);
    EXPECT_EQ(createObject(*engine, "nothing"), 5);
}

// Freeing entry 1 leaves the count at 3, because entry 2 is still occupied. Freeing entry 2 then
// takes it straight to 1, past the hole. Code that loops up to the count must therefore expect
// empty entries below it.
TEST_F(SceneObjects, CountIsOnePastTheHighestOccupiedEntry) {
    for (int i = 0; i < 3; ++i) createObject(*engine, "m");
    destroyObject(*engine, 1);
    EXPECT_EQ(objectCount(*engine), 3);
    destroyObject(*engine, 2);
    EXPECT_EQ(objectCount(*engine), 1);
    destroyObject(*engine, 0);
    EXPECT_EQ(objectCount(*engine), 0);
    destroyObject(*engine, 0);    // an empty entry
    destroyObject(*engine, 500);  // outside the range
    EXPECT_EQ(objectCount(*engine), 0);
}

// The first vertex has x 0, which tells this file apart from the 11 and 22 used for the other two
// formats. The 3.5 keeps the box from being flat in x even after truncation to 3.
const std::string kObjTriangle = "v 0 0 0\nv 3.5 0 0\nv 0 2.5 -1.5\nf 1 2 3\n";

// Builds a one-triangle cache file whose first vertex carries x. With a status of 1 the loader is
// expected to reject the file and go on to the next format.
std::string cacheWithVertexX(float x, int status = 0) {
    fixtures::CacheModel model;
    fixtures::CacheGroup group;
    group.vertices = {x, 0, 0, 1, 0, 0, 0, 1, 0};
    fixtures::CacheMaterial material;
    material.faces = {0, 1, 2};
    group.materials.push_back(material);
    model.groups.push_back(group);
    return fixtures::cacheBytes(model, false, 2, status);
}

// Builds a minimal 3DS file from the inside out, since each chunk wraps the finished bytes of its
// children. The face list holds one triangle with the indices 0, 1, 2 and a flags word, followed
// by the material it uses. That material's name, "m", must match the one defined in the editor
// chunk.
std::string threeDsWithVertexX(float x) {
    using fixtures::Bytes;
    using fixtures::chunk;
    std::string vertices =
        Bytes().u16(3).f32(x).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).str();
    std::string faces = Bytes().u16(1).u16(0).u16(1).u16(2).u16(0).str() +
                        chunk(0x4130, Bytes().cstr("m").u16(1).u16(0).str());
    std::string mesh = chunk(0x4100, chunk(0x4110, vertices) + chunk(0x4120, faces));
    std::string editor = chunk(0xAFFF, chunk(0xA000, Bytes().cstr("m").str())) +
                         chunk(0x4000, Bytes().cstr("o").str() + mesh);
    return chunk(0x4D4D, chunk(0x3D3D, editor));
}

TEST_F(SceneObjects, LoadTriesTheCacheThen3dsThenObj) {
    // each file puts a different x into the first vertex, so the result tells which was read
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        // The expected return value of loadModel. firstX is compared only when this is 1.
        int loaded;
        float firstX;
    } cases[] = {
        {"all three: the cache",
         {{"m.gfx", cacheWithVertexX(11)},
          {"m.3ds", threeDsWithVertexX(22)},
          {"m.obj", kObjTriangle}},
         1,
         11},
        {"cache with status 1: the 3DS file",
         {{"m.gfx", cacheWithVertexX(11, 1)},
          {"m.3ds", threeDsWithVertexX(22)},
          {"m.obj", kObjTriangle}},
         1,
         22},
        {"truncated cache: the OBJ file",
         {{"m.gfx", cacheWithVertexX(11).substr(0, 60)}, {"m.obj", kObjTriangle}},
         1,
         0},
        {"not a 3DS file: the OBJ file", {{"m.3ds", "garbage!"}, {"m.obj", kObjTriangle}}, 1, 0},
        {"names in another case", {{"M.OBJ", kObjTriangle}}, 1, 0},
        {"rejected cache and nothing else", {{"m.gfx", cacheWithVertexX(11, 1)}}, 0, 0},
        {"no file", {}, 0, 0},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files of one case from being found by the next.
        TempFolder data("load");
        engine->dataFolder = data.path();
        for (const auto& file : c.files) data.write(file.first, file.second);
        SceneObject object;
        object.engine = engine.get();
        // Position, rotation and dirty get values that a successful load must overwrite, so the
        // checks below cannot pass on the defaults.
        object.position[0] = 5;
        object.rotation[1] = 45;
        object.dirty = 0;
        EXPECT_EQ(loadModel(object, "m", TextureSource{}), c.loaded) << c.what;
        // The name is set even when no file could be loaded.
        EXPECT_EQ(object.name, "m");
        if (!c.loaded) {
            EXPECT_EQ(object.groupCount, 0) << c.what;
            continue;
        }
        ASSERT_EQ(object.groupCount, 1) << c.what;
        EXPECT_EQ(object.groups[0].vertices[0], c.firstX) << c.what;
        EXPECT_EQ(object.position[0], 0.0f) << c.what;
        EXPECT_EQ(object.rotation[1], 0.0f) << c.what;
        EXPECT_EQ(object.dirty, 1) << c.what;
        EXPECT_EQ(object.cubeMap, 0) << "no cube map without a GL context";
        // The load has put position and rotation back to zero, so the world box must equal the
        // local one. Corner 1 holds the largest x: 11 for the cache, 22 for the 3DS file and 3 for
        // the OBJ file, whose 3.5 is truncated.
        EXPECT_EQ(object.worldBox[1][0], object.localBox[1][0]) << "boxes and transform are set";
        EXPECT_NE(object.localBox[1][0], 0.0f);
    }
}

TEST_F(SceneObjects, LongNamesAreCutTo255Characters) {
    SceneObject object;
    object.engine = engine.get();
    // No file has this name, so the result of the load is ignored; only the stored name matters.
    loadModel(object, std::string(300, 'a'), TextureSource{});
    EXPECT_EQ(object.name, std::string(255, 'a'));
}

TEST_F(SceneObjects, CameraChangesMarkEveryObjectDirtyAndTheFrameClearsThem) {
    for (int i = 0; i < 3; ++i) createObject(*engine, "m");
    // The hole at entry 1 makes both loops over the objects pass an empty entry.
    destroyObject(*engine, 1);
    // Clearing first means that the 1 seen after markObjectsDirty can only come from that call.
    clearDirtyFlags(*engine);
    EXPECT_EQ(objectAt(*engine, 0)->dirty, 0);
    EXPECT_EQ(objectAt(*engine, 2)->dirty, 0);
    markObjectsDirty(*engine);
    EXPECT_EQ(objectAt(*engine, 0)->dirty, 1);
    EXPECT_EQ(objectAt(*engine, 2)->dirty, 1);
}

// --- geometry -------------------------------------------------------------------------------

MeshGroup groupOf(const std::vector<float>& vertices, const std::vector<uint16_t>& faces = {},
                  const std::vector<float>& texCoords = {}) {
    MeshGroup group;
    group.vertices = vertices;
    // Vertices take three floats and texture coordinates two: 9 vertex floats give 3 vertices and,
    // when no coordinates are passed, 6 zeros.
    group.vertexCount = group.texCoordCount = static_cast<int>(vertices.size() / 3);
    group.texCoords =
        texCoords.empty() ? std::vector<float>(vertices.size() / 3 * 2, 0.0f) : texCoords;
    MeshMaterial material;
    // All faces start as visible, so the full and visible lists and their counts agree.
    material.faces = material.visibleFaces = faces;
    material.faceCount = material.visibleCount = static_cast<int>(faces.size() / 3);
    group.materials.push_back(material);
    group.materialCount = 1;
    return group;
}

// groupCount must match the size of groups. The size is read from the object because the parameter
// has been moved from by then.
void setGroups(SceneObject& object, std::vector<MeshGroup> groups) {
    object.groups = std::move(groups);
    object.groupCount = static_cast<int>(object.groups.size());
}

// Compares all eight corners exactly, so a box with the right extent but another corner order
// fails too.
void expectBox(const Box& box, const float lo[3], const float hi[3], const char* what) {
    // corner order: 0 (min,max,max) 1 (max,max,max) 2 (max,min,max) 3 (min,min,max), then the
    // same four with min z
    const float expected[8][3] = {
        {lo[0], hi[1], hi[2]}, {hi[0], hi[1], hi[2]}, {hi[0], lo[1], hi[2]}, {lo[0], lo[1], hi[2]},
        {lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], lo[1], lo[2]}, {lo[0], lo[1], lo[2]}};
    for (int k = 0; k < 8; ++k)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(box[k][axis], expected[k][axis]) << what << " corner " << k;
}

// Minimum and maximum are both cut toward zero, so -2.7 becomes -2 and 4.2 becomes 4, and a box
// can be slightly smaller than its mesh. With no vertices the box is inverted, 65535 down to
// -65535.
TEST(ObjectGeometry, BoxesTruncateCoordinatesTowardZeroInTheFixedCornerOrder) {
    struct Case {
        const char* what;
        std::vector<float> vertices;
        float lo[3], hi[3];
    } cases[] = {
        {"all within (-1, 1): a point at the origin",
         {0.9f, -0.9f, 0.5f, -0.99f, 0.99f, -0.5f},
         {0, 0, 0},
         {0, 0, 0}},
        {"fractions cut toward zero",
         {-2.7f, 1.5f, 3.99f, 4.2f, -1.5f, -3.99f},
         {-2, -1, -3},
         {4, 1, 3}},
        {"no vertices", {}, {65535, 65535, 65535}, {-65535, -65535, -65535}},
    };
    for (const Case& c : cases) {
        SceneObject object;
        setGroups(object, {groupOf(c.vertices)});
        computeBounds(object);
        expectBox(object.groups[0].localBox, c.lo, c.hi, c.what);
        expectBox(object.localBox, c.lo, c.hi, c.what);
    }
    SceneObject object;
    // The third group is empty, and its inverted box must not affect the union: no minimum is
    // above 65535 and no maximum below -65535. In x the other two groups give -4 and 1, in y 2 and
    // 7, in z -1 and 3.
    setGroups(object, {groupOf({1, 2, 3}), groupOf({-4, 7, -1}), groupOf({})});
    computeBounds(object);
    const float lo[3] = {-4, 2, -1}, hi[3] = {1, 7, 3};
    expectBox(object.localBox, lo, hi, "the object box spans its groups");
}

TEST(ObjectGeometry, TransformMovesAndTurnsTheWorldBoxesButIgnoresTheDrawScale) {
    SceneObject object;
    setGroups(object, {groupOf({0, 0, 0, 2, 1, 1})});
    computeBounds(object);
    object.position[0] = 1;
    object.position[1] = 2;
    object.position[2] = -3;  // the script's z 3
    // If the draw scale reached the box, the x extent would not stay at 2.
    object.drawScale[0] = 5;
    object.drawScaleEnabled = 1;
    updateTransform(object);
    // Elements 12 to 14 hold the translation.
    EXPECT_EQ(object.modelMatrix[12], 1.0f);
    EXPECT_EQ(object.modelMatrix[14], -3.0f);
    // The local box runs from (0, 0, 0) to (2, 1, 1); moving it by (1, 2, -3) gives these limits.
    const float lo[3] = {1, 2, -3}, hi[3] = {3, 3, -2};
    expectBox(object.worldBox, lo, hi, "translated");
    expectBox(object.groups[0].worldBox, lo, hi, "translated group");

    // a quarter turn about z takes corner 1 (2, 1, 1) to (-1, 2, 1)
    object.position[0] = object.position[1] = object.position[2] = 0;
    object.rotation[2] = 90;
    updateTransform(object);
    // Corners keep their index when the box turns; they are not sorted again. Corner 1 was the one
    // with the largest x and now has the smallest, -1. The comparison allows a small error because
    // the sine and cosine of 90 degrees are not exact in floating point.
    EXPECT_NEAR(object.worldBox[1][0], -1.0f, 1e-6);
    EXPECT_NEAR(object.worldBox[1][1], 2.0f, 1e-6);
    EXPECT_NEAR(object.worldBox[1][2], 1.0f, 1e-6);
}

// The definition, written as plainly as it reads: for each vertex, scan every triangle of
// every material of the group.
void normalsByDefinition(const SceneObject& object, std::vector<std::vector<float>>& vertexNormals,
                         std::vector<std::vector<std::vector<float>>>& faceNormals) {
    // The winding only changes the sign of the finished normal; the edges are taken in the same
    // order for both settings.
    bool clockwise = object.frontFace == kFrontFaceCw;
    vertexNormals.clear();
    faceNormals.clear();
    for (const MeshGroup& group : object.groups) {
        faceNormals.emplace_back();
        for (const MeshMaterial& material : group.materials) {
            std::vector<float> normals;
            for (int t = 0; t < material.faceCount; ++t) {
                const float* p[3];
                for (int k = 0; k < 3; ++k) p[k] = &group.vertices[material.faces[t * 3 + k] * 3];
                float e1[3], e2[3];
                for (int a = 0; a < 3; ++a) {
                    e1[a] = p[1][a] - p[0][a];
                    e2[a] = p[2][a] - p[0][a];
                }
                float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
                float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (float& c : n) {
                    // A triangle without area has length 0. Skipping the division keeps its normal
                    // at zero; dividing would give NaN, which never compares equal.
                    if (length != 0) c /= length;
                    if (clockwise) c = -c;
                    normals.push_back(c);
                }
            }
            faceNormals.back().push_back(normals);
        }
        std::vector<float> vertex(group.vertexCount * 3, 0.0f);
        for (int v = 0; v < group.vertexCount; ++v) {
            float sum[3] = {0, 0, 0};
            int count = 0;
            for (size_t m = 0; m < group.materials.size(); ++m) {
                const MeshMaterial& material = group.materials[m];
                for (int t = 0; t < material.faceCount; ++t) {
                    const uint16_t* f = &material.faces[t * 3];
                    // A triangle that names this vertex twice still counts once for it.
                    if (f[0] != v && f[1] != v && f[2] != v) continue;
                    // The sum runs through materials and triangles in stored order. Floating-point
                    // addition depends on the order, and the test below compares for exact
                    // equality.
                    for (int a = 0; a < 3; ++a) sum[a] += faceNormals.back()[m][t * 3 + a];
                    ++count;
                }
            }
            // The average is not normalised again, so a vertex normal can be shorter than 1. A
            // vertex used by no triangle keeps its zeros instead of dividing by zero.
            if (count)
                for (int a = 0; a < 3; ++a) vertex[v * 3 + a] = sum[a] / count;
        }
        vertexNormals.push_back(vertex);
    }
}

// Checks computeNormals against the slow definition above with exact equality, so a change that
// only reorders the additions can already fail here. The fixed seed repeats the same meshes on
// each run, which makes a reported trial number reproducible.
TEST(ObjectNormals, LinearAveragingGivesExactlyTheDefinitionOnRandomMeshes) {
    std::mt19937 random(20240229);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    for (int trial = 0; trial < 40; ++trial) {
        SceneObject object;
        object.frontFace = trial % 3 == 0 ? kFrontFaceCw : kFrontFaceCcw;
        std::vector<MeshGroup> groups;
        // Trials cycle through one, two and three groups. The front face follows the same
        // remainder, so the clockwise trials are those with a single group.
        for (int g = 0; g < 1 + trial % 3; ++g) {
            int vertexCount = 1 + static_cast<int>(random() % 60);
            std::vector<float> vertices(vertexCount * 3);
            for (float& v : vertices) v = coordinate(random);
            // some vertices repeated exactly, so that some triangles have no area
            if (vertexCount > 2)
                std::copy(vertices.begin(), vertices.begin() + 3, vertices.begin() + 3);
            MeshGroup group = groupOf(vertices);
            // groupOf adds one material without faces; it is dropped in favour of the random ones.
            group.materials.clear();
            int materialCount = 1 + static_cast<int>(random() % 4);
            for (int m = 0; m < materialCount; ++m) {
                MeshMaterial material;
                int faceCount = static_cast<int>(random() % 80);
                // indices from the lower two thirds only, so some vertices stay unused, and a
                // triangle may name a vertex twice
                int range = vertexCount * 2 / 3 + 1;
                // The range never exceeds the vertex count, so every index is valid: 60 vertices
                // give indices 0 to 40, and a single vertex gives only 0.
                for (int i = 0; i < faceCount * 3; ++i)
                    material.faces.push_back(static_cast<uint16_t>(random() % range));
                // A count of 0 is possible, so materials without triangles are covered as well.
                // The visible lists stay empty, because the expected normals come from faces
                // alone.
                material.faceCount = faceCount;
                group.materials.push_back(material);
            }
            group.materialCount = materialCount;
            groups.push_back(group);
        }
        setGroups(object, groups);
        computeNormals(object);
        std::vector<std::vector<float>> expectedVertex;
        std::vector<std::vector<std::vector<float>>> expectedFace;
        normalsByDefinition(object, expectedVertex, expectedFace);
        for (int g = 0; g < object.groupCount; ++g) {
            ASSERT_EQ(object.groups[g].normals, expectedVertex[g])
                << "trial " << trial << " group " << g;
            for (int m = 0; m < object.groups[g].materialCount; ++m)
                ASSERT_EQ(object.groups[g].materials[m].faceNormals, expectedFace[g][m])
                    << "trial " << trial;
        }
    }
}

TEST(ObjectNormals, ClockwiseFrontFacePointsFaceNormalsTheOtherWay) {
    for (int frontFace : {kFrontFaceCcw, kFrontFaceCw}) {
        SceneObject object;
        object.frontFace = frontFace;
        // The edges (3, 0, 0) and (0, 3, 0) have the cross product (0, 0, 9), which normalises to
        // (0, 0, 1). The fourth vertex belongs to no triangle, so its normal must stay zero.
        setGroups(object, {groupOf({0, 0, 0, 3, 0, 0, 0, 3, 0, 9, 9, 9}, {0, 1, 2})});
        computeNormals(object);
        float z = frontFace == kFrontFaceCw ? -1.0f : 1.0f;
        EXPECT_EQ(object.groups[0].materials[0].faceNormals, (std::vector<float>{0, 0, z}));
        EXPECT_EQ(object.groups[0].normals,
                  (std::vector<float>{0, 0, z, 0, 0, z, 0, 0, z, 0, 0, 0}));
    }
}

// computeNormals also builds the tangents, but only when the engine's switch and the object's own
// flag are both set; the last two rows each turn one of them off. A clockwise front face must not
// flip the tangents, unlike the normals.
TEST(ObjectTangents, FollowTheTextureAxesOnlyWithNormalMaps) {
    struct Case {
        bool normalMapsSwitch, hasNormalMap;
        int frontFace;
        bool built;
    } cases[] = {{true, true, kFrontFaceCcw, true},
                 {true, true, kFrontFaceCw, true},
                 {false, true, kFrontFaceCcw, false},
                 {true, false, kFrontFaceCcw, false}};
    for (const Case& c : cases) {
        auto engine = std::make_unique<Engine>();
        engine->normalMaps = c.normalMapsSwitch;
        SceneObject object;
        // The object needs its engine here because the normal map switch is read from there.
        object.engine = engine.get();
        object.hasNormalMap = c.hasNormalMap;
        object.frontFace = c.frontFace;
        // texture u runs along x and v along y
        setGroups(object, {groupOf({0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 1, 2}, {0, 0, 1, 0, 0, 1})});
        computeNormals(object);
        const MeshMaterial& material = object.groups[0].materials[0];
        if (!c.built) {
            EXPECT_TRUE(material.tangents.empty());
            continue;
        }
        // Tangents are stored per triangle corner: three corners of three floats for the single
        // face.
        ASSERT_EQ(material.tangents.size(), 9u);
        for (int corner = 0; corner < 3; ++corner) {
            // Along the first edge x grows by 2 while u grows by 1, so the tangent points along x
            // and is scaled to length 1. The second edge does the same for y and v.
            EXPECT_EQ(material.tangents[corner * 3 + 0], 1.0f) << corner;
            EXPECT_EQ(material.tangents[corner * 3 + 1], 0.0f) << corner;
            EXPECT_EQ(material.binormals[corner * 3 + 0], 0.0f) << corner;
            EXPECT_EQ(material.binormals[corner * 3 + 1], 1.0f) << corner;
        }
    }
}

// Nothing here calls computeNormals or updateTransform, so the face normals and the world box
// checked below must come out of scaleGeometry itself.
TEST(ObjectGeometry, ScalingBakesIntoTheVerticesAndKeepsFaceNormalsUnit) {
    SceneObject object;
    setGroups(object, {groupOf({0, 0, 0, 3, 0, 0, 0, 3, 4}, {0, 1, 2})});
    computeBounds(object);
    object.dirty = 0;
    scaleGeometry(object, 2, 2, 2);
    EXPECT_EQ(object.groups[0].vertices, (std::vector<float>{0, 0, 0, 6, 0, 0, 0, 6, 8}));
    EXPECT_EQ(object.localBox[1][0], 6.0f);
    // The world box follows in the same call: the largest z was 4 and is now 8.
    EXPECT_EQ(object.worldBox[1][2], 8.0f);
    EXPECT_EQ(object.dirty, 1);
    const std::vector<float>& n = object.groups[0].materials[0].faceNormals;
    // The edges (6, 0, 0) and (0, 6, 8) give the normal (0, -0.8, 0.6), whose squares add up to 1.
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6);
    scaleGeometry(object, 1, 0.5f, 2);  // repeated calls multiply
    // The factors apply to the vertices already scaled: y goes from 6 to 3 and z from 8 to 16.
    EXPECT_EQ(object.groups[0].vertices, (std::vector<float>{0, 0, 0, 6, 0, 0, 0, 3, 16}));
}

}  // namespace

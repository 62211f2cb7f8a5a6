// Shadows without a GL context: the neighbour tables against the pairwise matching they
// replace, on random meshes; the silhouette quads of a box and a plane; `new`, `delete`,
// `status` and the `shadow` commands; missing casters and geometry; when the volume is built.
#include "effects/shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/light.h"
#include "objects/scene_object.h"
#include "support/box_mesh.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

constexpr uint8_t kShadowKind = 13;

// The table as matching every pair of faces k < m, every edge of k against every edge of m,
// leaves it: a later match overwrites an earlier one.
std::vector<int32_t> pairwiseNeighbours(const MeshGroup& group, const MeshMaterial& material) {
    int faces = material.faceCount;
    std::vector<int32_t> table(static_cast<size_t>(faces) * 4, -1);
    auto position = [&](int face, int corner) {
        return &group.vertices[3 * material.faces[3 * face + corner]];
    };
    auto same = [](const float* p, const float* q) {
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    for (int k = 0; k < faces; ++k)
        for (int m = k + 1; m < faces; ++m)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    const float *a0 = position(k, a), *a1 = position(k, (a + 1) % 3);
                    const float *b0 = position(m, b), *b1 = position(m, (b + 1) % 3);
                    if ((same(a0, b1) && same(a1, b0)) || (same(a0, b0) && same(a1, b1))) {
                        table[4 * k + a] = m;
                        table[4 * m + b] = k;
                    }
                }
    return table;
}

// A mesh that shares edges a lot: few positions, several vertices per position (some written
// as -0 instead of +0, some with NaN), degenerate faces and faces repeated as they are or
// turned around.
MeshGroup randomMesh(std::mt19937& random) {
    std::uniform_int_distribution<int> positionCount(2, 8);
    const int positions = positionCount(random);
    std::vector<std::array<float, 3>> pool;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < positions; ++i) {
        std::array<float, 3> p;
        for (float& c : p) c = static_cast<float>(random() % 3);
        if (random() % 10 == 0) p[random() % 3] = nan;
        pool.push_back(p);
    }
    MeshGroup group;
    const int vertices = positions + static_cast<int>(random() % 8);
    for (int v = 0; v < vertices; ++v) {
        std::array<float, 3> p = pool[v < positions ? v : random() % positions];
        for (float& c : p)
            if (c == 0.0f && random() % 2) c = -0.0f;
        group.vertices.insert(group.vertices.end(), p.begin(), p.end());
    }
    group.vertexCount = vertices;
    const int materials = 1 + static_cast<int>(random() % 2);
    for (int m = 0; m < materials; ++m) {
        MeshMaterial material;
        const int faces = static_cast<int>(random() % 40);
        for (int f = 0; f < faces; ++f) {
            int kind = static_cast<int>(random() % 8);
            if (kind == 0 && f > 0) {  // an earlier face again, maybe turned around
                int earlier = static_cast<int>(random() % f);
                uint16_t c[3] = {material.faces[3 * earlier], material.faces[3 * earlier + 1],
                                 material.faces[3 * earlier + 2]};
                if (random() % 2) std::swap(c[1], c[2]);
                material.faces.insert(material.faces.end(), c, c + 3);
                continue;
            }
            for (int corner = 0; corner < 3; ++corner) {
                // kind 1: degenerate, every corner on the first one's vertex or position
                uint16_t v = static_cast<uint16_t>(random() % vertices);
                if (kind == 1 && corner > 0) v = material.faces[3 * f];
                material.faces.push_back(v);
            }
        }
        material.faceCount = faces;
        group.materials.push_back(material);
    }
    group.materialCount = materials;
    return group;
}

TEST(ShadowNeighbours, MatchThePairwiseSearchOnRandomMeshes) {
    std::mt19937 random(1234);
    for (int mesh = 0; mesh < 400; ++mesh) {
        MeshGroup group = randomMesh(random);
        for (size_t m = 0; m < group.materials.size(); ++m) {
            MeshMaterial& material = group.materials[m];
            buildNeighbourTable(group, material);
            ASSERT_EQ(material.neighbourTable, pairwiseNeighbours(group, material))
                << "mesh " << mesh << ", material " << m;
        }
    }
}

// The silhouette as its definition reads, straight from the tables and the face normals:
// every edge of a lit face whose neighbour is missing or unlit, P, P + k(P - L), Q + k(Q - L), Q.
std::vector<float> directSilhouette(const SceneObject& object, const float light[3], float k) {
    std::vector<float> quads;
    for (const MeshGroup& group : object.groups)
        for (const MeshMaterial& material : group.materials) {
            const int faces = material.faceCount;
            auto lit = [&](int f) {
                const float* n = &material.faceNormals[3 * f];
                return triangleInGroup(&material.faces[3 * f], group.vertexCount) &&
                       n[0] * light[0] + n[1] * light[1] + n[2] * light[2] > 0;
            };
            for (int f = 0; f < faces; ++f) {
                if (!lit(f)) continue;
                for (int e = 0; e < 3; ++e) {
                    int32_t across = material.neighbourTable[4 * f + e];
                    if (across >= 0 && lit(across)) continue;
                    const float* p = &group.vertices[3 * material.faces[3 * f + e]];
                    const float* q = &group.vertices[3 * material.faces[3 * f + (e + 1) % 3]];
                    for (const float* corner : {p, p, q, q}) {
                        bool far = quads.size() % 12 == 3 || quads.size() % 12 == 6;
                        for (int axis = 0; axis < 3; ++axis)
                            quads.push_back(far ? corner[axis] + k * (corner[axis] - light[axis])
                                                : corner[axis]);
                    }
                }
            }
        }
    return quads;
}

TEST(ShadowSilhouette, MatchesTheDirectLoopAndFlagsTheLitFacesOnRandomMeshes) {
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-4, 4);
    std::vector<float> quads;
    for (int mesh = 0; mesh < 300; ++mesh) {
        SceneObject object;
        object.groups.push_back(randomMesh(random));
        object.groups.push_back(randomMesh(random));
        object.groupCount = 2;
        computeNormals(object);
        buildNeighbours(object);
        const float light[3] = {coordinate(random), coordinate(random), coordinate(random)};
        // Appended after what the vector holds already, as the volume does light after light.
        quads.assign(static_cast<size_t>(mesh % 3) * 12, 7.0f);
        const size_t before = quads.size();
        int added = appendSilhouetteQuads(object, light, 50, quads);
        std::vector<float> expected(before, 7.0f), direct = directSilhouette(object, light, 50);
        expected.insert(expected.end(), direct.begin(), direct.end());
        ASSERT_EQ(size_t(added), direct.size() / 12) << "mesh " << mesh;
        // Bitwise: NaN corners of a NaN position compare unequal as floats.
        ASSERT_EQ(quads.size(), expected.size()) << "mesh " << mesh;
        // memcmp must not see the null data of two empty vectors.
        ASSERT_TRUE(quads.empty() ||
                    std::memcmp(quads.data(), expected.data(), quads.size() * sizeof(float)) == 0)
            << "mesh " << mesh;
        for (const MeshGroup& group : object.groups)
            for (const MeshMaterial& material : group.materials)
                for (int f = 0; f < material.faceCount; ++f) {
                    const float* n = &material.faceNormals[3 * f];
                    bool lit = triangleInGroup(&material.faces[3 * f], group.vertexCount) &&
                               n[0] * light[0] + n[1] * light[1] + n[2] * light[2] > 0;
                    ASSERT_EQ(facesLight(material, f), lit) << "mesh " << mesh << " face " << f;
                    ASSERT_EQ(material.neighbourTable[4 * f + 3] | 0xFF, -1)
                        << "only the low byte of the fourth entry is the flag";
                }
    }
}

// One edge, written in several ways; which faces see which as their neighbour.
TEST(ShadowNeighbours, SharedEdgesByPositionWithTheHighestOtherFaceWinning) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> vertices;
        std::vector<uint16_t> faces;
        std::vector<int32_t> expected;  // edges 0..2 of each face
    };
    const Case cases[] = {
        {"two faces across a diagonal", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
         {0, 1, 2, 0, 2, 3}, {-1, -1, 1, 0, -1, -1}},
        {"separate vertices at the same positions, -0 against +0",
         {0, 0, 0, 1, 0, 0, 1, 1, 0, -0.0f, 0, 0, 1, 1, 0, 0, 1, 0},
         {0, 1, 2, 3, 4, 5}, {-1, -1, 1, 0, -1, -1}},
        {"three faces on one edge: the highest other one wins",
         {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1},
         {0, 1, 2, 1, 0, 3, 0, 1, 4}, {2, -1, -1, 2, -1, -1, 1, -1, -1}},
        {"a NaN endpoint matches nothing", {0, 0, 0, nan, 0, 0, 0, 1, 0, 0, -1, 0},
         {0, 1, 2, 1, 0, 3}, {-1, -1, -1, -1, -1, -1}},
        {"edges to a corner past the vertices match nothing", {0, 0, 0, 1, 0, 0, 0, 1, 0},
         {0, 1, 9, 1, 0, 9}, {1, -1, -1, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        MeshGroup group;
        group.vertices = c.vertices;
        group.vertexCount = static_cast<int32_t>(c.vertices.size() / 3);
        MeshMaterial material;
        material.faces = c.faces;
        material.faceCount = static_cast<int32_t>(c.faces.size() / 3);
        buildNeighbourTable(group, material);
        ASSERT_EQ(material.neighbourTable.size(), c.expected.size() / 3 * 4) << c.what;
        for (size_t f = 0; f < c.expected.size() / 3; ++f)
            for (int e = 0; e < 3; ++e)
                EXPECT_EQ(material.neighbourTable[4 * f + e], c.expected[3 * f + e])
                    << c.what << ": face " << f << " edge " << e;
    }
}

class Shadows : public CommandRequests {
  protected:
    int newShadow(float caster = -1, float geometry = -1) {
        return request(kNewKind, "cShadow", caster, geometry);
    }
    int status(int slot) { return request(kStatusKind, "cShadow", float(slot)); }
    Light* addLight(float x, float y, float z, bool enabled = true) {
        Light* light = lightAt(*engine, createLight(*engine, -1));
        updateLightPosition(*light, x, y, z);
        setLightEnabled(*light, enabled);
        return light;
    }
    SceneObject* addBox(int slot, std::array<float, 3> position = {0, 0, 0}) {
        return addBoxObject(*engine, slot, position, {1, 1, 1});
    }
    // Builds (or not) as the main pass would, and tells how many quads were built.
    int passQuads(Shadow& shadow) {
        engine->trianglesDrawn = 0;
        stencilPass(shadow);
        return engine->trianglesDrawn / 2;
    }
};

// Every silhouette quad, as the edge it stands on: (start, end) positions.
std::vector<std::array<float, 6>> edgesOf(const std::vector<float>& quads) {
    std::vector<std::array<float, 6>> edges;
    for (size_t q = 0; q + 12 <= quads.size(); q += 12)
        edges.push_back({quads[q], quads[q + 1], quads[q + 2], quads[q + 9], quads[q + 10],
                         quads[q + 11]});
    return edges;
}

TEST_F(Shadows, SilhouetteOfAClosedBoxIsTheOutlineOfItsLitFaces) {
    SceneObject* box = addBox(0);
    buildNeighbours(*box);
    struct Case {
        const char* what;
        float light[3];
        size_t quads;
    };
    // Faces whose normal is at right angles to the light do not face it (strictly greater).
    const Case cases[] = {
        {"above: the top square", {0, 10, 0}, 4},
        {"above and to the side: top and side, six outline edges", {10, 10, 0}, 6},
        {"off three axes: three faces, a hexagon", {10, 10, 10}, 6},
    };
    for (const Case& c : cases) {
        std::vector<float> quads;
        int added = appendSilhouetteQuads(*box, c.light, 100, quads);
        EXPECT_EQ(size_t(added), c.quads) << c.what;
        ASSERT_EQ(quads.size(), c.quads * 12) << c.what;
        const MeshMaterial& material = box->groups[0].materials[0];
        // Each quad stands on an edge between a lit face and an unlit one, never between two
        // lit ones.
        for (const auto& edge : edgesOf(quads)) {
            int lit = 0;
            for (int f = 0; f < 12; ++f) {
                const uint16_t* face = &material.faces[3 * f];
                for (int e = 0; e < 3; ++e) {
                    const float* p = &box->groups[0].vertices[3 * face[e]];
                    const float* q = &box->groups[0].vertices[3 * face[(e + 1) % 3]];
                    bool on = (p[0] == edge[3] && p[1] == edge[4] && p[2] == edge[5] &&
                               q[0] == edge[0] && q[1] == edge[1] && q[2] == edge[2]) ||
                              (p[0] == edge[0] && p[1] == edge[1] && p[2] == edge[2] &&
                               q[0] == edge[3] && q[1] == edge[4] && q[2] == edge[5]);
                    if (on && facesLight(material, f)) ++lit;
                }
            }
            EXPECT_EQ(lit, 1) << c.what;
        }
    }
}

TEST_F(Shadows, SilhouetteQuadsReachExtrusionTimesTheLightDistanceFurther) {
    // A plane of two triangles lit from above its face: all four outline edges.
    SceneObject* plane = addBox(0);
    MeshMaterial& material = plane->groups[0].materials[0];
    material.faces.resize(6);  // the +z face only
    material.faceCount = 2;
    computeNormals(*plane);
    buildNeighbours(*plane);
    const float light[3] = {0, 0, 4};
    std::vector<float> quads;
    EXPECT_EQ(appendSilhouetteQuads(*plane, light, 100, quads), 4);
    for (size_t q = 0; q < quads.size(); q += 12) {
        const float* p = &quads[q];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ(quads[q + 3 + axis], p[axis] + 100 * (p[axis] - light[axis]));
            EXPECT_FLOAT_EQ(quads[q + 6 + axis],
                            quads[q + 9 + axis] + 100 * (quads[q + 9 + axis] - light[axis]));
        }
    }
    // From behind the plane nothing faces the light.
    const float behind[3] = {0, 0, -4};
    quads.clear();
    EXPECT_EQ(appendSilhouetteQuads(*plane, behind, 100, quads), 0);
}

TEST_F(Shadows, LightIsTakenIntoTheCastersFrame) {
    SceneObject* box = addBox(0, {5, 0, 0});
    box->rotation[1] = 90;
    updateTransform(*box);
    const float light[3] = {5, 0, -3};  // 3 along -z of the world from the box
    float local[3];
    lightInModelSpace(box->modelMatrix, light, local);
    // The box turned 90 degrees about y: its +x axis now points along world -z.
    EXPECT_NEAR(local[0], 3, 1e-5);
    EXPECT_NEAR(local[1], 0, 1e-5);
    EXPECT_NEAR(local[2], 0, 1e-5);
}

TEST_F(Shadows, NewTakesCasterAndGeometryAndBuildsTheTables) {
    addBox(3);
    addBox(5);
    EXPECT_EQ(newShadow(3), 0);
    Shadow* own = shadowAt(*engine, 0);
    EXPECT_EQ(own->casterObject, 3);
    EXPECT_EQ(own->geometryObject, 3) << "one value: the caster's own geometry";
    EXPECT_EQ(own->active, 0);
    EXPECT_EQ(own->extrusion, 100);
    EXPECT_FLOAT_EQ(own->shadowColor[3], 0.6f);
    EXPECT_EQ(objectAt(*engine, 3)->groups[0].materials[0].neighbourTable.size(), 48u);

    EXPECT_EQ(newShadow(3, 5), 1);
    EXPECT_EQ(shadowAt(*engine, 1)->geometryObject, 5);
    EXPECT_EQ(newShadow(3, 65536 + 5), 2) << "geometry kept in 16 bits";
    EXPECT_EQ(shadowAt(*engine, 2)->geometryObject, 5);
    EXPECT_EQ(newShadow(3, std::nanf("")), 3);
    EXPECT_EQ(shadowAt(*engine, 3)->geometryObject, 3) << "NaN names no geometry: the caster's";
}

TEST_F(Shadows, MissingCasterOrGeometryIsNeverRead) {
    // No value at all (caster -1), a caster past the objects, a geometry that is not loaded.
    addBox(0);
    addLight(0, 10, 0);
    EXPECT_EQ(newShadow(), 0);
    EXPECT_EQ(newShadow(300, 0), 1);
    EXPECT_EQ(newShadow(0, 7), 2);
    for (int slot = 0; slot < 3; ++slot) request(kShadowKind, "active", float(slot));
    EXPECT_EQ(status(0), 0) << "no geometry: not switched on";
    EXPECT_EQ(status(1), 1) << "the geometry exists";
    EXPECT_EQ(status(2), 0);
    EXPECT_EQ(passQuads(*shadowAt(*engine, 1)), 0) << "caster 300 is skipped";
    EXPECT_EQ(passQuads(*shadowAt(*engine, 0)), 0);

    // A caster deleted after switching on is skipped; a later object there is used.
    EXPECT_EQ(newShadow(0), 3);
    request(kShadowKind, "active", 3);
    EXPECT_GT(passQuads(*shadowAt(*engine, 3)), 0);
    destroyObject(*engine, 0);
    EXPECT_EQ(passQuads(*shadowAt(*engine, 3)), 0);
    clearDirtyFlags(*engine);
    addBox(0);
    EXPECT_GT(passQuads(*shadowAt(*engine, 3)), 0) << "reloaded without tables: no neighbours";
}

TEST_F(Shadows, ReloadedGeometryWithoutTablesHasNoNeighbours) {
    SceneObject* box = addBox(0);
    addLight(0, 10, 0);
    EXPECT_EQ(newShadow(0), 0);
    box->groups[0].materials[0].neighbourTable.clear();
    std::vector<float> quads;
    const float above[3] = {0, 10, 0};
    // Both top triangles are lit and see no neighbour: each of their edges is a silhouette.
    EXPECT_EQ(appendSilhouetteQuads(*box, above, 100, quads), 6);
}

TEST_F(Shadows, ANewShadowRefillsAStaleTable) {
    SceneObject* box = addBox(0);
    EXPECT_EQ(newShadow(0), 0);
    MeshMaterial& material = box->groups[0].materials[0];
    EXPECT_EQ(material.neighbourTable[4 * 0 + 2], 1) << "the +z face's diagonal";
    // The second +z triangle moves onto corners of its own: the diagonal is open now.
    MeshGroup& group = box->groups[0];
    for (int i = 0; i < 3; ++i) {
        const size_t corner = 3 * size_t(material.faces[3 + i]);
        const float moved[3] = {group.vertices[corner] + 5, group.vertices[corner + 1],
                                group.vertices[corner + 2]};
        group.vertices.insert(group.vertices.end(), moved, moved + 3);
        material.faces[3 + i] = static_cast<uint16_t>(group.vertexCount++);
    }
    EXPECT_EQ(newShadow(0), 1);
    EXPECT_EQ(material.neighbourTable[4 * 0 + 2], -1);
    EXPECT_EQ(material.neighbourTable, pairwiseNeighbours(group, material));
}

TEST_F(Shadows, ActiveNeedsGeometryAndALightAndNeverSwitchesOff) {
    addBox(0);
    EXPECT_EQ(newShadow(0), 0);
    request(kShadowKind, "active", 0);
    EXPECT_EQ(status(0), 0) << "no light";
    addLight(0, 10, 0, false);
    request(kShadowKind, "active", 0, 0);
    EXPECT_EQ(status(0), 1) << "a switched-off light counts; the argument is not used";
    request(kShadowKind, "active", 0, 0);
    EXPECT_EQ(status(0), 1);
}

TEST_F(Shadows, CommandsSetColourAndSwitchesByFloatTruth) {
    addBox(0);
    EXPECT_EQ(newShadow(0), 0);
    Shadow& shadow = *shadowAt(*engine, 0);
    request(kShadowKind, "color", 0, 0.1f, 0.2f, 0.3f, 0.4f);
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(shadow.shadowColor[i], colour[i]);
    request(kShadowKind, "nolight", 0, 0.5f);
    request(kShadowKind, "volume", 0, 0.5f);
    EXPECT_EQ(shadow.includeInactiveLights, 1) << "bool(float): 0.5 is true";
    EXPECT_EQ(shadow.showVolume, 1);
    request(kShadowKind, "nolight", 0, 0);
    request(kShadowKind, "volume", 0, 0);
    EXPECT_EQ(shadow.includeInactiveLights, 0);
    EXPECT_EQ(shadow.showVolume, 0);
}

TEST_F(Shadows, DeleteEmptiesTheEntryAndNewReusesTheLowest) {
    addBox(0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(newShadow(0), i);
    EXPECT_EQ(request(kDeleteKind, "cShadow", 1), 1);
    EXPECT_EQ(shadowAt(*engine, 1), nullptr);
    EXPECT_EQ(shadowCount(*engine), 3);
    EXPECT_EQ(newShadow(0), 1);
    EXPECT_EQ(request(kDeleteKind, "cShadow", 2), 1);
    EXPECT_EQ(shadowCount(*engine), 2);
    EXPECT_EQ(request(kDeleteKind, "cShadow", 500), 1) << "outside the collection";
    EXPECT_EQ(status(500), 0);
    EXPECT_EQ(status(1), 0);
    for (int i = 2; i < kShadowSlots; ++i) EXPECT_EQ(newShadow(0), i);
    EXPECT_EQ(newShadow(0), -1) << "all entries taken";
    // A statement for an empty entry is ignored before its name is looked at.
    request(kDeleteKind, "cShadow", 7);
    EXPECT_EQ(request(kShadowKind, "nonsense", 7), 0);
}

TEST_F(Shadows, VolumeIsBuiltOncePerFrameAndOnSwitchingOn) {
    SceneObject* caster = addBox(0);
    SceneObject* other = addBox(1, {0, -5, 0});
    addLight(0, 10, 0);
    clearDirtyFlags(*engine);
    EXPECT_EQ(newShadow(0), 0);
    Shadow& shadow = *shadowAt(*engine, 0);
    EXPECT_EQ(passQuads(shadow), 0) << "inactive";
    request(kShadowKind, "active", 0);
    EXPECT_EQ(passQuads(shadow), 4) << "switched on in a still scene: built at once";
    EXPECT_EQ(passQuads(shadow), 0) << "then kept";

    clearDirtyFlags(*engine);
    caster->dirty = 1;
    EXPECT_EQ(passQuads(shadow), 4);
    EXPECT_EQ(passQuads(shadow), 0) << "a second pass of the same frame reuses it";
    clearDirtyFlags(*engine);
    EXPECT_EQ(passQuads(shadow), 0);
    caster->dirty = 1;
    EXPECT_EQ(passQuads(shadow), 4) << "dirty again in a later frame";
    clearDirtyFlags(*engine);
    other->dirty = 1;
    EXPECT_EQ(passQuads(shadow), 0) << "another object moving changes nothing";
}

TEST_F(Shadows, EveryLightAddsItsQuadsAndSwitchedOffOnesOnlyWithNoLight) {
    addBox(0);
    addLight(0, 10, 0);
    addLight(10, 0, 0, false);
    EXPECT_EQ(newShadow(0), 0);
    request(kShadowKind, "active", 0);
    Shadow& shadow = *shadowAt(*engine, 0);
    EXPECT_EQ(passQuads(shadow), 4);
    request(kShadowKind, "nolight", 0, 1);
    shadow.volumeStale = 1;
    EXPECT_EQ(passQuads(shadow), 8);
}

}  // namespace

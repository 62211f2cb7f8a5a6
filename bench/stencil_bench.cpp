// Shadow volumes and CSG against raw loops doing the same work.
//
//   NeighbourBuild / RawHashedEdges: the neighbour table of a closed 20,000-face sphere, and
//     a bare loop hashing the same edges by vertex index (no position matching).
//   SilhouetteQuads / RawSilhouette: the silhouette quads from one light, and a bare loop over
//     the same neighbours with a separate facing array.
//   StencilReplay / RawQuadArray: one shadow's two stencil passes from its display list, and
//     the same quads drawn twice from one client vertex array with the same state.
//   CsgDraw / RawCsgDraws: one subtraction of two spheres, and the same nine indexed draws
//     with the same state changes, without the object renderer.
//   ShadowFrame: a whole presented frame of a wall and a turning 20,000-face sphere casting
//     its shadow on it from one light, the volume rebuilt every frame. Built as
//     stencil_reference_bench (where Irrlicht 1.8 is installed), it also draws the same meshes,
//     light, camera and window size with Irrlicht's depth-pass stencil shadows.
// GL benchmarks need a display (run under xvfb-run) and end each iteration with glFinish.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/main_loop.h"
#include "bench/shared_engine.h"
#include "effects/csg.h"
#include "effects/shadow.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "objects/light.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"
#include "platform/window.h"

#ifdef VELORIN_BENCH_REFERENCE
#include <irrlicht.h>
#endif

namespace {

// The rings are one fewer than the stacks, since the poles close both ends: 100 faces in the top
// fan, 99 bands of 200, and 100 in the bottom fan make 20,000. The 100 rings of 100 vertices plus
// two poles give 10,002 vertices, which must stay within the 16-bit range of the face indices if
// these constants grow.
constexpr int kSlices = 100, kStacks = 101;  // 2 x 100 x 100 = 20,000 faces

// A closed sphere: one vertex per pole, fans at the poles, quads between, counter-clockwise
// seen from outside.
MeshGroup sphereGroup(float radius) {
    MeshGroup group;
    // Appends position and texture coordinate together, so both arrays keep one entry per vertex
    // and a single index serves them both.
    auto add = [&](float x, float y, float z) {
        group.vertices.insert(group.vertices.end(), {radius * x, radius * y, radius * z});
        group.texCoords.insert(group.texCoords.end(), {0, 0});
    };
    // The top pole must go in first and the bottom pole last, because the indices below count on
    // vertex 0, rings from vertex 1 on, and the last vertex.
    add(0, 1, 0);
    for (int j = 1; j < kStacks; ++j) {
        float phi = 3.14159265f * j / kStacks;
        for (int i = 0; i < kSlices; ++i) {
            float theta = 2 * 3.14159265f * i / kSlices;
            add(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
        }
    }
    add(0, -1, 0);
    group.vertexCount = group.texCoordCount = static_cast<int32_t>(group.vertices.size() / 3);
    const int bottom = group.vertexCount - 1;
    // Maps a ring from 1 to kStacks - 1 and a position around it to a vertex index. The modulo
    // closes the ring without a duplicate seam vertex: ring(1, 100) is 1, the same as ring(1, 0),
    // while ring(100, 99) is 10,000, just before the bottom pole at 10,001. The shared seam is
    // what lets an index-only edge match find a closed surface.
    auto ring = [&](int j, int i) { return uint16_t(1 + (j - 1) * kSlices + i % kSlices); };
    MeshMaterial material;
    for (int i = 0; i < kSlices; ++i) {
        material.faces.insert(material.faces.end(), {0, ring(1, i), ring(1, i + 1)});
        for (int j = 1; j < kStacks - 1; ++j) {
            uint16_t a = ring(j, i), b = ring(j, i + 1), c = ring(j + 1, i), d = ring(j + 1, i + 1);
            // Both triangles keep the diagonal a-d, running it in opposite directions, so it is an
            // inner edge shared by exactly these two faces.
            material.faces.insert(material.faces.end(), {a, c, d, a, d, b});
        }
        // The ring is walked from i + 1 back to i, the reverse of the top fan, so that the faces
        // still wind counter-clockwise when seen from below.
        material.faces.insert(material.faces.end(),
                              {uint16_t(bottom), ring(kStacks - 1, i + 1), ring(kStacks - 1, i)});
    }
    material.faceCount = static_cast<int32_t>(material.faces.size() / 3);
    for (float& c : material.diffuse) c = 1;
    group.materials.push_back(material);
    group.materialCount = 1;
    return group;
}

// Returns a heap object that the caller must delete or hand to the engine's collections with
// releaseObject. The engine may be null for the benchmarks that only run on the CPU. The geometry
// and position are filled in before bounds, normals and transform are computed from them.
SceneObject* sphereObject(Engine* engine, float radius, const float position[3]) {
    auto* object = new SceneObject;
    object->engine = engine;
    object->active = 1;
    object->groups.push_back(sphereGroup(radius));
    object->groupCount = 1;
    for (int axis = 0; axis < 3; ++axis) object->position[axis] = position[axis];
    computeBounds(*object);
    computeNormals(*object);
    updateTransform(*object);
    return object;
}

const float kLight[3] = {3, 8, 5};

// Needs no display, as the sphere has no engine. The same group is rebuilt in every iteration, so
// making the sphere stays outside the measured time.
void NeighbourBuild(benchmark::State& state) {
    const float origin[3] = {0, 0, 0};
    SceneObject* sphere = sphereObject(nullptr, 1, origin);
    MeshGroup& group = sphere->groups[0];
    for (auto _ : state) {
        buildNeighbourTable(group, group.materials[0]);
        benchmark::DoNotOptimize(group.materials[0].neighbourTable.data());
    }
    state.counters["faces"] = group.materials[0].faceCount;
    delete sphere;
}
BENCHMARK(NeighbourBuild)->Unit(benchmark::kMillisecond);

// The same edges grouped in a flat hash table by their vertex-index pair.
void RawHashedEdges(benchmark::State& state) {
    MeshGroup group = sphereGroup(1);
    const MeshMaterial& material = group.materials[0];
    const int faces = material.faceCount;
    // The table size is a power of two, so masking with size - 1 stands in for a modulo. For
    // 20,000 faces it grows to 131,072 slots, while the closed sphere has only 30,000 distinct
    // edges, so probe runs stay short and an empty slot is always found.
    size_t size = 1;
    while (size < size_t(faces) * 6) size <<= 1;
    struct Entry {
        uint64_t key;
        int32_t highest, second;
    };
    std::vector<Entry> table;
    std::vector<int32_t> slotOf(size_t(faces) * 3), neighbours(size_t(faces) * 4);
    for (auto _ : state) {
        // Clearing the table belongs to the measured work. After the first iteration the vector
        // already has its capacity and is only refilled.
        table.assign(size, Entry{0, -1, -1});
        for (int f = 0; f < faces; ++f)
            for (int e = 0; e < 3; ++e) {
                uint32_t a = material.faces[3 * f + e], b = material.faces[3 * f + (e + 1) % 3];
                // The smaller index goes in the high half, so the two faces that run along an edge
                // in opposite directions get one key: 5 to 9 and 9 to 5 both give (5 << 32) | 9.
                uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
                // The multiplication spreads the key over the high bits, and the shift drops the
                // 20 lowest, which are mixed least. With 131,072 slots the index comes from bits
                // 20 to 36 of the product.
                size_t slot = (key * 0x9e3779b97f4a7c15ULL >> 20) & (size - 1);
                // Linear probing, where a negative highest marks a free slot. The key cannot serve
                // as that mark, because free slots hold key 0 without owning an edge.
                while (table[slot].highest >= 0 && table[slot].key != key)
                    slot = (slot + 1) & (size - 1);
                Entry& entry = table[slot];
                if (entry.highest < 0) {
                    entry = Entry{key, f, -1};
                } else if (entry.highest != f) {
                    // Faces arrive in ascending order, so the newcomer is the highest and the
                    // previous highest moves down. If faces 4, 7 and 9 share an edge, the entry
                    // ends as highest 9 and second 7. The test above keeps a face that has the
                    // same edge twice from becoming its own neighbour.
                    entry.second = entry.highest;
                    entry.highest = f;
                }
                // The table is never resized within an iteration, so a slot stays valid and the
                // second pass can read it without hashing or probing again.
                slotOf[3 * f + e] = int32_t(slot);
            }
        for (int f = 0; f < faces; ++f)
            for (int e = 0; e < 3; ++e) {
                const Entry& entry = table[slotOf[3 * f + e]];
                // A face takes the highest other face on the edge: with 4, 7 and 9 sharing it, 4
                // and 7 get 9, and 9 gets 7. An edge with one face yields -1. The stride is four,
                // and the fourth value of each face keeps its initial zero. This has to be a
                // second pass, since an entry is final only after all faces are entered.
                neighbours[4 * f + e] = entry.highest != f ? entry.highest : entry.second;
            }
        benchmark::DoNotOptimize(neighbours.data());
    }
}
BENCHMARK(RawHashedEdges)->Unit(benchmark::kMillisecond);

void SilhouetteQuads(benchmark::State& state) {
    const float origin[3] = {0, 0, 0};
    SceneObject* sphere = sphereObject(nullptr, 1, origin);
    // The neighbours are built once, outside the loop, so only the search for the outline and the
    // extrusion are timed.
    buildNeighbours(*sphere);
    std::vector<float> quads;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later iterations append without allocating. It also
        // leaves the quads of just one iteration for the counter, at 12 floats per quad.
        quads.clear();
        benchmark::DoNotOptimize(appendSilhouetteQuads(*sphere, kLight, 100, quads));
    }
    state.counters["quads"] = double(quads.size() / 12);
    delete sphere;
}
BENCHMARK(SilhouetteQuads)->Unit(benchmark::kMicrosecond);

void RawSilhouette(benchmark::State& state) {
    const float origin[3] = {0, 0, 0};
    SceneObject* sphere = sphereObject(nullptr, 1, origin);
    buildNeighbours(*sphere);
    const MeshGroup& group = sphere->groups[0];
    const MeshMaterial& material = group.materials[0];
    const std::vector<int32_t>& table = material.neighbourTable;
    const int faces = material.faceCount;
    std::vector<uint8_t> facing(faces);
    std::vector<float> quads;
    // Has to equal the extrusion factor that SilhouetteQuads passes, or the two benchmarks would
    // build different quads.
    const float k = 100;
    for (auto _ : state) {
        quads.clear();
        for (int f = 0; f < faces; ++f) {
            const float* n = &material.faceNormals[3 * f];
            // A product of exactly zero counts as facing away. All the flags are set before the
            // edge loop starts, because a neighbour across an edge may have a higher index than
            // the face being examined.
            facing[f] = n[0] * kLight[0] + n[1] * kLight[1] + n[2] * kLight[2] > 0;
        }
        for (int f = 0; f < faces; ++f) {
            if (!facing[f]) continue;
            for (int e = 0; e < 3; ++e) {
                int32_t across = table[4 * f + e];
                // An edge with no neighbour, marked by a negative index, counts as outline.
                // Between two faces only the lit one emits the quad, as unlit faces are skipped
                // above, so each outline edge appears once.
                if (across >= 0 && facing[across]) continue;
                const float* p = &group.vertices[3 * material.faces[3 * f + e]];
                const float* q = &group.vertices[3 * material.faces[3 * f + (e + 1) % 3]];
                // Corner order is p, extruded p, extruded q, q, which goes round the quad and
                // gives it a winding that follows the face's edge direction. Extrusion moves a
                // point away from the light by k times its distance: x = 1 with the light at x = 3
                // becomes 1 + 100 * (1 - 3) = -199.
                const float corner[12] = {p[0], p[1], p[2],
                                          p[0] + k * (p[0] - kLight[0]),
                                          p[1] + k * (p[1] - kLight[1]),
                                          p[2] + k * (p[2] - kLight[2]),
                                          q[0] + k * (q[0] - kLight[0]),
                                          q[1] + k * (q[1] - kLight[1]),
                                          q[2] + k * (q[2] - kLight[2]),
                                          q[0], q[1], q[2]};
                quads.insert(quads.end(), corner, corner + 12);
            }
        }
        benchmark::DoNotOptimize(quads.data());
    }
    state.counters["quads"] = double(quads.size() / 12);
    delete sphere;
}
BENCHMARK(RawSilhouette)->Unit(benchmark::kMicrosecond);

// --- GL: one engine on a hidden window for the rest of the run --------------------------

// A big wall at depth 30 and a sphere of radius 2 at depth 12 between it and a light.
Shadow* shadowScene(Engine& engine) {
    // The engine is shared by the whole run, so whatever an earlier benchmark put in the
    // collections has to go before slots 0 and 1 are filled again.
    engine.collections.releaseAll();
    const float wallAt[3] = {0, 0, -30}, sphereAt[3] = {0, 0, -12};
    // The wall is itself a sphere of radius 15, so its nearest point lies at depth 15, just behind
    // the caster, which spans depths 10 to 14.
    SceneObject* wall = sphereObject(&engine, 15, wallAt);
    engine.collections.put(CollectionKind::SceneObject, 0, wall, releaseObject);
    engine.collections.put(CollectionKind::SceneObject, 1, sphereObject(&engine, 2, sphereAt),
                           releaseObject);
    Light* light = lightAt(engine, createLight(engine, -1));
    updateLightPosition(*light, 1, 2, 4);
    setLightEnabled(*light, true);
    // The 1 is the caster's slot in the collection. The benchmarks fetch the same object with
    // objectAt(engine, 1), so the two must change together.
    Shadow* shadow = shadowAt(engine, createShadow(engine, 1, -1));
    activateShadow(*shadow);
    return shadow;
}

void beginFrame(Engine& engine) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    applyCameraTransform(engine);
    // Depth writes go off only after the clear, because glClear obeys the depth mask. Callers that
    // draw into the depth buffer must switch the mask on again.
    glDepthMask(GL_FALSE);
}

void StencilReplay(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) return state.SkipWithError("no display");
    Shadow* shadow = shadowScene(*engine);
    beginFrame(*engine);
    stencilPass(*shadow);  // builds the volume
    for (auto _ : state) {
        beginFrame(*engine);
        stencilPass(*shadow);
        glFinish();
    }
    state.counters["quads"] = double(shadow->quads.size() / 12);
    // Undoes the mask left by beginFrame, so that the next benchmark on the shared context can
    // clear and write depth.
    glDepthMask(GL_TRUE);
}
BENCHMARK(StencilReplay)->Unit(benchmark::kMicrosecond);

void RawQuadArray(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) return state.SkipWithError("no display");
    Shadow* shadow = shadowScene(*engine);
    beginFrame(*engine);
    stencilPass(*shadow);
    // The pass above has filled the shadow's quads. This copy keeps the vertex data fixed for the
    // client array whatever happens to the shadow.
    const std::vector<float> quads = shadow->quads;
    SceneObject& caster = *objectAt(*engine, 1);
    // Only positions are supplied here. An array left enabled would make glDrawArrays read normals
    // or texture coordinates through pointers set by an earlier draw.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (auto _ : state) {
        beginFrame(*engine);
        applyPlacement(caster);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, ~0u);
        glVertexPointer(3, GL_FLOAT, 0, quads.data());
        // With back faces culled, changing the front-face winding selects which quads are drawn:
        // first the counter-clockwise ones add one, then the clockwise ones subtract one. The
        // additions come first because GL_DECR stops at zero, so an early subtraction would be
        // lost and leave the count too high.
        glFrontFace(GL_CCW);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        glDrawArrays(GL_QUADS, 0, GLsizei(quads.size() / 3));
        glFrontFace(GL_CW);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        glDrawArrays(GL_QUADS, 0, GLsizei(quads.size() / 3));
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        glDepthFunc(GL_LEQUAL);
        // Balances the matrix that applyPlacement pushes. Without it the stack would grow with
        // every iteration.
        glPopMatrix();
        glFinish();
    }
    glDepthMask(GL_TRUE);
}
BENCHMARK(RawQuadArray)->Unit(benchmark::kMicrosecond);

// Two overlapping spheres of 20,000 faces each, the second cut out of the first.
Csg* csgScene(Engine& engine) {
    engine.collections.releaseAll();
    // The centres are 1.8 apart, from offsets 1.2, 0.6 and 1.2. That lies between the difference
    // of the radii, 0.5, and their sum, 3.5, so the surfaces really cross and both clipping steps
    // have pixels to keep.
    const float baseAt[3] = {0, 0, -12}, toolAt[3] = {1.2f, 0.6f, -10.8f};
    engine.collections.put(CollectionKind::SceneObject, 0, sphereObject(&engine, 2, baseAt),
                           releaseObject);
    engine.collections.put(CollectionKind::SceneObject, 1, sphereObject(&engine, 1.5f, toolAt),
                           releaseObject);
    Csg* csg = csgAt(engine, createCsg(engine, 0, 1));
    csg->opMode = 0;
    activateCsg(*csg);
    return csg;
}

void CsgDraw(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) return state.SkipWithError("no display");
    Csg* csg = csgScene(*engine);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    beginFrame(*engine);
    glDepthMask(GL_TRUE);
    drawCsg(*csg);  // the whole face lists, built once
    // With the flags cleared after the warm-up draw, the loop measures drawing unchanged objects
    // rather than building their lists.
    clearDirtyFlags(*engine);
    for (auto _ : state) {
        beginFrame(*engine);
        glDepthMask(GL_TRUE);
        drawCsg(*csg);
        glFinish();
    }
}
BENCHMARK(CsgDraw)->Unit(benchmark::kMicrosecond);

// The same draws: each object's whole face list, with its placement, unlit and untextured.
void drawRaw(SceneObject& object, GLenum frontFace, bool depthWrite) {
    applyPlacement(object);
    glFrontFace(frontFace);
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    const MeshGroup& group = object.groups[0];
    glVertexPointer(3, GL_FLOAT, 0, group.vertices.data());
    glNormalPointer(GL_FLOAT, 0, group.normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, group.texCoords.data());
    const MeshMaterial& material = group.materials[0];
    glDrawElements(GL_TRIANGLES, material.faceCount * 3, GL_UNSIGNED_SHORT, material.faces.data());
    glDepthMask(GL_TRUE);
    glPopMatrix();
}

// Draws the part of s that lies inside t (GL_NOTEQUAL) or outside it (GL_EQUAL), in four draws. It
// lays down the depth of s, then counts the sides of t in front of it: near side only leaves 1, so
// the point is inside; both or neither leave 0. This holds for convex shapes like these spheres,
// and needs a stencil of zero where s is drawn.
void rawClip(SceneObject& s, SceneObject& t, GLenum winding, GLenum test) {
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawRaw(s, winding, true);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    drawRaw(t, GL_CCW, false);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    drawRaw(t, GL_CW, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(test, 0, 1);
    // The colour draw repeats the surface whose depth is already stored, which GL_LESS would
    // reject as equal. With the test off GL also writes no depth. The stencil operation is still
    // GL_DECR, so pixels holding 1 that pass GL_NOTEQUAL fall back to 0, ready for the next clip.
    glDisable(GL_DEPTH_TEST);
    drawRaw(s, winding, true);
    glDisable(GL_STENCIL_TEST);
}

void RawCsgDraws(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) return state.SkipWithError("no display");
    csgScene(*engine);
    SceneObject& a = *objectAt(*engine, 0);
    SceneObject& b = *objectAt(*engine, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (auto _ : state) {
        beginFrame(*engine);
        glDepthMask(GL_TRUE);
        glClear(GL_STENCIL_BUFFER_BIT);
        // First the far side of b where it lies inside a, which forms the wall of the hollow. With
        // the second clip and the depth draw between them this makes 4 + 1 + 4 = 9 draws.
        rawClip(b, a, GL_CW, GL_NOTEQUAL);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // The depth test has to be on again, since GL writes no depth without it. GL_ALWAYS then
        // replaces the depths left by b with those of a's far side wherever a covers the screen.
        // Otherwise parts of b nearer than a's front would make the second clip reject it under
        // GL_LESS.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        drawRaw(a, GL_CW, true);
        glDepthFunc(GL_LESS);
        rawClip(a, b, GL_CCW, GL_EQUAL);
        glFinish();
    }
    glEnable(GL_TEXTURE_2D);
}
BENCHMARK(RawCsgDraws)->Unit(benchmark::kMicrosecond);

void ShadowFrame(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) return state.SkipWithError("no display");
    shadowScene(*engine);
    SceneObject& caster = *objectAt(*engine, 1);
    long frame = 0;
    for (auto _ : state) {
        // The turn is one degree a frame, and the remainder keeps the angle between 0 and 359
        // however long the run lasts.
        caster.rotation[1] = static_cast<float>(frame++ % 360);
        updateTransform(caster);
        // Marks only the caster for rebuilding. The flags are cleared at the end of each
        // iteration, so the wall stays clean after the first frame.
        caster.dirty = 1;
        drawFrameContents(*engine);
        platform::swapBuffers(engine->window);
        glFinish();
        clearDirtyFlags(*engine);
    }
    state.counters["width"] = engine->viewWidth;
    state.counters["height"] = engine->viewHeight;
}
BENCHMARK(ShadowFrame)->Unit(benchmark::kMillisecond);

#ifdef VELORIN_BENCH_REFERENCE
// The sphere in Irrlicht's axes: z mirrored (its z points into the screen), which also turns
// the counter-clockwise front faces into the clockwise ones Irrlicht culls by.
irr::scene::SMesh* irrlichtSphere(float radius) {
    using namespace irr;
    MeshGroup group = sphereGroup(radius);
    auto* buffer = new scene::SMeshBuffer;
    for (int v = 0; v < group.vertexCount; ++v) {
        const float* p = &group.vertices[3 * v];
        // The sphere is centred on its own origin, so the normalised position is also the normal.
        // Its z is negated like that of the vertex.
        core::vector3df normal(p[0], p[1], -p[2]);
        normal.normalize();
        buffer->Vertices.push_back(video::S3DVertex(core::vector3df(p[0], p[1], -p[2]), normal,
                                                    video::SColor(255, 255, 255, 255),
                                                    core::vector2df(0, 0)));
    }
    for (uint16_t index : group.materials[0].faces) buffer->Indices.push_back(index);
    buffer->Material.Lighting = false;
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    // The mesh holds its own reference to the buffer, so the creator gives up the one from new.
    // The mesh itself is returned with one reference, which the caller must drop.
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

void IrrlichtShadowFrame(benchmark::State& state) {
    using namespace irr;
    // The engine is used only for its window size. Without one the benchmark still runs, at 1200
    // by 800.
    Engine* engine = sharedEngine();
    SIrrlichtCreationParameters parameters;
    parameters.DriverType = video::EDT_OPENGL;
    parameters.WindowSize = core::dimension2d<u32>(engine ? engine->viewWidth : 1200,
                                                   engine ? engine->viewHeight : 800);
    parameters.Stencilbuffer = true;
    parameters.Vsync = false;
    IrrlichtDevice* device = createDeviceEx(parameters);
    if (!device) return state.SkipWithError("Irrlicht has no OpenGL device here");
    device->getLogger()->setLogLevel(ELL_NONE);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* scene = device->getSceneManager();
    scene::SMesh* wall = irrlichtSphere(15);
    scene::SMesh* sphere = irrlichtSphere(2);
    scene->addMeshSceneNode(wall, 0, -1, core::vector3df(0, 0, 30));
    scene::IMeshSceneNode* caster = scene->addMeshSceneNode(sphere, 0, -1, core::vector3df(0, 0, 12));
    caster->addShadowVolumeSceneNode(0, -1, false);  // depth-pass, as ours
    scene->addLightSceneNode(0, core::vector3df(1, 2, 4));
    scene::ICameraSceneNode* camera = scene->addCameraSceneNode(0, core::vector3df(0, 0, 0),
                                                                core::vector3df(0, 0, 1));
    camera->setFOV(40.0f * core::DEGTORAD);
    camera->setNearValue(1);
    camera->setFarValue(8000);
    scene->setShadowColor(video::SColor(153, 0, 0, 0));
    long frame = 0;
    for (auto _ : state) {
        // Mirroring z reverses the sense of a turn about the y axis, so the angle is negated to
        // show the same motion as ShadowFrame.
        caster->setRotation(core::vector3df(0, -static_cast<float>(frame++ % 360), 0));
        device->run();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        scene->drawAll();
        driver->endScene();
        glFinish();
    }
    // These release the references from irrlichtSphere. The scene nodes hold their own, which go
    // when the device is dropped.
    wall->drop();
    sphere->drop();
    device->drop();
}
BENCHMARK(IrrlichtShadowFrame)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

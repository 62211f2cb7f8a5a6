// Radiosity bake speed: samples per second of "calc" against a raw-GL loop that renders the
// same vertex arrays, with each object's culling and each material's texture, into a
// framebuffer object of the same size, blends the same weighting over them and reads back the
// same pixels, view after view (the limit of this machine for a gather). Three scenes: the
// demo's models (floor, crate, orb, ring, pond; the crate is baked, the rest light it), twelve
// thousand triangles (30 grids of 400; one small grid is baked), and a real-world model from
// the test corpus on the demo floor. The two are compared view for view: "views/s" of both
// counts the views really rendered. The engine memoises views that several samples share;
// how many samples one rendered view served is reported apart as "samples/view", never
// folded into the rate.
// Needs a display: run under xvfb-run.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "effects/radiosity.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "textures/framebuffer.h"

namespace {
using namespace bench;

constexpr int kViewSize = 64;
// 63 samples a face, as a real bake asks: the costs of a calc that do not grow with its
// samples (making and uploading the lightmap) stay small beside them.
constexpr int kDepth = 3;

// The scene to bake; the first object is the one baked, every other is unlit.
void buildDemoScene(Engine& engine) {
    engine.collections.releaseKind(CollectionKind::SceneObject);
    const std::string keep = engine.dataFolder;
    engine.dataFolder = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";
    struct Placed {
        const char* name;
        float x, y, z;
    };
    for (Placed p :
         {Placed{"crate", -7, 2, 0}, Placed{"floor", 0, 0, 0}, Placed{"orb", 7, 2.2f, -2},
          Placed{"ring", 0, 4, 3}, Placed{"pond", 0, 0.3f, 13}}) {
        SceneObject* object = objectAt(engine, createObject(engine, p.name));
        object->position[0] = p.x;
        object->position[1] = p.y;
        object->position[2] = p.z;
        object->active = 1;
        object->unlit = std::string(p.name) != "crate";
        updateTransform(*object);
    }
    engine.dataFolder = keep;
}

void buildLargeScene(Engine& engine) {
    buildScene(engine, 31, 14);  // 30 x 392 triangles are kept
    // Turned to face the grids, 20 units in front of them.
    SceneObject* baked = buildGrid(engine, 2);
    baked->position[2] = -40;
    baked->rotation[1] = 180;
    updateTransform(*baked);
    engine.collections.remove(CollectionKind::SceneObject, 0);
    engine.collections.put(CollectionKind::SceneObject, 0, baked, releaseObject);
    for (int slot = 0; slot < objectCount(engine); ++slot) {
        SceneObject* object = objectAt(engine, slot);
        object->active = 1;
        object->unlit = slot != 0;
        object->dirty = 1;
    }
}

int sceneTriangles(Engine& engine) {
    int triangles = 0;
    for (int slot = 0; slot < objectCount(engine); ++slot)
        if (SceneObject* object = objectAt(engine, slot))
            for (const MeshGroup& group : object->groups)
                for (const MeshMaterial& material : group.materials)
                    triangles += material.faceCount;
    return triangles;
}

// A real-world model on the demo floor: boss01.3DS from the test corpus (900 faces), whose
// surfaces lie edge-on to many of its own sample points.
void buildCorpusScene(Engine& engine) {
    engine.collections.releaseKind(CollectionKind::SceneObject);
    const std::string keep = engine.dataFolder;
    engine.dataFolder = std::string(VELORIN_SOURCE_DIR) + "/tests/data/corpus/3ds/";
    SceneObject* boss = objectAt(engine, createObject(engine, "boss01"));
    engine.dataFolder = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";
    SceneObject* floor = objectAt(engine, createObject(engine, "floor"));
    engine.dataFolder = keep;
    if (!boss || !floor) return;
    boss->position[0] = 4;
    boss->position[2] = -5;
    for (SceneObject* object : {boss, floor}) {
        object->active = 1;
        object->unlit = object != boss;
        updateTransform(*object);
    }
}

void build(Engine& engine, int scene) {
    if (scene == 0)
        buildDemoScene(engine);
    else if (scene == 1)
        buildLargeScene(engine);
    else
        buildCorpusScene(engine);
}

void EngineBake(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    build(*engine, int(state.range(0)));
    createRadiosity(*engine);
    RadiosityBaker& baker = *engine->radiosity;
    baker.saveMode = 0;
    baker.sampleViewSize = kViewSize;
    setSubdivisionAll(baker, kDepth);
    int64_t samples = 0, views = 0;
    for (auto _ : state) {
        bakeRadiosity(baker);
        glFinish();
        samples += baker.lastSamples;
        views += baker.lastViews;
    }
    state.counters["triangles"] = sceneTriangles(*engine);
    state.counters["views/calc"] = double(baker.lastViews);
    state.counters["views/s"] = benchmark::Counter(double(views), benchmark::Counter::kIsRate);
    state.counters["samples/view"] = views > 0 ? double(samples) / double(views) : 0.0;
    releaseRadiosity(*engine);
    engine->collections.releaseKind(CollectionKind::SceneObject);
}

// The same arrays drawn from the same eyes into the same framebuffer, read back the same way.
void RawGlViews(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    build(*engine, int(state.range(0)));
    Framebuffer target;
    if (!target.create(kViewSize, kViewSize)) {
        state.SkipWithError("no framebuffer objects");
        return;
    }
    std::vector<uint8_t> pixels(kViewSize * kViewSize * 3);
    // The distinct views a bake of kDepth takes: every corner of every sub-triangle of every
    // baked face, along the face's normal, each rendered once as the engine's memo does.
    const SceneObject& baked = *objectAt(*engine, 0);
    const float* m = baked.modelMatrix;
    using Vec = std::array<float, 3>;
    auto world = [m](const float* p, float w) {
        return Vec{m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12] * w,
                   m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13] * w,
                   m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14] * w};
    };
    std::set<std::array<float, 6>> distinct;
    std::vector<float> eyes, directions;
    std::function<void(Vec, Vec, Vec, const Vec&, int)> sample = [&](Vec a, Vec b, Vec c,
                                                                      const Vec& d, int depth) {
        for (const Vec& eye : {a, b, c})
            if (distinct.insert({eye[0], eye[1], eye[2], d[0], d[1], d[2]}).second) {
                eyes.insert(eyes.end(), eye.begin(), eye.end());
                directions.insert(directions.end(), d.begin(), d.end());
            }
        if (--depth < 1) return;
        auto mid = [](const Vec& p, const Vec& q) {
            return Vec{(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2};
        };
        const Vec ab = mid(a, b), ac = mid(a, c), bc = mid(b, c);
        sample(a, ab, ac, d, depth);
        sample(b, bc, ab, d, depth);
        sample(c, ac, bc, d, depth);
        sample(ab, bc, ac, d, depth);
    };
    for (const MeshGroup& group : baked.groups)
        for (const MeshMaterial& material : group.materials)
            for (int f = 0; f < material.faceCount; ++f) {
                const uint16_t* face = &material.faces[3 * f];
                sample(world(&group.vertices[3 * face[0]], 1),
                       world(&group.vertices[3 * face[1]], 1),
                       world(&group.vertices[3 * face[2]], 1),
                       world(&material.faceNormals[3 * f], 0), kDepth);
            }
    // The weighting a sample view is blended with, made here as the baker makes it.
    createRadiosity(*engine);
    const RadiosityBaker& baker = *engine->radiosity;
    const GLuint lambert =
        baker.lambertTexture > 0 ? engine->textures[baker.lambertTexture].id : 0;
    // Plain filtering, as the bake's views have it: they are averaged to one colour.
    auto setAnisotropy = [&](bool plain) {
        for (const TextureEntry& entry : engine->textures)
            if (entry.inUse && entry.id != 0 && entry.anisotropy > 1.0f) {
                glBindTexture(GL_TEXTURE_2D, entry.id);
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                plain ? 1.0f : entry.anisotropy);
            }
    };
    setAnisotropy(true);
    target.bind();
    glViewport(0, 0, kViewSize, kViewSize);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    int64_t views = 0;
    for (auto _ : state) {
        for (size_t e = 0; e < eyes.size(); e += 3) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(120, 1, engine->nearPlane, engine->farPlane);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            const float* d = &directions[e];
            const bool vertical = std::fabs(d[1]) > 0.99f;
            gluLookAt(eyes[e], eyes[e + 1], eyes[e + 2], eyes[e] + d[0], eyes[e + 1] + d[1],
                      eyes[e + 2] + d[2], 0, vertical ? 0 : 1, vertical ? 1 : 0);
            glEnable(GL_DEPTH_TEST);
            // Each object's own culling and each material's own texture: the same pixels.
            for (int slot = 0; slot < objectCount(*engine); ++slot) {
                const SceneObject* object = objectAt(*engine, slot);
                if (!object) continue;
                if (object->frontFace == kFrontFaceNoCulling) {
                    glDisable(GL_CULL_FACE);
                } else {
                    glEnable(GL_CULL_FACE);
                    glFrontFace(GLenum(object->frontFace));
                }
                glPushMatrix();
                glMultMatrixf(object->modelMatrix);
                for (const MeshGroup& group : object->groups) {
                    glVertexPointer(3, GL_FLOAT, 0, group.vertices.data());
                    glTexCoordPointer(2, GL_FLOAT, 0, group.texCoords.data());
                    glNormalPointer(GL_FLOAT, 0, group.normals.data());
                    for (const MeshMaterial& material : group.materials) {
                        if (material.baseTexture > 0) {
                            glEnable(GL_TEXTURE_2D);
                            glBindTexture(GL_TEXTURE_2D,
                                          engine->textures[material.baseTexture].id);
                        } else {
                            glDisable(GL_TEXTURE_2D);
                        }
                        glColor4fv(material.diffuse);
                        glDrawElements(GL_TRIANGLES, material.faceCount * 3, GL_UNSIGNED_SHORT,
                                       material.faces.data());
                    }
                }
                glPopMatrix();
            }
            if (lambert) {
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                glDisable(GL_DEPTH_TEST);
                glDisable(GL_CULL_FACE);
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, lambert);
                glColor4f(1, 1, 1, 1);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                // A plain quad over the whole view, not the baker's display list.
                glBegin(GL_QUADS);
                glTexCoord2f(0, 0);
                glVertex2f(-1, -1);
                glTexCoord2f(1, 0);
                glVertex2f(1, -1);
                glTexCoord2f(1, 1);
                glVertex2f(1, 1);
                glTexCoord2f(0, 1);
                glVertex2f(-1, 1);
                glEnd();
                glDisable(GL_BLEND);
            }
            glReadPixels(0, 0, kViewSize, kViewSize, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
            ++views;
        }
    }
    setAnisotropy(false);
    releaseRadiosity(*engine);
    Framebuffer::bindWindow();
    state.counters["triangles"] = sceneTriangles(*engine);
    state.counters["views/calc"] = double(eyes.size() / 3);
    state.counters["views/s"] = benchmark::Counter(double(views), benchmark::Counter::kIsRate);
    engine->collections.releaseKind(CollectionKind::SceneObject);
}

// 0: the demo scene, 1: twelve thousand triangles, 2: a corpus model on the demo floor.
BENCHMARK(RawGlViews)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineBake)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

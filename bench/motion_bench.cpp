// Things that move, against what they must cost:
//   FramerStep/keys       one animation frame of a looping path of 4 or 30,000 keys; the cost
//                         must not grow with the key count.
//   FramerAddKeys/n       "total" of n keys; linear in n.
//   CameraPath/RawMovingCamera
//                         a camera flying a looping path through the drawing benchmark's
//                         scene (10 objects), against the raw-GL loop with a moving camera.
//   DeformScale/RawScale  one deform "scale" step on a 100,000-triangle object, against a raw
//                         loop that scales the same vertices and rebuilds the normals with the
//                         same linear method.
//   Collide/RawCollide    collideCamera with 199 objects of 16 groups, against a raw loop over
//                         the same boxes.
// The GL pair needs a display: run under xvfb-run.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/main_loop.h"
#include "bench/bench_scene.h"
#include "effects/scene_passes.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "motion/collision.h"
#include "motion/deform.h"
#include "motion/framer.h"
#include "objects/scene_object.h"

namespace {

// A started, looping path of `keys` keys on a circle, 10 frames apart.
Framer* buildPath(Engine& engine, int keys, int32_t target) {
    Framer* path = framerAt(engine, createFramer(engine, target));
    addKeys(*path, keys, keys > 3000 ? 1 : 10);
    for (int k = 0; k < keys; ++k) {
        float angle = 6.2831853f * float(k) / float(keys);
        setKeyPosition(*path, k, 20 * std::sin(angle), 2, -60 + 20 * std::cos(angle));
        setKeyRotation(*path, k, 0, 10 * std::sin(angle), 0);
    }
    path->loop = 1;
    path->frameTime = 1;
    startFramer(*path);
    return path;
}

void FramerStep(benchmark::State& state) {
    Engine engine;
    Framer* path = buildPath(engine, int(state.range(0)), -1);
    uint32_t now = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stepFramer(*path, ++now));
        benchmark::DoNotOptimize(path->pose.position[0]);
    }
}
BENCHMARK(FramerStep)->Arg(4)->Arg(30000);

void FramerAddKeys(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        Framer* path = framerAt(engine, createFramer(engine, -1));
        addKeys(*path, int32_t(state.range(0)), 1);
        benchmark::DoNotOptimize(path->keys.data());
        engine.collections.remove(CollectionKind::Framer, 0);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(FramerAddKeys)->Arg(3000)->Arg(30000)->Complexity(benchmark::oN);

void flyCamera(benchmark::State& state, bool raw) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    bench::buildScene(*engine, 10, 48);
    engine->collections.releaseKind(CollectionKind::Framer);
    if (!raw) buildPath(*engine, 40, -1);
    engine->cameraPosition[0] = engine->cameraPosition[1] = engine->cameraPosition[2] = 0;
    engine->cameraRotation[1] = 0;
    long frame = 0;
    for (auto _ : state) {
        ++frame;
        if (raw) {
            bench::beginFrame(*engine, frame, true);
            bench::drawRaw(*engine);
        } else {
            engine->frameTime += 1;
            updateScene(*engine);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            applyCameraTransform(*engine);
            mainPass(*engine);
        }
        glFinish();
        clearDirtyFlags(*engine);
    }
    engine->collections.releaseKind(CollectionKind::Framer);
}
void CameraPath(benchmark::State& state) { flyCamera(state, false); }
void RawMovingCamera(benchmark::State& state) { flyCamera(state, true); }
BENCHMARK(RawMovingCamera)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CameraPath)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 225 x 225 vertices, 2 x 224^2 = 100,352 triangles.
constexpr int kDeformCells = 224;

// A grid object, not drawn, in entry 0 of a window-less engine.
SceneObject* addGridObject(Engine& engine) {
    auto* object = new SceneObject;
    object->engine = &engine;
    object->active = 1;
    MeshGroup group;
    for (int y = 0; y <= kDeformCells; ++y)
        for (int x = 0; x <= kDeformCells; ++x)
            group.vertices.insert(group.vertices.end(), {float(x) - 112, float(y) - 112,
                                                         float((x * y) % 7)});
    group.vertexCount = (kDeformCells + 1) * (kDeformCells + 1);
    MeshMaterial material;
    for (int y = 0; y < kDeformCells; ++y)
        for (int x = 0; x < kDeformCells; ++x) {
            uint16_t a = uint16_t(y * (kDeformCells + 1) + x), b = uint16_t(a + 1);
            uint16_t c = uint16_t(a + kDeformCells + 1), d = uint16_t(c + 1);
            material.faces.insert(material.faces.end(), {a, b, d, a, d, c});
        }
    material.faceCount = 2 * kDeformCells * kDeformCells;
    group.materials.push_back(material);
    group.materialCount = 1;
    object->groups.push_back(group);
    object->groupCount = 1;
    computeBounds(*object);
    computeNormals(*object);
    updateTransform(*object);
    engine.collections.put(CollectionKind::SceneObject, 0, object, releaseObject);
    return object;
}

void DeformScale(benchmark::State& state) {
    Engine engine;
    addGridObject(engine);
    Deform* deform = deformAt(engine, createDeform(engine, 0));
    deform->active = 1;
    deform->scaleOn = 1;
    deform->interval = 1;
    uint32_t now = 0;
    for (auto _ : state) {
        // Alternating factors keep the mesh the same size over the run.
        float factor = (now & 1) ? 1.0f / 1.01f : 1.01f;
        for (float& f : deform->scaleFactors) f = factor;
        stepDeform(*deform, now += 10);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kDeformCells * kDeformCells);
}
BENCHMARK(DeformScale)->Unit(benchmark::kMicrosecond);

// The limit: the vertices scaled in place, then face normals and their per-vertex average in
// one pass over the triangles, into arrays kept between steps.
void RawScale(benchmark::State& state) {
    Engine engine;
    SceneObject* object = addGridObject(engine);
    MeshGroup& group = object->groups[0];
    MeshMaterial& material = group.materials[0];
    std::vector<int32_t> uses(size_t(group.vertexCount));
    long step = 0;
    for (auto _ : state) {
        float factor = (step++ & 1) ? 1.0f / 1.01f : 1.01f;
        for (float& v : group.vertices) v *= factor;
        std::fill(group.normals.begin(), group.normals.end(), 0.0f);
        std::fill(uses.begin(), uses.end(), 0);
        for (int t = 0; t < material.faceCount; ++t) {
            const uint16_t* face = &material.faces[size_t(t) * 3];
            const float* p0 = &group.vertices[face[0] * 3];
            const float* p1 = &group.vertices[face[1] * 3];
            const float* p2 = &group.vertices[face[2] * 3];
            float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length != 0.0f)
                for (float& c : n) c /= length;
            float* stored = &material.faceNormals[size_t(t) * 3];
            for (int k = 0; k < 3; ++k) {
                stored[k] = n[k];
                float* sum = &group.normals[face[k] * 3];
                sum[0] += n[0];
                sum[1] += n[1];
                sum[2] += n[2];
                ++uses[face[k]];
            }
        }
        for (int v = 0; v < group.vertexCount; ++v)
            if (uses[size_t(v)])
                for (int axis = 0; axis < 3; ++axis)
                    group.normals[size_t(v) * 3 + axis] /= float(uses[size_t(v)]);
        benchmark::DoNotOptimize(group.normals.data());
    }
    state.SetItemsProcessed(state.iterations() * material.faceCount);
}
BENCHMARK(RawScale)->Unit(benchmark::kMicrosecond);

// 199 objects of 16 groups, each group a unit cube, spread on a grid around the eye's path.
void buildBoxes(Engine& engine) {
    for (int slot = 0; slot < 199; ++slot) {
        auto* object = new SceneObject;
        object->engine = &engine;
        object->active = 1;
        for (int g = 0; g < 16; ++g) {
            MeshGroup group;
            float x = float(g % 4) * 3, y = float(g / 4) * 3;
            group.vertices = {x, y, 0, x + 1, y + 1, 1};
            group.vertexCount = 2;
            object->groups.push_back(group);
        }
        object->groupCount = 16;
        object->position[0] = float(slot % 20) * 20 - 200;
        object->position[2] = float(slot / 20) * 20 - 100;
        computeBounds(*object);
        updateTransform(*object);
        engine.collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
    }
}

void Collide(benchmark::State& state) {
    Engine engine;
    buildBoxes(engine);
    const float previous[3] = {0, -50, 0};
    for (auto _ : state) {
        float translation[3] = {1, -50, 1};  // above everything: every box is tested
        benchmark::DoNotOptimize(collideCamera(engine, translation, previous));
    }
}
BENCHMARK(Collide);

// The limit: the same boxes, already in one flat array, tested by the same rule.
void RawCollide(benchmark::State& state) {
    Engine engine;
    buildBoxes(engine);
    std::vector<WorldBounds> boxes;
    for (int slot = 0; slot < 199; ++slot)
        for (const MeshGroup& group : objectAt(engine, slot)->groups)
            boxes.push_back(group.solidBounds);
    const float eye[3] = {-1, 50, -1}, oldEye[3] = {0, 50, 0};
    auto inside = [](const WorldBounds& b, const float* p) {
        for (int axis = 0; axis < 3; ++axis)
            if (!(p[axis] > b.min[axis] - 1 && p[axis] < b.max[axis] + 1)) return false;
        return true;
    };
    for (auto _ : state) {
        int hit = 0;
        for (const WorldBounds& box : boxes)
            if (inside(box, eye) && !inside(box, oldEye)) {
                hit = 1;
                break;
            }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(RawCollide);

}  // namespace

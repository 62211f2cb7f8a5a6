// Render to texture and dynamic cube maps against the same passes written in raw GL, on the
// drawing benchmarks' scene (bench/bench_scene.h): N grid objects of M triangles.
//
// "Raw" is the least a program can do for the same picture: viewport and projection for the
// texture, clear, camera, the scene passes (every object culled again for the new camera),
// the copy into the texture, and the window's viewport and projection back. "Engine" is the
// TexGfx doing the same through renderToTexture / renderCubeMap, with everything it saves and
// restores. Both run in turn in every iteration, each ending with glFinish, so the times
// include the rasterisation and the copies; "ratio" is the engine's time over the raw one. The
// counter "allocations" is the number of operator new calls per engine render (0 is the goal).
//
// Multisampling: VELORIN_SAMPLES=2 starts the window with two samples asked for (llvmpipe
// gives four, and every copy then resolves them); without it the window has none. Run once
// each way under xvfb-run -a.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/engine.h"
#include "app/window_context.h"
#include "bench/bench_scene.h"
#include "effects/render_to_texture.h"
#include "effects/scene_passes.h"
#include "effects/texture_effects.h"
#include "objects/scene_object.h"
#include "textures/cube_map.h"
#include "textures/texture_table.h"

// The replacements below pair malloc with free themselves; GCC sees the inlined free of a
// pointer that came from `new` and warns about a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {
using namespace bench;

constexpr float kFaceAngles[6][3] = {
    {180, -90, 0}, {180, 90, 0}, {-90, 0, 0}, {90, 0, 0}, {180, 0, 0}, {180, 180, 0},
};

Engine* benchEngine() {
    static Engine* engine = [] {
        char folder[] = "/tmp/velorin_bench_XXXXXX";
        StartOptions options;
        options.dataFolder = mkdtemp(folder) ? folder : "/tmp";
        options.hidden = true;
        const char* samples = std::getenv("VELORIN_SAMPLES");
        options.samples = samples ? std::atoi(samples) : 0;
        return startUp(options) ? theEngine() : nullptr;
    }();
    return engine;
}

// The scene, a reflective object (slot 199 - 1) at the origin behind the grids' camera, and a
// TexGfx on it; `cube` selects the object's cube map (made at the window's size), else a
// 256 x 256 texture.
struct RenderSetup {
    TexGfx* effect = nullptr;
    SceneObject* object = nullptr;
    int texture = 0;
};

RenderSetup buildSetup(Engine& e, int objects, int cells, bool cube) {
    buildScene(e, objects, cells);
    e.collections.releaseKind(CollectionKind::TexGfx);
    RenderSetup setup;
    const int slot = kObjectSlots - 1;
    setup.object = buildGrid(e, 1);
    e.collections.put(CollectionKind::SceneObject, slot, setup.object, releaseObject);
    if (cube) {
        setup.texture = firstFreeEntry(e);
        createRenderTexture(e, setup.texture, true);
        setup.object->cubeMap = setup.texture;
    } else {
        static uint8_t pixels[256 * 256 * 3];
        setup.texture = createTexture(e, pixels, 256, 256);
        setup.object->groups[0].materials[0].baseTexture = int16_t(setup.texture);
    }
    TexGfx& fx = *texGfxAt(e, createTexGfx(e, slot));
    fx.active = 1;
    fx.rendering = 1;
    fx.renderInterval = 0;
    fx.layer = cube ? kLayerCubeMap : 0;
    setup.effect = &fx;
    return setup;
}

// Keeps the effect due and its object in view, as a frame that sees it leaves it.
void keepDue(Engine& e, RenderSetup& setup) {
    setup.object->inView = 1;
    setup.object->groups[0].inView = 1;
    setup.effect->nextRenderTime = int32_t(e.frameTime);
}

// One view in raw GL: the texture's viewport and projection, the camera, the passes, the copy.
void rawView(Engine& e, int size, const float angles[3], const float position[3], float fov,
             GLenum bindTarget, GLenum image, GLuint id) {
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, 1.0, e.nearPlane, e.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(angles[0], 1, 0, 0);
    glRotatef(angles[1], 0, 1, 0);
    glRotatef(angles[2], 0, 0, 1);
    glTranslatef(position[0], position[1], position[2]);
    markObjectsDirty(e);
    mainPass(e);
    additivePass(e);
    glBindTexture(bindTarget, id);
    glCopyTexSubImage2D(image, 0, 0, 0, 0, 0, size, size);
}

void restoreWindowView(Engine& e) {
    glViewport(0, 0, e.viewWidth, e.viewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(e.fieldOfView, double(e.viewWidth) / e.viewHeight, e.nearPlane, e.farPlane);
    glMatrixMode(GL_MODELVIEW);
}

// Thread CPU time in microseconds: with LP_NUM_THREADS=0 the rasteriser runs on this thread,
// so it holds the whole render, and other programs on the machine do not count.
double threadMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void renderRaw(Engine& e, RenderSetup& setup, bool cube) {
    const TextureEntry& entry = e.textures[setup.texture];
    const float origin[3] = {0, 0, 0};
    if (e.multisample) glDisable(GL_MULTISAMPLE);
    if (cube) {
        for (int face = 0; face < 6; ++face) {
            setup.object->active = 0;
            rawView(e, entry.width, kFaceAngles[face], origin, 90, GL_TEXTURE_CUBE_MAP,
                    GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, entry.id);
            setup.object->active = 1;
        }
    } else {
        rawView(e, entry.width, origin, origin, e.fieldOfView, GL_TEXTURE_2D, GL_TEXTURE_2D,
                entry.id);
    }
    restoreWindowView(e);
    if (e.multisample) glEnable(GL_MULTISAMPLE);
    glFinish();
}

void renderEngine(Engine& e, RenderSetup& setup) {
    keepDue(e, setup);
    renderTextureEffects(e);
    glFinish();
}

// Raw and engine renders alternate inside one loop, so both meet the same machine; the
// counters hold the CPU time of each per iteration and their ratio (the goal: at most 1.1).
void runRender(benchmark::State& state, bool cube) {
    Engine* engine = benchEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    Engine& e = *engine;
    RenderSetup setup = buildSetup(e, int(state.range(0)), int(state.range(1)), cube);
    // One render of each first: the texture's first copy and the face lists are made then.
    renderEngine(e, setup);
    renderRaw(e, setup, cube);
    double raw = 0, engineTime = 0;
    long engineAllocations = 0;
    for (auto _ : state) {
        double t0 = threadMicroseconds();
        renderRaw(e, setup, cube);
        double t1 = threadMicroseconds();
        const long before = allocations.load();
        renderEngine(e, setup);
        engineAllocations += allocations.load() - before;
        engineTime += threadMicroseconds() - t1;
        raw += t1 - t0;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["raw_us"] = raw / n;
    state.counters["engine_us"] = engineTime / n;
    state.counters["ratio"] = raw > 0 ? engineTime / raw : 0;
    state.counters["allocations"] = double(engineAllocations) / n;
    state.counters["samples"] = e.multisampleSamples;
    state.counters["edge"] = e.textures[setup.texture].width;
}

void RenderToTexture(benchmark::State& state) { runRender(state, false); }
void DynamicCubeMap(benchmark::State& state) { runRender(state, true); }

// {objects, cells per side}: 2 x cells^2 triangles per object.
#define RENDER_SIZES ->Args({20, 16})->Args({100, 16})->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK(RenderToTexture) RENDER_SIZES;
BENCHMARK(DynamicCubeMap) RENDER_SIZES;

}  // namespace

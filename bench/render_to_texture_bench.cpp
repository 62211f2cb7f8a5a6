// Render to texture and dynamic cube maps against the same renders written in plain GL, on
// the drawing benchmarks' scene (bench/bench_scene.h): N grid objects of M triangles and a
// reflective object at the origin.
//
// "Raw" (bench/raw_gl.h) calls nothing of the engine: viewport and gluPerspective for the
// texture, clear, the camera, every mesh whose bounding sphere is in view drawn with client
// arrays, the copy into the texture (six views and copies for the cube map, the reflective
// object left out), and the window's viewport and projection back. "Engine" is the TexGfx
// doing the same through renderToTexture / renderCubeMap, with its scene passes, culling and
// everything it saves and restores. Both run in turn in every iteration, each ending with
// glFinish, so the times include the rasterisation and the copies; "ratio" is the engine's
// time over the raw one. "differing" is the share of the target's texel channels that the two
// renders left more than one step apart (0 when they draw the same picture), "covered" the
// share of its texels the scene covers, and
// "allocations" the number of operator new calls per engine render (0 is the goal).
//
// Multisampling: VELORIN_SAMPLES=2 starts the window with two samples asked for (llvmpipe
// gives four, and every copy then resolves them); without it the window has none. Run once
// each way under xvfb-run -a, with LP_NUM_THREADS=0.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/main_loop.h"
#include "bench/bench_scene.h"
#include "bench/raw_gl.h"
#include "bench/raw_scene.h"
#include "effects/render_to_texture.h"
#include "effects/texture_effects.h"
#include "engine/engine.h"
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

// Thread CPU time in microseconds: with LP_NUM_THREADS=0 the rasteriser runs on this thread,
// so it holds the whole render, and other programs on the machine do not count.
double threadMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The same render in plain GL: the scene's meshes, the target's GL name and size.
struct RawRender {
    std::vector<rawgl::Mesh> meshes;
    rawgl::View view;
    GLuint target = 0;
    int edge = 0;
    bool cube = false;
    bool multisample = false;
};

RawRender rawRender(Engine& e, const RenderSetup& setup, bool cube) {
    RawRender raw;
    raw.meshes = rawMeshes(e);
    raw.view = rawView(e);
    raw.target = e.textures[setup.texture].id;
    raw.edge = e.textures[setup.texture].width;
    raw.cube = cube;
    raw.multisample = e.multisample != 0;
    return raw;
}

void renderRaw(RawRender& raw) {
    const float origin[3] = {0, 0, 0};
    if (raw.multisample) glDisable(GL_MULTISAMPLE);
    if (raw.cube) {
        // The reflective object, last in slot order, does not see itself.
        raw.meshes.back().hidden = true;
        rawgl::setView(raw.view, raw.edge, raw.edge, 90, 1.0);
        for (int face = 0; face < 6; ++face) {
            rawgl::beginCamera(kFaceAngles[face], origin);
            rawgl::drawScene(raw.meshes);
            rawgl::copyInto(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, raw.target,
                            raw.edge, raw.edge);
        }
        raw.meshes.back().hidden = false;
    } else {
        rawgl::setView(raw.view, raw.edge, raw.edge, raw.view.fieldOfView, 1.0);
        rawgl::beginCamera(origin, origin);
        rawgl::drawScene(raw.meshes);
        rawgl::copyInto(raw.target, raw.edge, raw.edge);
    }
    rawgl::setWindowView(raw.view);
    if (raw.multisample) glEnable(GL_MULTISAMPLE);
    glFinish();
}

// The target's texels (every face of a cube), to check that both sides made one picture.
std::vector<uint8_t> readTarget(const RawRender& raw) {
    std::vector<uint8_t> texels;
    const size_t faceBytes = size_t(raw.edge) * size_t(raw.edge) * 3;
    const int faces = raw.cube ? 6 : 1;
    texels.resize(faceBytes * size_t(faces));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int face = 0; face < faces; ++face) {
        const GLenum target = raw.cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
        glBindTexture(raw.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, raw.target);
        glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data() + faceBytes * size_t(face));
    }
    return texels;
}

// Share of texel channels that differ by more than one step between the two pictures.
double pictureDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += std::abs(int(a[i]) - int(b[i])) > 1;
    return a.empty() ? 0 : double(differing) / double(a.size());
}

// Share of texels that are not black: the scene must cover part of the picture.
double coverage(const std::vector<uint8_t>& texels) {
    size_t covered = 0;
    for (size_t i = 0; i + 2 < texels.size(); i += 3)
        covered += texels[i] != 0 || texels[i + 1] != 0 || texels[i + 2] != 0;
    return texels.empty() ? 0 : double(covered) / double(texels.size() / 3);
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
    RawRender raw = rawRender(e, setup, cube);
    // One render of each first: the texture's first copy and the face lists are made then;
    // the second pair shows whether both sides drew the same picture.
    renderEngine(e, setup);
    renderRaw(raw);
    renderEngine(e, setup);
    const std::vector<uint8_t> enginePicture = readTarget(raw);
    renderRaw(raw);
    const std::vector<uint8_t> rawPicture = readTarget(raw);
    const double difference = pictureDifference(enginePicture, rawPicture);
    double rawTime = 0, engineTime = 0;
    long engineAllocations = 0;
    for (auto _ : state) {
        double t0 = threadMicroseconds();
        renderRaw(raw);
        double t1 = threadMicroseconds();
        const long before = allocations.load();
        renderEngine(e, setup);
        engineAllocations += allocations.load() - before;
        engineTime += threadMicroseconds() - t1;
        rawTime += t1 - t0;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["raw_us"] = rawTime / n;
    state.counters["engine_us"] = engineTime / n;
    state.counters["ratio"] = rawTime > 0 ? engineTime / rawTime : 0;
    state.counters["differing"] = difference;
    state.counters["covered"] = coverage(rawPicture);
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

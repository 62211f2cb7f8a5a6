// The post effects against the same frames written in plain GL, on the started engine's
// 1200 x 800 window and a scene of 100 grids (512 triangles each; every fourth glows through a
// lightmap).
//
// Every iteration draws one raw frame and then one engine frame, each up to where the swap
// would be (the full-screen bloom adds its pass after it) and ending with glFinish; the
// counters hold the thread CPU time of each and "ratio", the engine's over the raw one. "Raw"
// (bench/raw_gl.h) calls nothing of the engine: gluPerspective and the camera, every mesh whose
// bounding sphere is in view drawn with client arrays, and each effect's own copies and quads
// (the scene at the effect texture's size, the threshold through the combiner, the shifted
// copies along x and y, the additive quad; the blur's tinted background and its capture) with
// textures made once beforehand. "Engine" is the frame function's drawing with the effect on.
// "differing" is the share of the window's pixel channels that the two frames left more than
// one step apart after a few frames of each (0 when both draw the same picture).
//
// Goals: each effect within 1.1x its raw frame; Bloom linear in the tap count (4, 16, 64);
// full-screen Bloom cheaper than windowed by one scene pass. Run once as is and once with
// VELORIN_BENCH_SAMPLES=2 for the multisampled window (llvmpipe gives 4 samples, and every
// copy then resolves them). Needs a display: run under xvfb-run -a. With LP_NUM_THREADS=0 the
// software rasteriser runs on the calling thread, and the CPU time holds the whole frame,
// whatever else the machine runs.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/main_loop.h"
#include "bench/bench_scene.h"
#include "bench/raw_gl.h"
#include "bench/raw_scene.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/post_effects.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "textures/cube_map.h"

namespace {
using namespace bench;

enum class Effect { None, Blur, Bloom, BloomFullscreen, Glow };

// The scene once per process; the effects are made and removed around each benchmark.
Engine* prepare(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return nullptr;
    }
    static bool built = false;
    if (!built) {
        buildScene(*engine, 100, 16);
        // Every fourth grid glows through a white lightmap.
        static uint8_t white[64 * 64 * 3];
        std::fill(std::begin(white), std::end(white), uint8_t(255));
        int glowMap = createTexture(*engine, white, 64, 64);
        for (int slot = 0; slot < objectCount(*engine); slot += 4)
            objectAt(*engine, slot)->groups[0].materials[0].lightMap = int16_t(glowMap);
        built = true;
    }
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    state.counters["samples"] = samples;
    return engine;
}

void removeEffects(Engine& engine) {
    engine.collections.remove(CollectionKind::Bloom, 0);
    engine.collections.remove(CollectionKind::Glow, 0);
    engine.collections.remove(CollectionKind::Blur, 0);
}

void makeEffect(Engine& engine, Effect effect, int taps) {
    removeEffects(engine);
    switch (effect) {
        case Effect::None:
            break;
        case Effect::Blur:
            createBlur(engine);
            blurOf(engine)->active = 1;
            break;
        case Effect::Bloom:
        case Effect::BloomFullscreen:
            createBloom(engine);
            activateBloom(*bloomOf(engine), true);
            bloomOf(engine)->tapCount = taps;
            bloomOf(engine)->fullscreen = effect == Effect::BloomFullscreen;
            break;
        case Effect::Glow:
            createGlow(engine);
            glowOf(engine)->active = 1;
            glowOf(engine)->tapCount = taps;
            break;
    }
}

// One engine frame as the frame function draws it (the post-swap pass included).
void engineFrame(Engine& engine) {
    drawFrameContents(engine);
    runPostSwapPasses(engine);
    glFinish();
    clearDirtyFlags(engine);
}

// ---- The raw frames.

// What the effects are made with when a script only switches them on.
constexpr int kTapOffset = 2;
constexpr float kBloomTapAlpha = 0.3f, kGlowTapAlpha = 0.3f;
constexpr float kBloomThreshold[4] = {0.5f, 0.5f, 0.5f, 1};
constexpr float kBlurTint[4] = {0.5f, 0.5f, 0.5f, 1};
constexpr int kEffectEdge = 256;

int powerOfTwoAtLeast(int value) {
    int size = 64;
    while (size < value) size *= 2;
    return size;
}

int powerOfTwoAtMost(int value) {
    int size = 64;
    while (size * 2 <= value) size *= 2;
    return size;
}

struct RawFrame {
    Effect effect = Effect::None;
    int taps = 4;
    std::vector<rawgl::Mesh> meshes;
    rawgl::View view;
    float cameraRotation[3] = {0, 0, 0}, cameraPosition[3] = {0, 0, 0};
    bool multisample = false;
    GLuint square = 0, screen = 0;
    int edge = 0, screenWidth = 0, screenHeight = 0;

    RawFrame(Engine& e, Effect effect, int taps) : effect(effect), taps(taps) {
        meshes = rawMeshes(e);
        view = rawView(e);
        for (int axis = 0; axis < 3; ++axis) {
            cameraRotation[axis] = e.cameraRotation[axis];
            cameraPosition[axis] = e.cameraPosition[axis];
        }
        multisample = e.multisample != 0;
        edge = powerOfTwoAtMost(std::min({kEffectEdge, view.width, view.height}));
        screenWidth = powerOfTwoAtLeast(view.width);
        screenHeight = powerOfTwoAtLeast(view.height);
        square = rawgl::makeTexture(edge, edge);
        screen = rawgl::makeTexture(screenWidth, screenHeight);
    }
    ~RawFrame() {
        glDeleteTextures(1, &square);
        glDeleteTextures(1, &screen);
    }
    RawFrame(const RawFrame&) = delete;
    RawFrame& operator=(const RawFrame&) = delete;

    // Copies and quads work on resolved pixels, as the engine's do.
    void begin2D() const {
        rawgl::begin2D();
        if (multisample) glDisable(GL_MULTISAMPLE);
    }
    void end2D() const {
        rawgl::end2D();
        if (multisample) glEnable(GL_MULTISAMPLE);
    }

    void drawScene(rawgl::Pass pass = rawgl::Pass::Colour) const {
        rawgl::beginCamera(cameraRotation, cameraPosition);
        rawgl::drawScene(meshes, pass);
    }

    // The scene (or its glow image) at the square texture's size with the window's shape,
    // copied into the texture, thresholded for the bloom, blurred.
    void buildSquareImage(bool bloom) const {
        rawgl::setView(view, edge, edge, view.fieldOfView, double(view.width) / view.height);
        drawScene(bloom ? rawgl::Pass::Colour : rawgl::Pass::Glow);
        begin2D();
        rawgl::copyInto(square, edge, edge);
        if (bloom) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            rawgl::drawThresholded(square, kBloomThreshold, 1, 1);
            rawgl::copyInto(square, edge, edge);
        }
        rawgl::shiftedBlur(square, edge, taps, kTapOffset, bloom ? kBloomTapAlpha : kGlowTapAlpha);
        end2D();
        glClearColor(0, 0, 0, 1);
        rawgl::setWindowView(view);
    }

    void addSquare() const {
        if (multisample) glDisable(GL_MULTISAMPLE);
        rawgl::addOver(square);
        if (multisample) glEnable(GL_MULTISAMPLE);
    }

    void draw() const {
        const int width = view.width, height = view.height;
        const float u = float(width) / float(screenWidth), v = float(height) / float(screenHeight);
        if (effect == Effect::Bloom || effect == Effect::Glow) buildSquareImage(effect == Effect::Bloom);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (effect == Effect::Blur) {
            begin2D();
            glDisable(GL_BLEND);
            glColor4fv(kBlurTint);
            rawgl::drawQuad(screen, u, v);
            end2D();
        }
        drawScene();
        if (effect == Effect::Bloom || effect == Effect::Glow) addSquare();
        if (effect == Effect::Blur || effect == Effect::BloomFullscreen) {
            begin2D();
            rawgl::copyInto(screen, width, height);
            end2D();
        }
        if (effect == Effect::BloomFullscreen) {
            addSquare();
            // After the swap: the bloom image of this frame, for the next.
            glViewport(0, 0, edge, edge);
            begin2D();
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            rawgl::drawThresholded(screen, kBloomThreshold, u, v);
            rawgl::copyInto(square, edge, edge);
            rawgl::shiftedBlur(square, edge, taps, kTapOffset, kBloomTapAlpha);
            end2D();
            glClearColor(0, 0, 0, 1);
            glViewport(0, 0, width, height);
        }
        glFinish();
    }
};

// Thread CPU time in milliseconds: with LP_NUM_THREADS=0 the rasteriser runs on this thread.
double threadMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::vector<uint8_t> readWindow(const rawgl::View& view) {
    std::vector<uint8_t> pixels(size_t(view.width) * size_t(view.height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, view.width, view.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

double pictureDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += std::abs(int(a[i]) - int(b[i])) > 1;
    return a.empty() ? 0 : double(differing) / double(a.size());
}

void run(benchmark::State& state, Effect effect) {
    Engine* engine = prepare(state);
    if (!engine) return;
    const int taps = int(state.range(0));
    makeEffect(*engine, effect, taps);
    RawFrame raw(*engine, effect, taps);
    // A few frames of each first: the engine makes its textures and visible lists, and the
    // blur's feedback and the full-screen bloom's frame of latency settle on both sides.
    for (int frame = 0; frame < 10; ++frame) {
        engineFrame(*engine);
        raw.draw();
    }
    engineFrame(*engine);
    const std::vector<uint8_t> enginePicture = readWindow(raw.view);
    raw.draw();
    state.counters["differing"] = pictureDifference(enginePicture, readWindow(raw.view));

    double rawTime = 0, engineTime = 0;
    for (auto _ : state) {
        const double t0 = threadMilliseconds();
        raw.draw();
        const double t1 = threadMilliseconds();
        engineFrame(*engine);
        engineTime += threadMilliseconds() - t1;
        rawTime += t1 - t0;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["raw_ms"] = rawTime / n;
    state.counters["engine_ms"] = engineTime / n;
    state.counters["ratio"] = rawTime > 0 ? engineTime / rawTime : 0;
    removeEffects(*engine);
}

void Frame(benchmark::State& state) { run(state, Effect::None); }
void BlurFrame(benchmark::State& state) { run(state, Effect::Blur); }
void BloomFrame(benchmark::State& state) { run(state, Effect::Bloom); }
void BloomFullscreenFrame(benchmark::State& state) { run(state, Effect::BloomFullscreen); }
void GlowFrame(benchmark::State& state) { run(state, Effect::Glow); }

#define FRAME_OPTIONS ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(Frame)->Arg(0) FRAME_OPTIONS;
BENCHMARK(BlurFrame)->Arg(0) FRAME_OPTIONS;
BENCHMARK(BloomFrame)->Arg(4)->Arg(16)->Arg(64) FRAME_OPTIONS;
BENCHMARK(BloomFullscreenFrame)->Arg(4) FRAME_OPTIONS;
BENCHMARK(GlowFrame)->Arg(4) FRAME_OPTIONS;

}  // namespace

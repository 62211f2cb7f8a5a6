// The post effects against the frame without them plus a raw-GL program doing the same copies
// and quads, in one run, on the started engine's 1200 x 800 window and a scene of 100 grids
// (512 triangles each). Every iteration is one frame up to the swap (the full-screen bloom
// adds its pass after the swap) and ends with glFinish.
//
// Goals: Blur and windowed Bloom within 1.1x their raw programs; Bloom linear in the tap count
// (4, 16, 64); full-screen Bloom cheaper than windowed by one scene pass; Glow with a still
// camera adding no culling work (within 1.1x its raw program, which culls nothing). Run once
// as is and once with VELORIN_BENCH_SAMPLES=2 for the multisampled window (llvmpipe gives 4
// samples, and every copy then resolves them). Needs a display: run under xvfb-run. With
// LP_NUM_THREADS=0 the software rasteriser runs on the calling thread, and the CPU time holds
// the whole frame, whatever else the machine runs.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "app/engine.h"
#include "app/window_context.h"
#include "bench/bench_scene.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/post_effects.h"
#include "effects/scene_passes.h"
#include "objects/scene_object.h"
#include "textures/cube_map.h"
#include "textures/texture_entry.h"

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
        // Every fourth grid glows through a lightmap.
        static const uint8_t white[64 * 64 * 3] = {255};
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

// ---- The raw programs: the frame without effects, then the effect's copies and quads in
// plain GL with textures made once beforehand.

struct RawTextures {
    GLuint square = 0, screen = 0;
    int squareEdge = 0, screenWidth = 0, screenHeight = 0;
};

GLuint rawTexture(int width, int height) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    return id;
}

void rawQuad(GLuint texture, float dx = 0, float dy = 0, float u = 1, float v = 1) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, v);
    glVertex2f(-1 + dx, 1 + dy);
    glTexCoord2f(u, v);
    glVertex2f(1 + dx, 1 + dy);
    glTexCoord2f(u, 0);
    glVertex2f(1 + dx, -1 + dy);
    glTexCoord2f(0, 0);
    glVertex2f(-1 + dx, -1 + dy);
    glEnd();
}

void rawCopy(GLuint texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

void rawIdentity() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
}

void rawPop() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void rawBlur(GLuint texture, int edge, int taps, float alpha) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, alpha);
    float step = 2.0f / float(edge);
    for (int axis = 0; axis < 2; ++axis) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int tap = 0; tap < taps; ++tap) {
            float shift = float(tap - (taps - 1) / 2) * step;
            rawQuad(texture, axis == 0 ? shift : 0, axis == 1 ? shift : 0);
        }
        rawCopy(texture, edge, edge);
    }
}

void rawThreshold(GLuint source, float u, float v) {
    static const float threshold[4] = {0.5f, 0.5f, 0.5f, 1};
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, threshold);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    rawQuad(source, 0, 0, u, v);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void rawAdd(GLuint texture) {
    rawIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, 1);
    rawQuad(texture);
    rawPop();
}

// The scene at `edge` x `edge` with the window's projection, `draw` drawing it.
template <typename Draw>
void rawOffscreen(Engine& e, int edge, Draw draw) {
    applyView(e, 0, edge, edge);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    applyCameraTransform(e);
    draw();
}

void rawFrame(Engine& e, Effect effect, int taps, const RawTextures& raw) {
    const int width = e.viewWidth, height = e.viewHeight, edge = raw.squareEdge;
    if (effect == Effect::Bloom) {
        rawOffscreen(e, edge, [&] {
            mainPass(e);
            additivePass(e);
        });
    } else if (effect == Effect::Glow) {
        // Every triangle, without culling.
        rawOffscreen(e, edge, [&] { drawRaw(e); });
    }
    if (effect == Effect::Bloom || effect == Effect::Glow) {
        rawIdentity();
        rawCopy(raw.square, edge, edge);
        if (effect == Effect::Bloom) {
            rawThreshold(raw.square, 1, 1);
            rawCopy(raw.square, edge, edge);
        }
        rawBlur(raw.square, edge, taps, 0.3f);
        rawPop();
        applyView(e, 0, width, height);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (effect == Effect::Blur) {
        rawIdentity();
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        rawQuad(raw.screen, 0, 0, float(width) / raw.screenWidth, float(height) / raw.screenHeight);
        rawPop();
    }
    applyCameraTransform(e);
    mainPass(e);
    additivePass(e);
    if (effect == Effect::Bloom || effect == Effect::Glow) rawAdd(raw.square);
    if (effect == Effect::BloomFullscreen) {
        rawCopy(raw.screen, width, height);
        rawAdd(raw.square);
    }
    if (effect == Effect::Blur) rawCopy(raw.screen, width, height);
    if (effect == Effect::BloomFullscreen) {
        glViewport(0, 0, edge, edge);
        rawIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        rawThreshold(raw.screen, float(width) / raw.screenWidth, float(height) / raw.screenHeight);
        rawCopy(raw.square, edge, edge);
        rawBlur(raw.square, edge, taps, 0.3f);
        rawPop();
        glViewport(0, 0, width, height);
    }
    glFinish();
    clearDirtyFlags(e);
}

void run(benchmark::State& state, Effect effect, bool raw) {
    Engine* engine = prepare(state);
    if (!engine) return;
    int taps = state.range(0);
    makeEffect(*engine, effect, taps);
    RawTextures textures;
    if (raw) {
        textures.squareEdge = squareEffectEdge(256, engine->viewWidth, engine->viewHeight,
                                               glMaximumTextureSize());
        screenTextureSize(engine->viewWidth, engine->viewHeight, glMaximumTextureSize(),
                          textures.screenWidth, textures.screenHeight);
        textures.square = rawTexture(textures.squareEdge, textures.squareEdge);
        textures.screen = rawTexture(textures.screenWidth, textures.screenHeight);
        removeEffects(*engine);
    }
    // A first frame makes the textures and the visible lists.
    engineFrame(*engine);
    for (auto _ : state) {
        if (raw)
            rawFrame(*engine, effect, taps, textures);
        else
            engineFrame(*engine);
    }
    removeEffects(*engine);
    glDeleteTextures(1, &textures.square);
    glDeleteTextures(1, &textures.screen);
}

void Frame(benchmark::State& state) { run(state, Effect::None, false); }
void BlurFrame(benchmark::State& state) { run(state, Effect::Blur, false); }
void BlurRaw(benchmark::State& state) { run(state, Effect::Blur, true); }
void BloomFrame(benchmark::State& state) { run(state, Effect::Bloom, false); }
void BloomRaw(benchmark::State& state) { run(state, Effect::Bloom, true); }
void BloomFullscreenFrame(benchmark::State& state) { run(state, Effect::BloomFullscreen, false); }
void BloomFullscreenRaw(benchmark::State& state) { run(state, Effect::BloomFullscreen, true); }
void GlowFrame(benchmark::State& state) { run(state, Effect::Glow, false); }
void GlowRaw(benchmark::State& state) { run(state, Effect::Glow, true); }

#define FRAME_OPTIONS ->Unit(benchmark::kMillisecond)
BENCHMARK(Frame)->Arg(0) FRAME_OPTIONS;
BENCHMARK(BlurFrame)->Arg(0) FRAME_OPTIONS;
BENCHMARK(BlurRaw)->Arg(0) FRAME_OPTIONS;
BENCHMARK(BloomFrame)->Arg(4)->Arg(16)->Arg(64) FRAME_OPTIONS;
BENCHMARK(BloomRaw)->Arg(4)->Arg(16)->Arg(64) FRAME_OPTIONS;
BENCHMARK(BloomFullscreenFrame)->Arg(4) FRAME_OPTIONS;
BENCHMARK(BloomFullscreenRaw)->Arg(4) FRAME_OPTIONS;
BENCHMARK(GlowFrame)->Arg(4) FRAME_OPTIONS;
BENCHMARK(GlowRaw)->Arg(4) FRAME_OPTIONS;

}  // namespace

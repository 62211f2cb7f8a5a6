// Particle systems against raw loops over the same arrays.
//
// Step: one sweep of the engine (stepAndDraw: every particle stepped and its quad written into
// the system's vertex block) against a loop that does the same arithmetic on the same pool and
// block. No GL: the sweep's draw is skipped without a context. Goal: within 2x.
//
// Step and draw: drawSystem with its time gate open every frame, the whole per-frame cost of a
// system; bench/particle_irrlicht_bench.cpp measures Irrlicht's particle system on the same
// quads for comparison.
//
// Draw: drawSystem with its time gate closed (no step: the quads are collected and drawn in
// one batch, with the system's state changes) against one glDrawArrays of the same quads, in
// the same order and the same state, prepared once. Each iteration ends with glFinish, so the
// rasterisation is in both. Goal: within 1.2x. Needs a display: run under xvfb-run. With
// LP_NUM_THREADS=0 the software rasteriser runs on the calling thread.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "bench/shared_engine.h"
#include "effects/particles.h"
#include "platform/random.h"

namespace {

// An immortal system of `count` particles spread over a box in front of the eye, every one in
// play and alive, so that a sweep steps and draws them all.
ParticleSystem* buildSystem(Engine& engine, int count, float size) {
    engine.collections.releaseKind(CollectionKind::ParticleSystem);
    platform::seedRandom(1);
    ParticleSystem* system = particleSystemAt(engine, createParticleSystem(engine, -1));
    resizePool(*system, count);
    system->active = 1;
    system->ageStep = 0;
    system->particleSize = size;
    system->velocitySpread = 0.001f;
    system->acceleration[1] = 1e-7f;
    system->emitterPosition[2] = -40;
    for (float& v : system->spawnVolume) v = 20;
    for (Particle& p : system->particles) birth(*system, p);
    system->emitCursor = count;
    return system;
}

void EngineStep(benchmark::State& state) {
    Engine engine;
    ParticleSystem* system = buildSystem(engine, int(state.range(0)), 0.5f);
    const float right[3] = {0.5f, 0, 0}, up[3] = {0, 0.5f, 0};
    for (auto _ : state) {
        stepAndDraw(*system, right, up, true);
        benchmark::DoNotOptimize(system->quadVertices.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RawStep(benchmark::State& state) {
    Engine engine;
    ParticleSystem* system = buildSystem(engine, int(state.range(0)), 0.5f);
    const float right[3] = {0.5f, 0, 0}, up[3] = {0, 0.5f, 0};
    const float corners[4][4] = {{0, 1, -1, 1}, {1, 1, 1, 1}, {1, 0, 1, -1}, {0, 0, -1, -1}};
    for (auto _ : state) {
        ParticleVertex* out = system->quadVertices.data();
        for (Particle& p : system->particles) {
            p.life -= system->ageStep;
            for (int k = 0; k < 3; ++k) {
                p.position[k] += p.velocity[k] + system->drift[k] + p.accumulatedAcceleration[k];
                p.accumulatedAcceleration[k] += system->acceleration[k];
            }
            for (int c = 0; c < 4; ++c) p.colour[c] += p.colourStep[c];
            for (const float* corner : corners) {
                out->texCoord[0] = corner[0];
                out->texCoord[1] = corner[1];
                for (int c = 0; c < 4; ++c) out->colour[c] = p.colour[c];
                for (int k = 0; k < 3; ++k)
                    out->position[k] = p.position[k] + corner[2] * right[k] + corner[3] * up[k];
                ++out;
            }
        }
        benchmark::DoNotOptimize(system->quadVertices.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void beginFrame(Engine& engine) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The additive pass's state.
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    engine.trianglesDrawn = 0;
}

enum class DrawMode { Raw, Engine, EngineStepping };

void runDraw(benchmark::State& state, DrawMode mode) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    const int count = int(state.range(0));
    ParticleSystem* system = buildSystem(*engine, count, float(state.range(1)) / 100.0f);
    // The quads as the engine draws them, once, for the raw draw.
    beginFrame(*engine);
    engine->frameTime = 0;
    system->nextUpdateTime = 1;  // gate closed: drawing only
    drawSystem(*system);
    std::vector<ParticleVertex> quads = system->quadVertices;
    for (auto _ : state) {
        beginFrame(*engine);
        if (mode == DrawMode::EngineStepping) engine->frameTime += 10;
        if (mode == DrawMode::Raw) {
            glBindTexture(GL_TEXTURE_2D, 0);
            constexpr GLsizei stride = sizeof(ParticleVertex);
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, quads[0].texCoord);
            glColorPointer(4, GL_FLOAT, stride, quads[0].colour);
            glVertexPointer(3, GL_FLOAT, stride, quads[0].position);
            glDrawArrays(GL_QUADS, 0, count * 4);
            glPopClientAttrib();
        } else {
            drawSystem(*system);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void RawBatchedDraw(benchmark::State& state) { runDraw(state, DrawMode::Raw); }
void EngineDraw(benchmark::State& state) { runDraw(state, DrawMode::Engine); }
void EngineStepAndDraw(benchmark::State& state) { runDraw(state, DrawMode::EngineStepping); }

BENCHMARK(RawStep)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineStep)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
// {particles, size in hundredths}
#define DRAW_SIZES ->Args({2000, 5})->Args({2000, 50})->Args({20000, 5})->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK(RawBatchedDraw) DRAW_SIZES;
BENCHMARK(EngineDraw) DRAW_SIZES;
BENCHMARK(EngineStepAndDraw) DRAW_SIZES;

}  // namespace

// The scene passes against the limit of this machine: N objects of M triangles drawn by
// mainPass, and the same vertex arrays drawn by a minimal raw-GL loop (one push, translate and
// indexed draw per object) in the same window. Every mesh faces the eye and lies in view, so
// both draw the same triangles. "Static" leaves the objects clean, as a still camera does;
// "Moving" turns the camera a little every frame and marks every object dirty, so every
// triangle is culled again on the CPU. Each iteration ends with glFinish, so the time includes
// the rasterisation. Needs a display: run under xvfb-run. With LP_NUM_THREADS=0 the software
// rasteriser runs on the calling thread, and the CPU time holds the whole frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "bench/bench_scene.h"
#include "effects/scene_passes.h"
#include "objects/scene_object.h"

namespace {
using namespace bench;

void runScene(benchmark::State& state, bool raw, bool moving) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    int objects = int(state.range(0));
    int cells = int(state.range(1));
    buildScene(*engine, objects, cells);
    engine->cameraRotation[1] = 0;
    long frame = 0;
    // One clean frame first, as after the frame that built the lists.
    beginFrame(*engine, frame, false);
    mainPass(*engine);
    clearDirtyFlags(*engine);
    for (auto _ : state) {
        beginFrame(*engine, ++frame, moving);
        if (raw)
            drawRaw(*engine);
        else
            mainPass(*engine);
        glFinish();
        if (!raw) clearDirtyFlags(*engine);
    }
    state.counters["triangles"] = engine->trianglesDrawn;
    state.SetItemsProcessed(state.iterations() * engine->trianglesDrawn);
}

void RawLoopStatic(benchmark::State& state) { runScene(state, true, false); }
void MainPassStatic(benchmark::State& state) { runScene(state, false, false); }
void RawLoopMoving(benchmark::State& state) { runScene(state, true, true); }
void MainPassMoving(benchmark::State& state) { runScene(state, false, true); }

// {objects, cells per side}: 2 x cells^2 triangles per object.
#define SCENE_SIZES ->Args({100, 16})->Args({100, 48})->Args({20, 100})->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK(RawLoopStatic) SCENE_SIZES;
BENCHMARK(MainPassStatic) SCENE_SIZES;
BENCHMARK(RawLoopMoving) SCENE_SIZES;
BENCHMARK(MainPassMoving) SCENE_SIZES;

}  // namespace

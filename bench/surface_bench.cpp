// Water and fluid steps against raw loops doing the same arithmetic on the same arrays: the
// heights in a group's vertex array (stride 3), per-vertex forces and velocities or cells, and
// the grid normals. The engine's steps run through stepSimulation with the time gate opened
// every iteration. Goals: water (n = 256) within 1.5x, fluid within 1.2x. No GL needed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/fluid.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "objects/scene_object.h"

namespace {

// An active object in entry 0 with one n x n grid group of gentle random heights.
MeshGroup& buildGrid(Engine& engine, int n) {
    // Releasing first empties entry 0, so a grid left by an earlier call cannot remain beside the
    // new one.
    engine.collections.releaseAll();
    auto* object = new SceneObject;
    object->engine = &engine;
    object->active = 1;
    MeshGroup group;
    unsigned seed = 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 25 of the seed give 0..1023, so heights lie in [-0.5, 0.5). The first
            // vertex has (seed >> 16) & 1023 = 454, hence 454 / 1024 - 0.5 = about -0.057. The
            // fixed starting seed gives the raw and engine runs the same surface.
            float h = float((seed >> 16) & 1023) / 1024.0f - 0.5f;
            group.vertices.insert(group.vertices.end(), {float(x), h, -float(y)});
            group.normals.insert(group.normals.end(), {0, 1, 0});
        }
    group.vertexCount = n * n;
    object->groups.push_back(group);
    object->groupCount = 1;
    engine.collections.put(CollectionKind::SceneObject, 0, object, releaseObject);
    // The reference is to the copy held by the object, not to the local group, and is good only
    // while the object stays in the collection.
    return object->groups[0];
}

// Takes each normal as the cross product of the height differences along x and along y. On a flat
// interior these are (2, 0, 0) and (0, 0, -2), whose product (0, 4, 0) normalises to (0, 1, 0):
// the negative z of the rows is what makes normals point up.
void rawNormals(MeshGroup& group, int n) {
    const float* v = group.vertices.data();
    float* out = group.normals.data();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int i = x + y * n;
            // At a border the missing neighbour is replaced by the vertex itself, giving a
            // one-sided difference instead of a read outside the array.
            int l = x > 0 ? i - 1 : i, r = x < n - 1 ? i + 1 : i;
            int p = y > 0 ? i - n : i, q = y < n - 1 ? i + n : i;
            float a0 = v[3 * r] - v[3 * l], a1 = v[3 * r + 1] - v[3 * l + 1],
                  a2 = v[3 * r + 2] - v[3 * l + 2];
            float b0 = v[3 * q] - v[3 * p], b1 = v[3 * q + 1] - v[3 * p + 1],
                  b2 = v[3 * q + 2] - v[3 * p + 2];
            float c0 = a1 * b2 - a2 * b1, c1 = a2 * b0 - a0 * b2, c2 = a0 * b1 - a1 * b0;
            float length = std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
            if (length != 0) c0 /= length, c1 /= length, c2 /= length;
            out[3 * i] = c0, out[3 * i + 1] = c1, out[3 * i + 2] = c2;
        }
}

void RawWaterStep(benchmark::State& state) {
    Engine engine;
    const int n = int(state.range(0));
    MeshGroup& group = buildGrid(engine, n);
    std::vector<float> forces(size_t(n) * n), velocities(size_t(n) * n);
    const float w = 0.70710677f, stiffness = 0.02f;
    for (auto _ : state) {
        // Offset 1 is the y of the first vertex, so h[3 * i] is the height of vertex i.
        float* h = group.vertices.data() + 1;
        std::fill(forces.begin(), forces.end(), 0.0f);
        for (int y = 1; y < n - 1; ++y)
            for (int x = 1; x < n - 1; ++x) {
                int b = x + y * n;
                // Sides come first and diagonals last, because k < 4 below picks the weight: 1 for
                // sides, 1/sqrt(2) for diagonals. With n = 64, b = 65 has sides 64, 1, 66, 129 and
                // diagonals 0, 2, 128, 130.
                const int neighbours[8] = {b - 1, b - n, b + 1, b + n, b - n - 1, b - n + 1, b + n - 1, b + n + 1};
                for (int k = 0; k < 8; ++k) {
                    float d = (h[3 * b] - h[3 * neighbours[k]]) * (k < 4 ? 1.0f : w);
                    // A higher vertex is pushed down and its neighbour up by the same amount.
                    // Pairs of interior vertices are met from both ends and so count twice; pairs
                    // with a border vertex count once.
                    forces[b] -= d;
                    forces[neighbours[k]] += d;
                }
            }
        // Heights move only after all forces are summed; moving them in the loop above would let
        // later vertices see a half-updated surface. Each step also takes 1/n off the height, so
        // 0.5 loses about 0.0078 at n = 64.
        for (int i = 0; i < n * n; ++i) {
            velocities[i] += forces[i] * stiffness;
            h[3 * i] = h[3 * i] + velocities[i] - h[3 * i] / float(n);
        }
        rawNormals(group, n);
        benchmark::DoNotOptimize(group.normals.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

void EngineWaterStep(benchmark::State& state) {
    Engine engine;
    const int n = int(state.range(0));
    buildGrid(engine, n);
    Water& water = *waterAt(engine, createWater(engine, 0));
    water.active = 1;
    water.dropInterval = 30000;  // no drops: the raw loop has none
    water.nextDropTime = int32_t(engine.frameTime + 30000);
    for (auto _ : state) {
        engine.frameTime += 10;
        stepSimulation(water);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

void RawFluidStep(benchmark::State& state) {
    Engine engine;
    const int n = int(state.range(0));
    MeshGroup& group = buildGrid(engine, n);
    std::vector<FluidCell> cells(size_t(n) * n, FluidCell{});
    // The wave source is the centre cell, index 32 * 64 + 32 = 2080 for n = 64.
    cells[size_t(n / 2 * n + n / 2)].waveActive = 1;
    cells[size_t(n / 2 * n + n / 2)].amplitude = 1;
    cells[size_t(n / 2 * n + n / 2)].frequency = 20;
    const float timeStep = 0.004f, weight = 0.0002f;
    float clock = 0;
    for (auto _ : state) {
        clock += timeStep;
        const float* h = group.vertices.data() + 1;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int i = x + y * n;
                FluidCell& c = cells[i];
                // The source is set from the sine on each step, then still takes the velocity
                // update below. After the first step the sine is sin(20 * 0.004), about 0.08.
                if (c.waveActive) c.height = std::sin(c.frequency * clock) * c.amplitude;
                if (y == 0 || y == n - 1 || x == 0 || x == n - 1) continue;
                // Neighbours are read from the vertex array, which holds the previous step's
                // heights, so updating cells in place does not affect cells visited later.
                float laplacian = h[3 * (i + 1)] + h[3 * (i - 1)] + h[3 * (i - n)] + h[3 * (i + n)] - 4 * h[3 * i];
                c.velocity += laplacian * timeStep / weight;
                c.height += c.velocity * timeStep;
            }
        float* out = group.vertices.data() + 1;
        // Copying back waits until every cell is done, which keeps h at the old state throughout
        // the loop above.
        for (int i = 0; i < n * n; ++i) out[3 * i] = cells[i].height;
        rawNormals(group, n);
        benchmark::DoNotOptimize(group.normals.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

void EngineFluidStep(benchmark::State& state) {
    Engine engine;
    const int n = int(state.range(0));
    buildGrid(engine, n);
    Fluid& fluid = *fluidAt(engine, createFluid(engine, 0));
    fluid.active = 1;
    fluid.waveDuration = 1 << 30;
    // Same cell, amplitude and frequency as the source in RawFluidStep; change them together or
    // the two runs stop being comparable.
    FluidCell& source = fluid.cells[size_t(n / 2 * n + n / 2)];
    source.waveActive = 1;
    source.amplitude = 1;
    source.frequency = 20;
    for (auto _ : state) {
        engine.frameTime += 10;
        stepSimulation(fluid);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

// Raw and engine versions share their sizes so that results pair up: 64 means 4096 vertices per
// iteration and 256 means 65536, which is also the item count reported.
BENCHMARK(RawWaterStep)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineWaterStep)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawFluidStep)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineFluidStep)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "effects/fluid.h"

#include <algorithm>
#include <cmath>

#include "effects/grid_surface.h"
#include "engine/engine.h"
#include "platform/clock.h"

namespace {

bool waveTermStable(const Fluid& fluid) {
    // Written so that NaN in either value also counts as unstable.
    return fluid.waveWeight > 0 &&
           fluid.timeStep * fluid.timeStep / fluid.waveWeight <= kMaxStableWaveFactor;
}

}  // namespace

Fluid* fluidAt(Engine& engine, int slot) {
    return engine.collections.get<Fluid>(CollectionKind::Fluid, slot);
}

int fluidCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Fluid);
}

int createFluid(Engine& engine, int32_t object) {
    return engine.collections.create<Fluid>(CollectionKind::Fluid, [&](Fluid& fluid) {
        fluid.engine = &engine;
        bindGroup(fluid, object, 0);
    });
}

void bindGroup(Fluid& fluid, int32_t object, int32_t group) {
    MeshGroup* found = nullptr;
    if (!rebindGrid(*fluid.engine, fluid, object, group, found)) return;
    fluid.cells.assign(static_cast<size_t>(fluid.vertexCount), FluidCell{});
    if (!found) return;
    const size_t normals = std::min(found->normals.size() / 3, fluid.cells.size());
    for (size_t i = 0; i < normals; ++i) {
        found->normals[3 * i] = 0;
        found->normals[3 * i + 1] = 1;
        found->normals[3 * i + 2] = 0;
    }
}

int64_t fluidCellIndex(Fluid& fluid, int32_t row, int32_t column) {
    if (row < 0 || column < 0 || !findBoundGroup(*fluid.engine, fluid)) return -1;
    int64_t index = static_cast<int64_t>(row) * fluid.gridSize + column;
    return index < fluid.vertexCount ? index : -1;
}

void stepSimulation(Fluid& fluid) {
    if (!fluid.active) return;
    Engine& engine = *fluid.engine;
    SceneObject* object = nullptr;
    MeshGroup* group = findBoundGroup(engine, fluid, &object);
    // A time step that is no number would put NaN into the clock and every vertex for good.
    if (!group || !object->active || !std::isfinite(fluid.timeStep)) return;
    const uint32_t now = engine.frameTime;
    if (fluid.waveEndTime == 0) fluid.waveEndTime = platform::tickAfter(now, fluid.waveDuration);
    if (fluid.nextStepTime == 0) fluid.nextStepTime = platform::tickAfter(now, fluid.stepInterval);
    fluid.waveClock += fluid.timeStep;
    if (!platform::tickReached(now, fluid.nextStepTime)) return;
    if (!platform::tickReached(fluid.waveEndTime, now)) fluid.wavesOn = 0;  // end already past

    // Rows outer, columns inner: memory order. Each cell changes only itself and reads the
    // vertex heights, which stay as they were until the copy below, so the order is free; a
    // row's sources are set before its wave terms, which keeps the order within each cell.
    const int32_t n = fluid.gridSize;
    const float* heights = group->vertices.data() + 1;  // stride 3
    FluidCell* cells = fluid.cells.data();
    const bool waves = fluid.wavesOn != 0;
    const bool waveTerm = waveTermStable(fluid);
    const float timeStep = fluid.timeStep, waveWeight = fluid.waveWeight, clock = fluid.waveClock;
    for (int32_t y = 0; y < n; ++y) {
        FluidCell* row = cells + static_cast<size_t>(y) * n;
        if (waves)
            for (int32_t x = 0; x < n; ++x)
                if (row[x].waveActive) row[x].height = std::sin(row[x].frequency * clock) * row[x].amplitude;
        if (y == 0 || y == n - 1) continue;
        const float* h = heights + 3 * static_cast<size_t>(y) * n;
        for (int32_t x = 1; x < n - 1; ++x) {
            FluidCell& cell = row[x];
            if (waveTerm) {
                const float laplacian = h[3 * (x + 1)] + h[3 * (x - 1)] + h[3 * (x - n)] +
                                        h[3 * (x + n)] - 4 * h[3 * x];
                cell.velocity += laplacian * timeStep / waveWeight;
            }
            cell.height += cell.velocity * timeStep;
        }
    }
    float* out = group->vertices.data() + 1;
    const size_t count = fluid.cells.size();
    for (size_t i = 0; i < count; ++i) out[3 * i] = cells[i].height;
    recomputeGridNormals(*group, n);
    fluid.nextStepTime = platform::tickAfter(now, fluid.stepInterval);
}

void stepFluids(Engine& engine) {
    int count = fluidCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        Fluid* fluid = fluidAt(engine, slot);
        if (fluid) stepSimulation(*fluid);
    }
}

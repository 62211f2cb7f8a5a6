#include "effects/fluid.h"

#include <algorithm>
#include <cmath>

#include "app/engine.h"
#include "effects/grid_surface.h"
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
    int slot = engine.collections.lowestEmpty(CollectionKind::Fluid);
    if (slot < 0) return -1;
    auto* fluid = new Fluid;
    fluid->engine = &engine;
    engine.collections.put(CollectionKind::Fluid, slot, fluid, releaseFluid);
    bindGroup(*fluid, object, 0);
    return slot;
}

void releaseFluid(Fluid* fluid) {
    delete fluid;
}

void bindGroup(Fluid& fluid, int32_t object, int32_t group) {
    // The same group again keeps the state, as long as it is still the group that was bound.
    if (fluid.bound && object == fluid.boundObject && group == fluid.boundGroup &&
        findBoundGroup(*fluid.engine, object, group, fluid.vertexCount))
        return;
    fluid.boundObject = object;
    fluid.boundGroup = group;
    MeshGroup* found = findGroup(*fluid.engine, object, group);
    fluid.bound = found != nullptr;
    fluid.vertexCount = found ? found->vertexCount : 0;
    fluid.gridSize = gridSizeFor(fluid.vertexCount);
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
    if (!fluid.bound || row < 0 || column < 0) return -1;
    if (!findBoundGroup(*fluid.engine, fluid.boundObject, fluid.boundGroup, fluid.vertexCount))
        return -1;
    int64_t index = static_cast<int64_t>(row) * fluid.gridSize + column;
    return index < fluid.vertexCount ? index : -1;
}

void stepSimulation(Fluid& fluid) {
    if (!fluid.active || !fluid.bound) return;
    Engine& engine = *fluid.engine;
    SceneObject* object = nullptr;
    MeshGroup* group =
        findBoundGroup(engine, fluid.boundObject, fluid.boundGroup, fluid.vertexCount, &object);
    // A time step that is no number would put NaN into the clock and every vertex for good.
    if (!group || !object->active || !std::isfinite(fluid.timeStep)) return;
    const uint32_t now = engine.frameTime;
    if (fluid.waveEndTime == 0) fluid.waveEndTime = platform::tickAfter(now, fluid.waveDuration);
    if (fluid.nextStepTime == 0) fluid.nextStepTime = platform::tickAfter(now, fluid.stepInterval);
    fluid.waveClock += fluid.timeStep;
    if (!platform::tickReached(now, fluid.nextStepTime)) return;
    if (!platform::tickReached(fluid.waveEndTime, now)) fluid.wavesOn = 0;  // end already past

    // Rows outer, columns inner: memory order. Each cell changes only itself and reads the
    // vertex heights, which stay as they were until the copy below, so the order is free.
    const int32_t n = fluid.gridSize;
    const float* vertices = group->vertices.data();
    FluidCell* cells = fluid.cells.data();
    const bool waves = fluid.wavesOn != 0;
    const bool waveTerm = waveTermStable(fluid);
    const float timeStep = fluid.timeStep, waveWeight = fluid.waveWeight, clock = fluid.waveClock;
    for (int32_t y = 0; y < n; ++y) {
        const bool interiorRow = y > 0 && y < n - 1;
        for (int32_t x = 0; x < n; ++x) {
            const int32_t i = x + y * n;
            FluidCell& cell = cells[i];
            if (cell.waveActive && waves) cell.height = std::sin(cell.frequency * clock) * cell.amplitude;
            if (!interiorRow || x == 0 || x == n - 1) continue;
            if (waveTerm) {
                const float laplacian = vertices[3 * (i + 1) + 1] + vertices[3 * (i - 1) + 1] +
                                        vertices[3 * (i - n) + 1] + vertices[3 * (i + n) + 1] -
                                        4 * vertices[3 * i + 1];
                cell.velocity += laplacian * timeStep / waveWeight;
            }
            cell.height += cell.velocity * timeStep;
        }
    }
    float* heights = group->vertices.data() + 1;
    for (size_t i = 0; i < fluid.cells.size(); ++i) heights[3 * i] = fluid.cells[i].height;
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

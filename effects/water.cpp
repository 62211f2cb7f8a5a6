/*
 * Simulates water as a grid of springs whose heights are the y values of a mesh group's vertices.
 * stepWaters runs stepSimulation for each occupied slot; a due step may first add a drop, then
 * gathers forces, moves the heights and rebuilds the normals. Velocities carry over between steps
 * while forces are cleared each time, and bindGroup sizes both for the group before they are used.
 */
#include "effects/water.h"

#include <algorithm>
#include <cmath>

#include "effects/grid_surface.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace {

// One over the square root of two: diagonal neighbours are farther away by that root and pull
// correspondingly less.
constexpr float kDiagonalWeight = 0.70710677f;

// Drop heights go only to vertices inside the group, whatever the coordinates.
void setHeight(MeshGroup& group, int64_t x, int64_t y, int64_t n, float height) {
    // In 64 bits the product of 32-bit values cannot overflow, so a far-off coordinate gives an
    // index the check refuses, not a wrapped one that hits some vertex.
    int64_t index = x + y * n;
    if (index >= 0 && index < group.vertexCount)
        group.vertices[static_cast<size_t>(3 * index + 1)] = height;
}

// Too stiff a spring overshoots further with each explicit step until the heights run away, hence
// the cap.
float stableStiffness(float stiffness) {
    // NaN fails both comparisons and counts as 0.
    return stiffness > 0 ? std::min(stiffness, kMaxStableStiffness) : 0.0f;
}

// Spring forces between each interior vertex and its eight neighbours: left, previous row,
// right, next row, then the diagonals previous-left, previous-right, next-left, next-right.
void accumulateForces(const float* vertices, float* forces, int32_t n) {
    const int32_t offsets[8] = {-1, -n, 1, n, -n - 1, -n + 1, n - 1, n + 1};
    const float weights[8] = {1, 1, 1, 1, kDiagonalWeight, kDiagonalWeight, kDiagonalWeight,
                              kDiagonalWeight};
    // Border vertices are never the centre, so every offset stays inside the grid and n below 3
    // does nothing. They still receive the opposite force from interior neighbours. A pair of
    // interior vertices is visited from both ends and so counts twice: heights 1 and 0 side by
    // side give -2 and +2.
    for (int32_t y = 1; y < n - 1; ++y) {
        for (int32_t b = y * n + 1; b < y * n + n - 1; ++b) {
            const float height = vertices[3 * b + 1];
            for (int k = 0; k < 8; ++k) {
                const int32_t v = b + offsets[k];
                const float d = (height - vertices[3 * v + 1]) * weights[k];
                forces[b] -= d;
                forces[v] += d;
            }
        }
    }
}

}  // namespace

Water* waterAt(Engine& engine, int slot) {
    return engine.collections.get<Water>(CollectionKind::Water, slot);
}

int waterCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Water);
}

int createWater(Engine& engine, int32_t object) {
    return engine.collections.create<Water>(CollectionKind::Water, [&](Water& water) {
        // Set before bindGroup, which reaches the engine through this pointer.
        water.engine = &engine;
        water.nextDropTime = platform::tickAfter(engine.frameTime, 10);
        water.nextStepTime = platform::tickAfter(engine.frameTime, 10);
        bindGroup(water, object, 0);
    });
}

void bindGroup(Water& water, int32_t object, int32_t group) {
    MeshGroup* found = nullptr;
    if (!rebindGrid(*water.engine, water, object, group, found)) return;
    // An interval of 0 or less would never move the due tick ahead of the current frame.
    if (water.stepInterval <= 0) water.stepInterval = 10;
    if (water.dropInterval <= 0) water.dropInterval = 10;
    // Zeroed as well as resized, so a newly bound group starts without motion left from the last
    // one.
    water.velocities.assign(static_cast<size_t>(water.vertexCount), 0.0f);
    water.forces.assign(static_cast<size_t>(water.vertexCount), 0.0f);
}

void dropRain(Water& water, MeshGroup& group) {
    const int64_t n = water.gridSize;
    int64_t x = water.dropX, y = water.dropY;
    if (x < 0) {
        if (n < 2) return;
        // The remainder stays below n - 1, at most 8 for n = 10, which leaves room for the x + 1
        // of the four-vertex drop. The check above avoids a division by zero at n = 1.
        x = platform::nextRandom() % (n - 1);
    }
    if (y < 0) {
        if (n < 2) return;
        y = platform::nextRandom() % (n - 1);
    }
    const float h = water.dropHeight;
    switch (water.dropMode) {
        case 0:
            setHeight(group, x, y, n, h);
            setHeight(group, x + 1, y, n, h);
            setHeight(group, x, y + 1, n, h);
            setHeight(group, x + 1, y + 1, n, h);
            break;
        case 1:
            // Raises the row from x up to the last column but one: n = 10 and x = 6 set columns 6,
            // 7 and 8.
            for (int64_t c = x; c <= n - 2; ++c) setHeight(group, c, y, n, h);
            break;
        case 2:
            setHeight(group, x, y, n, h);
            break;
        default:
            break;
    }
}

void stepSimulation(Water& water) {
    if (!water.active) return;
    Engine& engine = *water.engine;
    SceneObject* object = nullptr;
    MeshGroup* group = findBoundGroup(engine, water, &object);
    if (!group || !object->active) return;
    const uint32_t now = engine.frameTime;
    if (!platform::tickReached(now, water.nextStepTime)) return;
    water.nextStepTime = platform::tickAfter(now, water.stepInterval);

    // Looked at only in a due step, so a drop interval shorter than the step interval still gives
    // one drop per step.
    if (!platform::tickReached(water.nextDropTime, now)) {  // strictly after the drop time
        dropRain(water, *group);
        water.nextDropTime = platform::tickAfter(now, water.dropInterval);
    }

    const int32_t n = water.gridSize;
    float* vertices = group->vertices.data();
    float* forces = water.forces.data();
    float* velocities = water.velocities.data();
    std::fill(water.forces.begin(), water.forces.end(), 0.0f);
    // All forces are gathered before any height moves, so the result does not depend on the order
    // of the vertices.
    accumulateForces(vertices, forces, n);

    // Every vertex relaxes, also those past the n x n grid, which get no forces.
    const float stiffness = stableStiffness(water.stiffness);
    const float relaxation = static_cast<float>(n);
    for (int32_t i = 0; i < water.vertexCount; ++i) {
        velocities[i] += forces[i] * stiffness;
        float& height = vertices[3 * i + 1];
        // Besides moving by its velocity, a height loses 1/n of itself: at n = 20, a resting
        // height of 2 becomes 1.9, which draws the surface back to 0.
        height = height + velocities[i] - height / relaxation;
    }
    recomputeGridNormals(*group, n);
}

void stepWaters(Engine& engine) {
    int count = waterCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        Water* water = waterAt(engine, slot);
        if (water) stepSimulation(*water);
    }
}

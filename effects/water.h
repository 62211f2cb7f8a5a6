// Water surfaces (script kind cWater, statements of the keyword `water`): ripples on a grid
// group of a scene object (effects/grid_surface.h).
//
// Every interior vertex is tied to its eight neighbours by springs, the diagonals weaker by
// 1/sqrt(2); drops periodically set a few vertices to a fixed height and the springs spread the
// disturbance, while every height relaxes towards zero by 1/n of itself per step. The heights
// are the group's own y coordinates and the normals its own normals, rewritten in place; the
// object is drawn as usual, with its own material.
//
// When it runs: stepSimulation is called by the engine's per-frame update for every Water,
// before anything is drawn; a step runs when the frame time reaches nextStepTime, at most one
// per frame and without catch-up. The velocities and forces are allocated once per binding.
//
// Numerical limit: the explicit spring step diverges for a stiffness above 0.2 (or below 0),
// which would leave inf and NaN in the object's vertices. The step therefore uses the stiffness
// clamped to [0, 0.2]; the stored value stays as the script set it. A drop height that is no
// finite number is refused, and huge ones are clamped to kSurfaceHeightLimit.
// Random drops use the render thread's generator (platform/random.h). Render thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/grid_surface.h"

struct Engine;

constexpr int kWaterSlots = 199;
constexpr float kMaxStableStiffness = 0.2f;

struct Water : GridBinding {
    Water() { gridSize = 16; }
    uint8_t active = 0;
    int16_t stepInterval = 10;  // ms
    int16_t dropInterval = 10;  // ms
    int16_t dropX = -1;         // negative: random every drop
    int16_t dropY = -1;
    int16_t dropMode = 0;  // 0: four vertices, 1: a line, 2: one vertex
    float dropHeight = 30.0f;
    Engine* engine = nullptr;
    int32_t nextDropTime = 0;
    int32_t nextStepTime = 0;
    float stiffness = 0.02f;
    std::vector<float> velocities;
    std::vector<float> forces;
};

Water* waterAt(Engine& engine, int slot);
int waterCount(const Engine& engine);

// `new cWater`: a water in the lowest empty entry, bound at once to group 0 of `object`
// (unbound when there is no such group); the entry index, or -1 when every entry is taken.
int createWater(Engine& engine, int32_t object);

// Binds group `group` of object `object`: arrays of one value per vertex, zeroed. Binding the
// bound group again changes nothing while it is still that group (its object may have been
// replaced since); a group that does not exist leaves the water unbound.
void bindGroup(Water& water, int32_t object, int32_t group);
// Sets the heights of a drop: at dropX, dropY, or at a random column and row (x first) when
// negative; no random drop on a grid of fewer than 2 x 2 vertices.
void dropRain(Water& water, MeshGroup& group);
// The per-frame step (see the top of this file).
void stepSimulation(Water& water);
// Every Water in entry order.
void stepWaters(Engine& engine);

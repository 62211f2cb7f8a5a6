// Fluid surfaces (script kind cFluide, statements of the keyword `fluide`): a discrete wave
// equation over a grid group of a scene object (effects/grid_surface.h).
//
// Each cell keeps a velocity and a height; interior cells accelerate by the Laplacian of the
// vertex heights of the previous step, divided by waveWeight. Sinusoidal sources on chosen
// cells ("addimpulse") drive their heights until waveDuration has passed after the first
// update (or the last "duration"); "addperturb" sets one vertex height once. After a step the
// cell heights are copied into the group's y coordinates and the normals rebuilt, in place.
//
// When it runs: stepSimulation is called by the engine's per-frame update for every Fluid,
// after the waters; waveClock advances on every call, a step runs when the frame time reaches
// nextStepTime, at most one per frame. The cells are allocated once per binding.
//
// Numerical limit: the step is stable only while timeStep^2 / waveWeight <= 0.5 (and
// waveWeight > 0); beyond it every step multiplies the heights and the object's vertices end as
// inf and NaN. Such steps leave the wave term out (the heights keep their velocities); the
// stored values stay as the script set them. A time step that is not a finite number skips
// the update altogether. Sources whose amplitude or frequency is no finite number, and
// perturbations that are none, are refused; amplitudes and perturbations are clamped to
// kSurfaceHeightLimit. Render thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/grid_surface.h"

struct Engine;

constexpr int kFluidSlots = 199;
constexpr float kMaxStableWaveFactor = 0.5f;  // timeStep^2 / waveWeight

struct FluidCell {
    float velocity;
    float height;
    uint8_t waveActive;
    float amplitude;
    float frequency;
};

struct Fluid : GridBinding {
    std::vector<FluidCell> cells;
    Engine* engine = nullptr;
    int32_t waveEndTime = 0;   // 0: set on the next update
    int32_t nextStepTime = 0;  // 0: set on the next update
    uint8_t wavesOn = 1;
    int32_t stepInterval = 10;  // ms
    int32_t waveDuration = 2000;  // ms
    float waveWeight = 0.0002f;
    float waveClock = 0;
    float timeStep = 0.004f;
    uint8_t active = 0;
};

Fluid* fluidAt(Engine& engine, int slot);
int fluidCount(const Engine& engine);

// `new cFluide`: a fluid in the lowest empty entry, bound at once to group 0 of `object`
// (unbound when there is no such group); the entry index, or -1 when every entry is taken.
int createFluid(Engine& engine, int32_t object);

// Binds group `group` of object `object`: zeroed cells, every normal of the group (0, 1, 0).
// Binding the bound group again changes nothing while it is still that group (its object may
// have been replaced since); a missing group leaves the fluid unbound.
void bindGroup(Fluid& fluid, int32_t object, int32_t group);
// The cell of `row` and `column` when it lies inside the bound group as it is now: its index,
// or -1 (negative row or column, beyond the vertex count, no bound group).
int64_t fluidCellIndex(Fluid& fluid, int32_t row, int32_t column);
// The per-frame step (see the top of this file).
void stepSimulation(Fluid& fluid);
// Every Fluid in entry order.
void stepFluids(Engine& engine);

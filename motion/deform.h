// Deform animators (script kind cDeform): a stepping animator attached to one scene object.
// Every `interval` milliseconds it applies constant increments, in this order: it multiplies
// the mesh's vertices (scale, with factors that may themselves grow), shifts the colour and
// opacity of all the object's materials, spins the object and moves it. It has no end: it
// steps while it is active and its object exists and is active, and never catches up steps
// it missed.
//
// Scaling rebuilds bounds, transform and normals at every step, in time linear in the mesh.
// Growth has no limit of its own; a step that would take a coordinate past 1e18 (where face
// normals stop being finite) or a factor past the finite floats is skipped, so the mesh, its
// boxes and its normals stay finite.
//
// Deforms live in the Deform range of the collection table. Render thread only.
#pragma once
#include <cstdint>

struct Engine;
struct SceneObject;

constexpr int kDeformSlots = 199;

struct Deform {
    uint8_t active = 0;
    Engine* engine = nullptr;
    int16_t target = 0;      // object entry
    int16_t interval = 10;   // ms between steps
    int32_t nextTime = 0;    // tick of the next step (compared wrapping)
    float scaleFactors[3] = {1, 1, 1};
    uint8_t scaleOn = 0;
    float scaleStep = 0;     // added to each non-zero factor before every step
    int16_t colourOn = 0;
    float colourStep[4] = {1, 1, 1, 1};
    uint8_t spinOn = 0;
    uint8_t moveOn = 0;
    float spinStep[3] = {0, 0, 0};   // degrees, script axes
    float shiftStep[3] = {0, 0, 0};  // script axes
};

// The deform of entry `slot`, null when the entry is empty or outside the range.
Deform* deformAt(Engine& engine, int slot);
int deformCount(const Engine& engine);

// `new cDeform (target)`: an inactive deform of object `target` in the lowest empty entry; its
// entry, or -1 when all are occupied.
int createDeform(Engine& engine, int16_t target);

// One step when it is due at `now`: scale, colour, spin, move, each when switched on.
void stepDeform(Deform& deform, uint32_t now);
// Every deform below the count, in entry order (the last per-frame step).
void updateDeforms(Engine& engine);

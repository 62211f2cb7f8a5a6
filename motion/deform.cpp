#include "motion/deform.h"

#include <cmath>

#include "engine/engine.h"
#include "motion/step_timing.h"
#include "objects/scene_object.h"

Deform* deformAt(Engine& engine, int slot) {
    return engine.collections.get<Deform>(CollectionKind::Deform, slot);
}

int deformCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Deform);
}

int createDeform(Engine& engine, int16_t target) {
    return engine.collections.create<Deform>(CollectionKind::Deform, [&](Deform& deform) {
        deform.engine = &engine;
        deform.target = target;
        deform.nextTime = static_cast<int32_t>(engine.frameTime + 10u);
    });
}

namespace {

// The largest coordinate a scale step may produce: the face normals multiply two edges, which
// must stay finite too (beyond about 6e18 the product overflows and the normal is NaN).
constexpr double kLargest = 1e18;

// Whether multiplying the object's vertices by `factors` keeps them, their boxes and normals
// finite. The local box holds the truncated extremes, so every vertex lies within one unit.
bool scaleStaysFinite(const SceneObject& object, const float factors[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(factors[axis])) return false;
        float extent = std::fmax(std::fabs(object.localBox[7][axis]),
                                 std::fabs(object.localBox[1][axis])) + 1.0f;
        if (static_cast<double>(extent) * std::fabs(factors[axis]) >= kLargest) return false;
    }
    return true;
}

void scaleStep(Deform& deform, SceneObject& object) {
    float factors[3];
    for (int axis = 0; axis < 3; ++axis) {
        float factor = deform.scaleFactors[axis];
        factors[axis] = factor != 0.0f ? factor + deform.scaleStep : factor;
    }
    if (!scaleStaysFinite(object, factors)) return;
    for (int axis = 0; axis < 3; ++axis) deform.scaleFactors[axis] = factors[axis];
    scaleGeometry(object, factors[0], factors[1], factors[2]);
}

// The first material's colour moves by the step and every material takes it. An object
// without materials (an empty or failed model) has no colour to shift.
void colourStep(const Deform& deform, SceneObject& object) {
    if (object.groups.empty() || object.groups[0].materials.empty()) return;
    float* diffuse = object.groups[0].materials[0].diffuse;
    for (int i = 0; i < 4; ++i) diffuse[i] += deform.colourStep[i];
    const float colour[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
    bool translucent = colour[3] < 1.0f;
    if (translucent) object.hasTranslucent = 1;
    for (MeshGroup& group : object.groups)
        for (MeshMaterial& material : group.materials) {
            for (int i = 0; i < 4; ++i) material.diffuse[i] = colour[i];
            if (translucent) material.translucent = 1;
        }
}

// Adds a step given in script axes to a stored triple (z stored negated), then moves the box.
void addScriptStep(SceneObject& object, float stored[3], const float step[3]) {
    stored[0] += step[0];
    stored[1] += step[1];
    stored[2] -= step[2];
    updateTransform(object);
    object.dirty = 1;
}

}  // namespace

void stepDeform(Deform& deform, uint32_t now) {
    if (!deform.active || !deform.engine) return;
    SceneObject* object = objectAt(*deform.engine, deform.target);
    if (!object || !object->active) return;
    if (!takeTimedStep(deform.nextTime, now, deform.interval)) return;
    if (deform.scaleOn) scaleStep(deform, *object);
    if (deform.colourOn) colourStep(deform, *object);
    if (deform.spinOn) addScriptStep(*object, object->rotation, deform.spinStep);
    if (deform.moveOn) addScriptStep(*object, object->position, deform.shiftStep);
}

void updateDeforms(Engine& engine) {
    int count = deformCount(engine);
    for (int slot = 0; slot < count; ++slot)
        if (Deform* deform = deformAt(engine, slot)) stepDeform(*deform, engine.frameTime);
}

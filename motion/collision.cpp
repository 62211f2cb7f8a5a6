#include "motion/collision.h"

#include "app/engine.h"
#include "objects/scene_object.h"

namespace {

// More than enough: every correction puts at least one axis of the eye back where it was, so
// a walk settles after at most four passes.
constexpr int kSettlePasses = 8;

// Strictly inside the bounds widened by 1 on every side.
bool inside(const WorldBounds& bounds, const float point[3]) {
    for (int axis = 0; axis < 3; ++axis)
        if (!(point[axis] > bounds.min[axis] - 1.0f && point[axis] < bounds.max[axis] + 1.0f))
            return false;
    return true;
}

// One pass over every box the walk may not enter; each one holding `eye` pushes it out by
// sliding, or by undoing the whole step. True when the eye was corrected.
bool correctAgainstBoxes(Engine& engine, float eye[3], const float oldEye[3]) {
    bool corrected = false;
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        const SceneObject* object = objectAt(engine, slot);
        if (!object || !object->active) continue;
        // The groups' common box first: an eye outside it is outside every group.
        if (!inside(object->groupsBounds, eye)) continue;
        // Objects placed by the eye are not where their world boxes say.
        if (object->placement != 0) continue;
        for (const MeshGroup& group : object->groups) {
            const WorldBounds& bounds = group.solidBounds;
            if (group.vertexCount <= 0 || !inside(bounds, eye) || inside(bounds, oldEye))
                continue;
            float slid[3] = {eye[0], eye[1], eye[2]};
            for (int axis = 0; axis < 3; ++axis) {
                float alone[3] = {oldEye[0], oldEye[1], oldEye[2]};
                alone[axis] = eye[axis];
                if (inside(bounds, alone)) slid[axis] = oldEye[axis];
            }
            bool stillInside = inside(bounds, slid);
            for (int axis = 0; axis < 3; ++axis) eye[axis] = stillInside ? oldEye[axis] : slid[axis];
            corrected = true;
        }
    }
    return corrected;
}

}  // namespace

int collideCamera(Engine& engine, float translation[3], const float previous[3]) {
    float eye[3] = {-translation[0], -translation[1], -translation[2]};
    const float oldEye[3] = {-previous[0], -previous[1], -previous[2]};
    int hit = 0;
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        if (!correctAgainstBoxes(engine, eye, oldEye)) {
            for (int axis = 0; axis < 3; ++axis) translation[axis] = -eye[axis];
            return hit;
        }
        hit = 1;
    }
    for (int axis = 0; axis < 3; ++axis) translation[axis] = previous[axis];
    return 1;
}

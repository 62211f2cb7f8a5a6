/*
 * Checks one walking step against the group boxes and corrects the translation in place. Slots and
 * groups are scanned in order; the first box the step enters decides the correction and ends the
 * search.
 */
#include "motion/collision.h"

#include "app/engine.h"
#include "objects/scene_object.h"

namespace {

// Strictly inside the bounds widened by 1 on every side.
bool inside(const WorldBounds& bounds, const float point[3]) {
    // The negated test makes a NaN coordinate count as outside. For a box from 0 to 2, 2.9 is
    // inside and 3 is not.
    for (int axis = 0; axis < 3; ++axis)
        if (!(point[axis] > bounds.min[axis] - 1.0f && point[axis] < bounds.max[axis] + 1.0f))
            return false;
    return true;
}

}  // namespace

int collideCamera(Engine& engine, float translation[3], const float previous[3]) {
    const float eye[3] = {-translation[0], -translation[1], -translation[2]};
    const float oldEye[3] = {-previous[0], -previous[1], -previous[2]};
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        const SceneObject* object = objectAt(engine, slot);
        if (!object || !object->active) continue;
        // The groups' common box first: an eye outside it is outside every group.
        if (!inside(object->groupsBounds, eye)) continue;
        for (const MeshGroup& group : object->groups) {
            const WorldBounds& bounds = group.worldBounds;
            if (!inside(bounds, eye) || inside(bounds, oldEye)) continue;
            float corrected[3] = {translation[0], translation[1], translation[2]};
            // With a box from 0 to 2 on each axis, a step from eye (4, 1, 1) to (2.5, 1, 1.5) has
            // x undone and z kept, ending at (4, 1, 1.5).
            for (int axis = 0; axis < 3; ++axis) {
                float alone[3] = {oldEye[0], oldEye[1], oldEye[2]};
                alone[axis] = eye[axis];
                if (inside(bounds, alone)) corrected[axis] = previous[axis];
            }
            const float correctedEye[3] = {-corrected[0], -corrected[1], -corrected[2]};
            // From (4, 1, 4) to (2.5, 1, 2.5) no axis enters that box alone, so nothing was undone
            // and the whole step is dropped here.
            bool stillInside = inside(bounds, correctedEye);
            for (int axis = 0; axis < 3; ++axis)
                translation[axis] = stillInside ? previous[axis] : corrected[axis];
            return 1;
        }
    }
    return 0;
}

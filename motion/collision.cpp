#include "motion/collision.h"

#include <algorithm>

#include "engine/engine.h"
#include "objects/scene_object.h"

namespace {

// More than enough: every correction puts at least one axis of the eye back where it was, so
// a walk settles after at most four passes.
constexpr int kSettlePasses = 8;

// Strictly inside the bounds widened by 1 on every side.
bool inside(const WorldBounds& bounds, const float point[3]) {
    // The negated test makes a NaN coordinate count as outside. For a box from 0 to 2, 2.9 is
    // inside and 3 is not.
    for (int axis = 0; axis < 3; ++axis)
        if (!(point[axis] > bounds.min[axis] - 1.0f && point[axis] < bounds.max[axis] + 1.0f))
            return false;
    return true;
}

// Whether `reach` overlaps the inside of the bounds widened by 1.
bool overlaps(const WorldBounds& bounds, const WorldBounds& reach) {
    for (int axis = 0; axis < 3; ++axis)
        if (!(reach.max[axis] > bounds.min[axis] - 1.0f &&
              reach.min[axis] < bounds.max[axis] + 1.0f))
            return false;
    return true;
}

// Whether the straight move from `from` to `to` passes through the inside of the bounds
// widened by 1: a step longer than a box is deep does not jump over it.
bool crosses(const WorldBounds& bounds, const float from[3], const float to[3]) {
    // Most boxes are nowhere near the move: rule them out without dividing.
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::max(from[axis], to[axis]) > bounds.min[axis] - 1.0f &&
              std::min(from[axis], to[axis]) < bounds.max[axis] + 1.0f))
            return false;
    float enter = 0.0f, leave = 1.0f;  // the part of the move inside, as fractions of it
    for (int axis = 0; axis < 3; ++axis) {
        float lo = bounds.min[axis] - 1.0f, hi = bounds.max[axis] + 1.0f;
        float start = from[axis], move = to[axis] - start;
        if (move == 0.0f) {
            if (!(start > lo && start < hi)) return false;
            continue;
        }
        float first = (lo - start) / move, second = (hi - start) / move;
        if (first > second) std::swap(first, second);
        enter = std::max(enter, first);
        leave = std::min(leave, second);
        if (!(enter < leave)) return false;
    }
    return true;
}

// One pass over every box the walk may not enter; each one the move to `eye` enters pushes the
// eye out by sliding, or by undoing the whole step. True when the eye was corrected.
bool correctAgainstBoxes(Engine& engine, float eye[3], const float oldEye[3]) {
    bool corrected = false;
    // The box the move sweeps; corrections only shrink the move, so it stays a bound for it.
    WorldBounds reach;
    for (int axis = 0; axis < 3; ++axis) {
        reach.min[axis] = std::min(eye[axis], oldEye[axis]);
        reach.max[axis] = std::max(eye[axis], oldEye[axis]);
    }
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        const SceneObject* object = objectAt(engine, slot);
        if (!object || !object->active) continue;
        // The groups' common box first: a move that keeps out of it keeps out of every group.
        if (!overlaps(object->groupsBounds, reach)) continue;
        // Objects placed by the eye are not where their world boxes say.
        if (object->placement != 0) continue;
        for (const MeshGroup& group : object->groups) {
            const WorldBounds& bounds = group.solidBounds;
            if (group.vertexCount <= 0 || inside(bounds, oldEye) || !crosses(bounds, oldEye, eye))
                continue;
            float slid[3] = {eye[0], eye[1], eye[2]};
            for (int axis = 0; axis < 3; ++axis) {
                float alone[3] = {oldEye[0], oldEye[1], oldEye[2]};
                alone[axis] = eye[axis];
                if (crosses(bounds, oldEye, alone)) slid[axis] = oldEye[axis];
            }
            bool stillCrossing = crosses(bounds, oldEye, slid);
            for (int axis = 0; axis < 3; ++axis)
                eye[axis] = stillCrossing ? oldEye[axis] : slid[axis];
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

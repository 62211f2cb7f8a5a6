#include "motion/framer.h"

#include <algorithm>
#include <cstdint>

#include "engine/engine.h"
#include "motion/camera.h"
#include "motion/step_timing.h"
#include "objects/scene_object.h"

Framer* framerAt(Engine& engine, int slot) {
    return engine.collections.get<Framer>(CollectionKind::Framer, slot);
}

int framerCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Framer);
}

int createFramer(Engine& engine, int32_t target) {
    return engine.collections.create<Framer>(CollectionKind::Framer, [&](Framer& framer) {
        framer.target = target;
        framer.engine = &engine;
        framer.nextTime = static_cast<int32_t>(engine.frameTime);
    });
}

namespace {

// Appends one key; false when the key count or its frame would leave the 16-bit range.
bool appendKey(Framer& framer, int32_t step) {
    if (framer.keyCount >= kFramerKeyLimit) return false;
    int32_t frame = 0;
    if (framer.keyCount > 0) {
        int64_t next = static_cast<int64_t>(framer.totalFrames) + step;
        if (next < INT16_MIN || next > kFramerFrameLimit) return false;
        frame = static_cast<int32_t>(next);
        framer.totalFrames = static_cast<int16_t>(frame);
    }
    FramerKey key;
    key.frame = static_cast<int16_t>(frame);
    framer.keys.push_back(key);
    framer.keyCount = static_cast<int16_t>(framer.keys.size());
    framer.segment = 1;
    return true;
}

FramerKey* keyAt(Framer& framer, int32_t key) {
    if (key < 0 || key >= framer.keyCount) return nullptr;
    return &framer.keys[static_cast<size_t>(key)];
}

// Key 0 leaves along its own position, the last key's tangent is its own position, inner keys
// take the tension-scaled difference of their neighbours; the key before the last keeps its
// tangent (zero), so the path eases into it.
using KeyTriple = float (FramerKey::*)[3];
void computeKeyTangents(Framer& framer, KeyTriple values, KeyTriple tangents, float tension) {
    std::vector<FramerKey>& keys = framer.keys;
    int last = framer.keyCount - 1;
    for (int axis = 0; axis < 3; ++axis) {
        (keys[0].*tangents)[axis] = (keys[0].*values)[axis];
        (keys[last].*tangents)[axis] = (keys[last].*values)[axis];
    }
    for (int k = 1; k <= last - 2; ++k)
        for (int axis = 0; axis < 3; ++axis)
            (keys[k].*tangents)[axis] =
                ((keys[k + 1].*values)[axis] - (keys[k - 1].*values)[axis]) * tension;
}

}  // namespace

void addKey(Framer& framer, int32_t step) {
    appendKey(framer, step);
}

void addKeys(Framer& framer, int32_t count, int32_t step) {
    // Room for the whole run at once, but never less than double: scripts that add keys a few
    // at a time still grow the array geometrically.
    std::vector<FramerKey>& keys = framer.keys;
    int64_t room = kFramerKeyLimit - static_cast<int64_t>(keys.size());
    if (count > 0 && room > 0) {
        size_t wanted = keys.size() + static_cast<size_t>(count < room ? count : room);
        if (wanted > keys.capacity()) keys.reserve(std::max(wanted, 2 * keys.capacity()));
    }
    // Bounded by the key limit whatever the count: a huge count stops at the first refusal.
    for (int32_t i = 0; i < count; ++i)
        if (!appendKey(framer, step)) break;
}

void setKeyFrame(Framer& framer, int32_t key, int16_t frame) {
    if (FramerKey* k = keyAt(framer, key)) {
        k->frame = frame;
        framer.segment = 1;
    }
}

void setKeyPosition(Framer& framer, int32_t key, float x, float y, float z) {
    if (FramerKey* k = keyAt(framer, key)) {
        k->position[0] = x;
        k->position[1] = y;
        k->position[2] = z;
    }
}

void setKeyRotation(Framer& framer, int32_t key, float x, float y, float z) {
    if (FramerKey* k = keyAt(framer, key)) {
        k->rotation[0] = x;
        k->rotation[1] = y;
        k->rotation[2] = z;
    }
}

void startFramer(Framer& framer) {
    if (framer.keyCount < 2) return;
    if (!framer.prepared) {
        FramerKey end = framer.keys.back();
        end.frame = static_cast<int16_t>(framer.totalFrames + 1);
        framer.totalFrames = end.frame;
        framer.keys.push_back(end);
        framer.keyCount = static_cast<int16_t>(framer.keys.size());
    }
    computeKeyTangents(framer, &FramerKey::position, &FramerKey::positionTangent,
                    framer.positionTension);
    computeKeyTangents(framer, &FramerKey::rotation, &FramerKey::rotationTangent,
                    framer.rotationTension);
    framer.prepared = 1;
    framer.active = 1;
    framer.currentFrame = 0;
    framer.segment = 1;
}

int stepFramer(Framer& framer, uint32_t now) {
    if (!framer.active) return 0;
    if (!takeTimedStep(framer.nextTime, now, framer.frameTime)) return 0;
    if (!framer.prepared) startFramer(framer);
    if (framer.currentFrame >= framer.totalFrames) {
        if (!framer.loop) {
            framer.active = 0;
            return 0;
        }
        startFramer(framer);
    }
    // Fewer than two keys: nothing to play (an "active" framer that was never started).
    if (!framer.prepared) return 0;

    // The segment that starts at the last key on or before the current frame: the first key
    // from 1 on whose frame is above the current one (never past the last key). A key on
    // this very frame is shown on it, and of two keys on one frame (a cut) the later, so a
    // cut keyed at frame 10 shows on frame 10 and a cut at the end is seen. That index never
    // decreases while the frame grows, so the search goes on from where it stopped.
    const FramerKey* keys = framer.keys.data();
    int last = framer.keyCount - 1;
    int i = framer.segment < 1 ? 1 : (framer.segment > last ? last : framer.segment);
    while (i < last && keys[i].frame <= framer.currentFrame) ++i;
    framer.segment = i;

    const FramerKey& from = keys[i - 1];
    const FramerKey& to = keys[i];
    int32_t span = static_cast<int32_t>(to.frame) - from.frame;
    // Two keys on one frame: the later key's pose, not 0/0.
    float t = span == 0 ? 1.0f : static_cast<float>(framer.currentFrame - from.frame) / span;
    float t2 = t * t, t3 = t2 * t;
    float h1 = 1 - 3 * t2 + 2 * t3, h2 = 3 * t2 - 2 * t3, h3 = t - 2 * t2 + t3, h4 = t3 - t2;
    for (int axis = 0; axis < 3; ++axis) {
        framer.pose.position[axis] = h1 * from.position[axis] + h2 * to.position[axis] +
                                     h3 * from.positionTangent[axis] +
                                     h4 * to.positionTangent[axis];
        if (!framer.freeAngle)
            framer.pose.rotation[axis] = h1 * from.rotation[axis] + h2 * to.rotation[axis] +
                                         h3 * from.rotationTangent[axis] +
                                         h4 * to.rotationTangent[axis];
    }
    framer.currentFrame += 1;
    return 1;
}

void applyFramerPose(Engine& engine, const Framer& framer) {
    const float* p = framer.pose.position;
    const float* r = framer.pose.rotation;
    if (framer.target < 0) {
        if (framer.freeAngle)
            setCameraPosition(engine, p[0], p[1], p[2]);
        else
            setCameraPose(engine, p, r);
        return;
    }
    SceneObject* object = objectAt(engine, framer.target);
    if (!object) return;
    object->position[0] = p[0];
    object->position[1] = p[1];
    object->position[2] = -p[2];
    if (!framer.freeAngle) {
        object->rotation[0] = r[0];
        object->rotation[1] = r[1];
        object->rotation[2] = -r[2];
    }
    updateTransform(*object);
    object->dirty = 1;
}

void updateFramers(Engine& engine) {
    int count = framerCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        Framer* framer = framerAt(engine, slot);
        if (framer && stepFramer(*framer, engine.frameTime)) applyFramerPose(engine, *framer);
    }
}

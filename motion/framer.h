// Keyframe paths (script kind cFramer): a list of keys, each a frame number with a position
// and a rotation, that drives one scene object or the camera. Once started, the per-frame
// scene update produces one animation frame every `frameTime` milliseconds and applies the
// interpolated pose to the target.
//
// Interpolation is a cubic Hermite spline. Inner tangents are Catmull-Rom differences scaled by
// a tension; the first key's tangent is its own position (so a path far from the origin bends
// away from it at the start) and the last key the script placed is reached with a zero tangent
// (startFramer appends a copy of it one frame later, which makes the path ease in).
//
// Keys hold script coordinates; applying them flips the axes as objects and the camera store
// them (see applyFramerPose). Key numbers and frames are 16-bit: keys that would take the count
// or a frame out of that range are not added, so there is always room for the end key.
//
// Stepping costs the same whatever the key count: the segment found for the last frame is
// kept, since the frame only moves forward (or restarts at 0, which resets it).
//
// Framers live in the Framer range of the collection table. Render thread only.
#pragma once
#include <cstdint>
#include <vector>

struct Engine;

constexpr int kFramerSlots = 199;
// Keys the script may add: one less than the 16-bit count, for the end key startFramer adds.
constexpr int kFramerKeyLimit = 32766;
// The highest frame a script key may take; the end key goes one frame later.
constexpr int kFramerFrameLimit = 32766;

struct FramerKey {
    int16_t frame = 0;
    float position[3] = {0, 0, 0};  // script coordinates
    float rotation[3] = {0, 0, 0};  // degrees, script coordinates
    float positionTangent[3] = {0, 0, 0};
    float rotationTangent[3] = {0, 0, 0};
};

// The pose stepFramer produced last, in script coordinates.
struct FramerPose {
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
};

struct Framer {
    uint8_t active = 0;
    uint8_t loop = 0;
    int32_t frameTime = 10;  // ms per animation frame
    int32_t target = -1;     // object entry; negative: the camera
    Engine* engine = nullptr;
    int32_t nextTime = 0;  // tick at which the next frame is due (compared wrapping)
    std::vector<FramerKey> keys;
    uint8_t freeAngle = 0;
    float positionTension = 0.7f;
    float rotationTension = 0.7f;
    int16_t keyCount = 0;
    int16_t totalFrames = 0;
    uint8_t prepared = 0;
    int32_t currentFrame = 0;

    int32_t segment = 1;  // the key the last frame was found before (see the top of this file)
    FramerPose pose;
};

// The framer of entry `slot`, null when the entry is empty or outside the range.
Framer* framerAt(Engine& engine, int slot);
int framerCount(const Engine& engine);

// `new cFramer (target)`: an inactive framer without keys in the lowest empty entry; its
// entry, or -1 when all are occupied.
int createFramer(Engine& engine, int32_t target);

// "addkey": one key with zero pose, at frame 0 for the first key, else `totalFrames` + step
// (which becomes the new `totalFrames`). Nothing is added past the 16-bit limits.
void addKey(Framer& framer, int32_t step);
// "total": `count` times addKey(step); a count of 0 or less adds nothing.
void addKeys(Framer& framer, int32_t count, int32_t step);
// "frames", "move", "rotate": change key k when 0 <= k < keyCount.
void setKeyFrame(Framer& framer, int32_t key, int16_t frame);
void setKeyPosition(Framer& framer, int32_t key, float x, float y, float z);
void setKeyRotation(Framer& framer, int32_t key, float x, float y, float z);

// "start": appends the end key once, computes the tangents and plays from frame 0 (needs two
// keys; does nothing with fewer).
void startFramer(Framer& framer);
// One animation frame when it is due at `now`: 1 when a new pose is in `framer.pose`.
int stepFramer(Framer& framer, uint32_t now);
// The pose onto the target: an object (z axis flipped), or the camera.
void applyFramerPose(Engine& engine, const Framer& framer);

// Every framer below the count, in entry order: step and apply (the first per-frame step).
void updateFramers(Engine& engine);

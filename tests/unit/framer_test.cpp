// Keyframe paths without a window: keys and their limits, the tangents and poses against a
// direct Hermite evaluation, playing, looping, pausing, the axis conventions of objects and the
// camera, the per-frame timing with a virtual tick, and the kind-8, new, delete and status
// requests.
#include "motion/framer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

// The one request kind written out here. It carries the path commands, while creating, deleting
// and status go through `kNewKind`, `kDeleteKind` and `kStatusKind`.
constexpr uint8_t kFramerKind = 8;

// Fixture that drives paths either through script requests or by calling the motion functions
// directly on the `Framer` in a slot. The engine belongs to the base class; time moves only when a
// test writes `frameTime` or passes its own tick to `stepFramer`.
class Framers : public CommandRequests {
  protected:
    // Returns the slot of the new path, or -1 once all `kFramerSlots` are taken. A `target` of 0
    // or more is an object slot and -1 is the camera.
    int newFramer(float target) { return request(kNewKind, "cFramer", target, -1); }
    void framer(const char* name, int slot, float a1 = 0, float a2 = 0, float a3 = 0,
                float a4 = 0) {
        // The result is 0 for ignored requests too, such as one with a key index out of range, so
        // a test has to look at the path itself to learn whether a command took effect.
        EXPECT_EQ(request(kFramerKind, name, float(slot), a1, a2, a3, a4), 0) << name;
    }
    // The slot must hold a path, because the pointer is dereferenced unchecked.
    Framer& at(int slot) { return *framerAt(*engine, slot); }

    SceneObject& addObject(int slot) {
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->active = 1;
        // Cleared so that a test can see the path's movement set it again.
        object->dirty = 0;
        // Hands the raw pointer to the collection together with its release function; the tests do
        // not delete the object themselves.
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return *object;
    }

    // One pass of the frame function's animation step at tick `now`.
    void frameAt(uint32_t now) {
        // The tick has to be in place before the update, which takes its time from the engine.
        engine->frameTime = now;
        updateScene(*engine);
    }
};

// The path as a direct evaluation of its definition, in double: the end key appended, the
// tangents from the keys, a linear search for the segment, the Hermite weights.
struct ReferencePath {
    // Frames of the placed keys in ascending order, without the end key. At least one key is
    // needed, since both `at` and `totalFrames` read the last one.
    std::vector<int> frames;
    std::vector<std::array<double, 3>> values;
    double tension;

    // Works on copies of the keys, so the appended end key stays out of the members and every call
    // starts from the placed keys alone.
    std::array<double, 3> at(int frame) const {
        std::vector<int> f = frames;
        auto v = values;
        // The end key lies one frame after the last placed key with the same values: keys at 0, 50
        // and 100 get an end key at 101.
        f.push_back(totalFrames() + 1);
        v.push_back(v.back());
        int n = static_cast<int>(f.size());
        // Only the inner keys get a difference of their neighbours. With three placed keys n is 4
        // and the loop covers key 1 alone; key 2, the last placed one, keeps the zero set here,
        // while the first and the end key use their own values as tangents.
        std::vector<std::array<double, 3>> tangent(n, {0, 0, 0});
        tangent[0] = v[0];
        tangent[n - 1] = v[n - 1];
        for (int k = 1; k <= n - 3; ++k)
            for (int a = 0; a < 3; ++a) tangent[k][a] = (v[k + 1][a] - v[k - 1][a]) * tension;
        // The segment from the last key on or before the frame.
        int i = 1;
        while (i < n - 1 && f[i] <= frame) ++i;
        // After the search f[i - 1] is the last key on or before the frame. For keys at 0, 10, 10,
        // 20 and frame 10 the search stops at i = 3, so t is 0 from the second key at 10. The 1.0
        // keeps a segment of no length from dividing by zero.
        double t = f[i] == f[i - 1] ? 1.0 : double(frame - f[i - 1]) / (f[i] - f[i - 1]);
        // At t = 0 only h1 is 1 and at t = 1 only h2 is 1, the others being 0, so the path passes
        // exactly through its keys and the tangents shape only what lies between.
        double h1 = 1 - 3 * t * t + 2 * t * t * t, h2 = 3 * t * t - 2 * t * t * t;
        double h3 = t - 2 * t * t + t * t * t, h4 = t * t * t - t * t;
        std::array<double, 3> out;
        for (int a = 0; a < 3; ++a)
            out[a] = h1 * v[i - 1][a] + h2 * v[i][a] + h3 * tangent[i - 1][a] + h4 * tangent[i][a];
        return out;
    }
    // The last placed key's frame. The path's own `totalFrames` is one higher after a start,
    // because it then includes the end key.
    int totalFrames() const { return frames.back(); }
};

// Compares whole random paths with the reference. The fixed seed makes a failure repeatable; six
// rounds use each position tension twice, with 2, 5, 8, 11, 14 and 17 keys.
TEST_F(Framers, PosesFollowTheDirectHermiteEvaluationAtEveryFrame) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    std::uniform_int_distribution<int> step(0, 30);  // 0 puts two keys on one frame
    const float tensions[] = {0.7f, 0.0f, 1.5f};
    for (int round = 0; round < 6; ++round) {
        Framer& path = at(newFramer(-1));
        path.positionTension = tensions[round % 3];
        path.rotationTension = 0.3f;
        ReferencePath position{{}, {}, path.positionTension};
        ReferencePath rotation{{}, {}, path.rotationTension};
        int keys = 2 + round * 3;
        for (int k = 0; k < keys; ++k) {
            addKey(path, step(random));
            float p[3] = {coordinate(random), coordinate(random), coordinate(random)};
            float r[3] = {coordinate(random), coordinate(random), coordinate(random)};
            setKeyPosition(path, k, p[0], p[1], p[2]);
            setKeyRotation(path, k, r[0], r[1], r[2]);
            // Taken from the path rather than summed up here, so this test checks the
            // interpolation and not the placing of keys. It must happen before the start, which
            // appends the end key.
            position.frames.push_back(path.keys[k].frame);
            rotation.frames.push_back(path.keys[k].frame);
            position.values.push_back({p[0], p[1], p[2]});
            rotation.values.push_back({r[0], r[1], r[2]});
        }
        startFramer(path);
        uint32_t now = engine->frameTime;
        // Runs from frame 0 up to and including the last placed key's frame. The tick advances by
        // 10 ms because each call is expected to show a new frame.
        for (int frame = 0; frame < position.totalFrames() + 1; ++frame, now += 10) {
            ASSERT_EQ(stepFramer(path, now), 1) << "round " << round << " frame " << frame;
            auto expected = position.at(frame);
            auto expectedRotation = rotation.at(frame);
            for (int a = 0; a < 3; ++a) {
                ASSERT_TRUE(std::isfinite(path.pose.position[a]));
                // The pose is in float and the reference in double, with coordinates up to 500, so
                // they agree only within a tolerance.
                EXPECT_NEAR(path.pose.position[a], expected[a], 1e-2)
                    << "round " << round << " frame " << frame << " axis " << a;
                EXPECT_NEAR(path.pose.rotation[a], expectedRotation[a], 1e-2);
            }
        }
        EXPECT_EQ(stepFramer(path, now), 0) << "the path ends after its last frame";
        EXPECT_EQ(path.active, 0);
    }
}

// The second argument of `addKey` is a step from the previous key, not a frame: 0, 50 and 50 land
// on 0, 50 and 100. No object is needed in slot 0, since the path is stepped directly.
TEST_F(Framers, KeysAtFramesZeroFiftyHundredPlayFramesZeroToHundredAndStop) {
    Framer& path = at(newFramer(0));
    addKey(path, 0);
    addKey(path, 50);
    addKey(path, 50);
    ASSERT_EQ(path.keyCount, 3);
    EXPECT_EQ(path.keys[1].frame, 50);
    EXPECT_EQ(path.keys[2].frame, 100);
    setKeyPosition(path, 2, 7, 8, 9);
    startFramer(path);
    ASSERT_EQ(path.keyCount, 4);
    EXPECT_EQ(path.keys[3].frame, 101);
    EXPECT_EQ(path.keys[3].position[2], 9) << "the end key repeats the last one";
    EXPECT_EQ(path.totalFrames, 101);

    // Key 0 leaves along its own position; the last placed key is reached with zero tangent.
    setKeyPosition(path, 0, 100, 0, 0);
    // Key 0 was moved after the first start, so this second start has to give it a tangent for the
    // new position without adding another end key.
    startFramer(path);
    EXPECT_EQ(path.keyCount, 4) << "the end key is appended once";
    EXPECT_EQ(path.keys[0].positionTangent[0], 100);
    EXPECT_EQ(path.keys[2].positionTangent[2], 0);
    EXPECT_EQ(path.keys[3].positionTangent[2], 9);

    int frames = 0;
    // The call that finds the path finished returns 0 and is not counted; the pose of frame 100 is
    // left standing.
    for (uint32_t now = 1000; stepFramer(path, now) == 1; now += 10) ++frames;
    EXPECT_EQ(frames, 101) << "frames 0 ... 100 are shown";
    EXPECT_EQ(path.pose.position[2], 9);
    EXPECT_EQ(path.active, 0);
}

// The two keys lie at 0 and 10, so eleven steps show frames 0 to 10 and the twelfth must wrap.
// `currentFrame` names the next frame to show, hence 1 right after key 0 has been shown again, and
// three keys are the two placed ones plus a single end key.
TEST_F(Framers, LoopRestartsAtKeyZeroWithoutAnotherEndKey) {
    Framer& path = at(newFramer(0));
    addKeys(path, 2, 10);
    setKeyPosition(path, 0, 1, 0, 0);
    setKeyPosition(path, 1, 5, 0, 0);
    path.loop = 1;
    startFramer(path);
    uint32_t now = 1000;
    for (int frame = 0; frame <= 10; ++frame, now += 10) ASSERT_EQ(stepFramer(path, now), 1);
    EXPECT_FLOAT_EQ(path.pose.position[0], 5);
    ASSERT_EQ(stepFramer(path, now), 1) << "a looping path goes on";
    EXPECT_FLOAT_EQ(path.pose.position[0], 1) << "back at key 0";
    EXPECT_EQ(path.keyCount, 3);
    EXPECT_EQ(path.currentFrame, 1);
}

TEST_F(Framers, ActivePausesAndResumesWithoutResettingTheFrame) {
    int slot = newFramer(0);
    addObject(0);
    // Three keys at 0, 25 and 50 make the path long enough not to end during this test.
    framer("total", slot, 3, 25);
    framer("start", slot);
    frameAt(2000);
    frameAt(2010);
    EXPECT_EQ(at(slot).currentFrame, 2);
    framer("active", slot, 0.7f);  // bool(int): 0.7 pauses
    frameAt(2020);
    EXPECT_EQ(request(kStatusKind, "cFramer", float(slot)), 0);
    EXPECT_EQ(at(slot).currentFrame, 2);
    framer("active", slot, 1);
    // The pause is not made up for: one pass after resuming moves the frame from 2 to 3 only.
    frameAt(2030);
    EXPECT_EQ(at(slot).currentFrame, 3) << "resumed where it stopped";
    framer("start", slot);
    EXPECT_EQ(at(slot).currentFrame, 0) << "start restarts";
}

// Gives an object and the camera the same pose, so that any difference in what they store comes
// from the axis conventions. Position 2, 3, 5 becomes 2, 3, -5 on the object and -2, -3, 5 on the
// camera; rotation 10, 20, 30 has its z negated on the object and its x on the camera.
TEST_F(Framers, ObjectsStoreZNegatedAndTheCameraStoresXAndYNegated) {
    SceneObject& object = addObject(4);
    int toObject = newFramer(4), toCamera = newFramer(-1);
    for (int slot : {toObject, toCamera}) {
        framer("addkey", slot, 0);
        framer("addkey", slot, 0);  // both keys at frame 0: the first frame shows key 1
        framer("position", slot, 1, 2, 3, 5);
        framer("rotation", slot, 1, 10, 20, 30);
        framer("start", slot);
    }
    // Frame 0 sits exactly on key 1, where the Hermite weights are 1 and 0, which is why the
    // checks below can compare for equality.
    frameAt(5000);
    EXPECT_EQ(object.position[0], 2);
    EXPECT_EQ(object.position[1], 3);
    EXPECT_EQ(object.position[2], -5);
    EXPECT_EQ(object.rotation[0], 10);
    EXPECT_EQ(object.rotation[2], -30);
    EXPECT_EQ(object.modelMatrix[14], -5) << "the transform follows";
    EXPECT_EQ(object.dirty, 1);
    EXPECT_EQ(engine->cameraPosition[0], -2);
    EXPECT_EQ(engine->cameraPosition[1], -3);
    EXPECT_EQ(engine->cameraPosition[2], 5);
    EXPECT_EQ(engine->cameraRotation[0], -10);
    EXPECT_EQ(engine->cameraRotation[1], 20);
    EXPECT_EQ(engine->cameraRotation[2], 30);
    EXPECT_EQ(request(kStatusKind, "cCamPZ"), 5);
}

TEST_F(Framers, FreeAngleMovesWithoutTurning) {
    SceneObject& object = addObject(0);
    // The angles 45 and 33 differ from the keys' 90, so any turning by the path would show.
    object.rotation[1] = 45;
    engine->cameraRotation[1] = 33;
    for (float target : {0.0f, -1.0f}) {
        int slot = newFramer(target);
        framer("addkey", slot, 0);
        framer("addkey", slot, 4);
        framer("rotation", slot, 1, 90, 90, 90);
        framer("position", slot, 1, 0, 0, 8);
        framer("freeangle", slot, 0.5f);  // bool(float): 0.5 is on
        framer("start", slot);
    }
    // Ten passes are more than the five frames 0 to 4, so both paths have ended on their last key,
    // z = 8, which the object stores negated.
    for (uint32_t now = 2000; now < 2100; now += 10) frameAt(now);
    EXPECT_EQ(object.position[2], -8);
    EXPECT_EQ(object.rotation[1], 45);
    EXPECT_EQ(engine->cameraPosition[2], 8);
    EXPECT_EQ(engine->cameraRotation[1], 33);
}

TEST_F(Framers, TotalAddsKeysOnEqualStepsAndTheKeyCommandsCheckTheKeyIndex) {
    int slot = newFramer(0);
    framer("total", slot, 3, 25);
    framer("totalkeys", slot, 1, 25);
    Framer& path = at(slot);
    ASSERT_EQ(path.keyCount, 4);
    const int16_t expected[] = {0, 25, 50, 75};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(path.keys[k].frame, expected[k]);
    // Keys 0 to 3 exist, so 4, -1 and 1e10 must change nothing. The last does not fit an int, and
    // converting it unchecked would be undefined behaviour.
    framer("frames", slot, 4, 10);
    framer("frames", slot, -1, 10);
    framer("move", slot, 4, 1, 1, 1);
    framer("rotate", slot, 1e10f, 1, 1, 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(path.keys[k].frame, expected[k]);
        EXPECT_EQ(path.keys[k].position[0], 0);
        EXPECT_EQ(path.keys[k].rotation[0], 0);
    }
    // Frames are 16 bits wide: 65537 - 65536 leaves 1.
    framer("frames", slot, 3, 65537);  // short
    EXPECT_EQ(path.keys[3].frame, 1);
    EXPECT_EQ(path.totalFrames, 75) << "setting a frame leaves the total";
    // Whole-number settings drop the fraction, 40.9 to 40 and 7.9 to 7, while "loop" counts any
    // nonzero value as on, so 0.5 gives 1.
    framer("speed", slot, 40.9f);
    framer("trimpos", slot, 0.25f);
    framer("trimangle", slot, 0.5f);
    framer("loop", slot, 0.5f);
    framer("object", slot, 7.9f);
    EXPECT_EQ(path.frameTime, 40);
    EXPECT_EQ(path.positionTension, 0.25f);
    EXPECT_EQ(path.rotationTension, 0.5f);
    EXPECT_EQ(path.loop, 1);
    EXPECT_EQ(path.target, 7);
}

TEST_F(Framers, KeyCountsAndFramesStayInSixteenBitsWhateverTheCount) {
    Framer& path = at(newFramer(0));
    addKeys(path, -5, 1);
    addKeys(path, 0, 1);
    EXPECT_EQ(path.keyCount, 0) << "a count of 0 or less adds nothing";

    // With a step of 1 from frame 0 the last key's frame is one less than the key count.
    addKeys(path, 2000000000, 1);  // returns: stops at the key limit
    EXPECT_EQ(path.keyCount, kFramerKeyLimit);
    EXPECT_EQ(path.totalFrames, kFramerKeyLimit - 1);
    addKey(path, 0);
    EXPECT_EQ(path.keyCount, kFramerKeyLimit);
    startFramer(path);
    EXPECT_EQ(path.keyCount, kFramerKeyLimit + 1) << "room was left for the end key";
    EXPECT_GT(path.keys.back().frame, 0) << "no wrap";

    Framer& wide = at(newFramer(0));
    addKeys(wide, 100, 1000);
    EXPECT_EQ(wide.keyCount, 33) << "frames 0 .. 32000; 33000 would leave 16 bits";
    EXPECT_EQ(wide.totalFrames, 32000);
    // 32000 + 766 is 32766, the highest frame a placed key may have: the end key one frame later
    // then takes 32767, the largest 16-bit value.
    addKey(wide, 766);
    EXPECT_EQ(wide.totalFrames, kFramerFrameLimit);
    startFramer(wide);
    EXPECT_EQ(wide.totalFrames, 32767);

    Framer& backwards = at(newFramer(0));
    addKeys(backwards, 10, -20000);
    EXPECT_EQ(backwards.keyCount, 2) << "frames 0 and -20000; -40000 would wrap";
}

TEST_F(Framers, KeyArraysGrowGeometricallyHoweverTheKeysArrive) {
    // One key, short runs and long runs, interleaved: a few dozen moves of the array at most,
    // never one per key or per run, and a huge count reserves no more than the key limit.
    Framer& path = at(newFramer(0));
    // Counts changes of the array's address. The first allocation counts as well, because `last`
    // starts out null.
    int moves = 0;
    const FramerKey* last = nullptr;
    // Three runs add 1 + 2 + 700 = 703 keys, so passing 20000 takes 87 runs, and one move per run
    // would far exceed the 30 allowed. The loop ends only while `kFramerKeyLimit` is at least
    // 20000, as adding stops at the limit.
    for (int run = 0; path.keyCount < 20000; ++run) {
        if (run % 3 == 0)
            addKey(path, 1);
        else
            addKeys(path, run % 3 == 1 ? 2 : 700, 1);
        if (path.keys.data() != last) ++moves;
        last = path.keys.data();
    }
    EXPECT_LE(moves, 30);
    Framer& huge = at(newFramer(0));
    addKeys(huge, 2000000000, 1);
    EXPECT_LE(huge.keys.capacity(), size_t(kFramerKeyLimit) + 1);
}

// Keys 0, 1 and 2 share frame 0 and key 3 lies on frame 2. Each z is its key's index, so the z of
// the pose tells which key was shown; the second step then checks frame 1, between keys 2 and 3.
TEST_F(Framers, KeysOnOneFrameGiveTheLaterPoseNotNaN) {
    Framer& path = at(newFramer(-1));
    addKeys(path, 3, 0);  // every key on frame 0
    addKey(path, 2);
    for (int k = 0; k < 4; ++k) setKeyPosition(path, k, 1, 2, float(k));
    startFramer(path);
    ASSERT_EQ(stepFramer(path, 1000), 1);
    for (float c : path.pose.position) EXPECT_TRUE(std::isfinite(c));
    EXPECT_EQ(path.pose.position[2], 2) << "frame 0: the last of the keys on frame 0";
    ASSERT_EQ(stepFramer(path, 1010), 1);
    for (float c : path.pose.position) EXPECT_TRUE(std::isfinite(c));
}

// A cut (two keys on one frame) shows on its own frame, as a script switching at that frame's
// time does, also at the end of a path, where the camera is left on the last key.
TEST_F(Framers, ACutShowsOnItsOwnFrameAndACutAtTheEndIsSeen) {
    struct Case {
        const char* name;
        std::vector<int> steps;  // addkey steps: the last key lands on frame 10
        std::vector<float> x;    // key positions
    } cases[] = {
        {"cut at frame 10", {0, 10, 0, 10}, {1, 1, 5, 5}},
        {"cut at the end", {0, 10, 0}, {1, 1, 5}},
        {"no cut", {0, 10}, {1, 5}},
    };
    uint32_t now = 40000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new path is due at the tick of its creation, so the engine's tick must match the first
        // pass of this case.
        engine->frameTime = now;
        int slot = newFramer(-1);
        framer("speed", slot, 40);
        for (int step : c.steps) framer("addkey", slot, float(step));
        for (std::size_t k = 0; k < c.x.size(); ++k) framer("position", slot, float(k), c.x[k]);
        framer("start", slot);
        for (int frame = 0; frame <= 9; ++frame, now += 40) frameAt(now);
        // The camera stores x negated, so x = 5 reads as -5. The closest case is the one without a
        // cut: at t = 0.9 it gives 0.028 * 1 + 0.972 * 5 + 0.009 * 1 = 4.897, about 0.10 away and
        // so outside the 0.05.
        EXPECT_GT(std::fabs(engine->cameraPosition[0] + 5), 0.05f) << "frame 9: not yet";
        frameAt(now);
        EXPECT_EQ(engine->cameraPosition[0], -5) << "frame 10: the key of frame 10";
        // Runs to frame 39, well past the longest path here, whose last key is at frame 20.
        for (int frame = 11; frame < 40; ++frame) frameAt(now += 40);
        now += 40;
        EXPECT_EQ(at(slot).active, 0) << "the path has ended";
        EXPECT_EQ(engine->cameraPosition[0], -5) << "on its last key";
        request(kDeleteKind, "cFramer", float(slot));
    }
}

// "start" shows frame 0 on the frame it lands in, also when the track was playing and its
// next frame was not yet due: the pose is that of the start's time, not one frame later.
TEST_F(Framers, StartShowsFrameZeroOnTheFrameItLandsIn) {
    int slot = newFramer(-1);
    framer("speed", slot, 80);
    framer("addkey", slot, 0);
    framer("addkey", slot, 10);
    framer("position", slot, 0, 1);
    framer("position", slot, 1, 5);
    framer("start", slot);
    // At 80 ms per frame, passes every 40 ms show frames at 3000, 3080 and 3160.
    for (uint32_t now = 3000; now <= 3200; now += 40) frameAt(now);  // next due at 3240
    ASSERT_GT(at(slot).currentFrame, 1);
    framer("start", slot);
    // Before the old due time of 3240, so the pose appears only if the start made the path due
    // anew. With the old schedule kept, frame 1 would also show too early at 3260.
    frameAt(3220);
    EXPECT_EQ(at(slot).currentFrame, 1) << "frame 0 shown";
    EXPECT_EQ(engine->cameraPosition[0], -1) << "on key 0";
    frameAt(3260);
    EXPECT_EQ(at(slot).currentFrame, 1) << "frame 1 is due a whole speed later";
    frameAt(3300);
    EXPECT_EQ(at(slot).currentFrame, 2);
}

TEST_F(Framers, EmptyOrShortPathsNeverPlay) {
    Framer& empty = at(newFramer(-1));
    // Set by hand to reach the check in `stepFramer` itself, without going through a start; `loop`
    // is on so that restarting an empty path is covered too.
    empty.active = 1;
    empty.loop = 1;
    EXPECT_EQ(stepFramer(empty, 1000), 0) << "no keys: nothing to interpolate";
    addKey(empty, 5);
    // One key is not enough to play: the start leaves the path unprepared and stepping it returns
    // 0.
    startFramer(empty);
    EXPECT_EQ(empty.prepared, 0);
    EXPECT_EQ(stepFramer(empty, 1100), 0);
}

// The object in slot 0 and the camera stand by as the things a wrong target might move. The check
// that the first path advanced shows that their zero positions do not come from paths standing
// still.
TEST_F(Framers, TargetsPastTheObjectsDriveNothing) {
    SceneObject& object = addObject(0);
    for (float target : {199.0f, 5000.0f, 70000.0f}) {
        int slot = newFramer(target);
        framer("total", slot, 2, 1);
        framer("position", slot, 1, 9, 9, 9);
        framer("start", slot);
    }
    for (uint32_t now = 2000; now < 2100; now += 10) frameAt(now);
    EXPECT_GT(at(0).currentFrame, 0) << "the paths played";
    EXPECT_EQ(object.position[0], 0);
    EXPECT_EQ(engine->cameraPosition[0], 0);
}

TEST_F(Framers, OneFramePerIntervalAcrossTheWrapOfTheTick) {
    // The second start crosses the sign bit and the third wraps to 0, both after 16 ms. From
    // 0xFFFFFFFA the next due tick is 4, and a plain `now >= next` would already hold at
    // 0xFFFFFFFB and show a frame on every call until the wrap.
    const uint32_t starts[] = {0u, 0x7FFFFFF0u, 0xFFFFFFF0u};
    for (uint32_t start : starts) {
        engine->frameTime = start;
        int slot = newFramer(-1);
        Framer& path = at(slot);
        // Keys 1000 frames apart keep the path from ending within the 100 ticks. Called every
        // millisecond, it shows a frame at t = 0, 10, ... 90, ten in all.
        addKeys(path, 2, 1000);
        startFramer(path);
        path.frameTime = 10;
        int frames = 0;
        for (uint32_t t = 0; t < 100; ++t) frames += stepFramer(path, start + t);
        EXPECT_EQ(frames, 10) << "start " << start;
        request(kDeleteKind, "cFramer", float(slot));
    }
}

// A path shows at most one animation frame per drawn frame and never catches up, so a tour
// of 100 frames at `speed` 10 lasts 1 s only while frames come at least every 10 ms; with a
// fixed frame step it lasts the same on every run, its planned length when `speed` is a
// multiple of the step.
TEST_F(Framers, ATourStretchesWhenFramesComeSlowerThanItsSpeed) {
    struct Case {
        uint32_t frameStep;
        int speed;
        uint32_t lastPoseAfter;  // ms from the first pose to the last (frame 100)
    } cases[] = {
        {10, 10, 1000}, {5, 10, 1000}, {50, 10, 5000}, {10, 20, 2000}, {10, 25, 3000},
    };
    // The 100 intervals between first and last pose each last until the first pass at or after the
    // due time. At speed 25 with passes every 10 ms that is 30 ms, since the next interval counts
    // from the pass that showed the frame, giving 3000 and not 2500.
    for (const Case& c : cases) {
        // Set back for each case, because the previous one left a later tick and a path created at
        // that tick would not be due at 1000.
        engine->frameTime = 1000;
        int slot = newFramer(-1);
        framer("addkey", slot, 0);
        framer("addkey", slot, 100);
        framer("speed", slot, float(c.speed));
        framer("start", slot);
        uint32_t first = 0, last = 0;
        // The upper bound on the tick turns a path that does not end into a failed check instead
        // of an endless loop.
        for (uint32_t now = 1000; at(slot).active && now < 100000; now += c.frameStep) {
            // A shown pose is recognised by `currentFrame` going up by one across the pass; going
            // from 0 to 1 marks the first pose.
            int before = at(slot).currentFrame;
            frameAt(now);
            int shown = at(slot).currentFrame - before;
            EXPECT_LE(shown, 1) << "at most one frame per drawn frame";
            if (shown == 1 && before == 0) first = now;
            if (shown == 1) last = now;
        }
        EXPECT_EQ(last - first, c.lastPoseAfter)
            << "frames every " << c.frameStep << " ms, speed " << c.speed;
        request(kDeleteKind, "cFramer", float(slot));
    }
}

TEST_F(Framers, NewDeleteAndStatusAddressOnlyFramerEntries) {
    EXPECT_EQ(newFramer(3), 0);
    EXPECT_EQ(newFramer(-1), 1);
    EXPECT_EQ(at(0).target, 3);
    EXPECT_EQ(at(1).target, -1);
    EXPECT_EQ(at(0).nextTime, 1000) << "due at its creation";
    EXPECT_EQ(framerCount(*engine), 2);
    framer("total", 1, 2, 5);
    framer("start", 1);
    EXPECT_EQ(request(kStatusKind, "cFramer", 1), 1);
    EXPECT_EQ(request(kStatusKind, "cFramer", 0), 0);
    // NAN needs its own case: every ordered comparison with it is false, so a check for "below 0
    // or past the end" alone would let it through.
    for (float index : {-1.0f, 199.0f, 1e9f, NAN}) {
        EXPECT_EQ(request(kStatusKind, "cFramer", index), 0);
        EXPECT_EQ(request(kDeleteKind, "cFramer", index), 0);
    }
    EXPECT_EQ(framerCount(*engine), 2);
    EXPECT_EQ(request(kDeleteKind, "cFramer", 1), 1);
    EXPECT_EQ(framerCount(*engine), 1);
    EXPECT_EQ(request(kDeleteKind, "cFramer", 0), 1);
    EXPECT_EQ(framerCount(*engine), 0);
    EXPECT_EQ(request(kFramerKind, "start", 0), 0) << "an empty entry is ignored";

    // Both earlier paths are deleted by now, so their slots must be given out again, lowest first,
    // until the table is full.
    for (int i = 0; i < kFramerSlots; ++i) ASSERT_EQ(newFramer(-1), i);
    EXPECT_EQ(newFramer(-1), -1);
}

}  // namespace

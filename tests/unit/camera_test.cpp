// The camera controller without a window: the scene commands that set the camera and the
// orbit, walking and turning by key and wheel, mouse drags in their three modes, and the
// collision of walking with hand-placed boxes.
#include "motion/camera.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "app/input.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "motion/collision.h"
#include "objects/scene_object.h"
#include "platform/window.h"

using namespace commands;
using platform::MessageType;

namespace {

// Command kind that `scene` hands to `executeCommand`. Object commands go through kind 1 instead,
// with the object's slot as their first argument, so the last test calls `executeCommand` itself.
constexpr uint8_t kSceneKind = 0;

// Fixture that gives each test a fresh engine and drives it from outside, by commands, window
// messages or direct calls to the collision code. Results are read from `cameraPosition`, which is
// the negated eye: an eye at stored z -30 reads as translation z 30. Keeping the two signs apart
// is the main care needed when adding a case.
class Camera : public ::testing::Test {
  protected:
    // `running` must be set before keys are sent, because walking is refused while the engine is
    // stopped.
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->running = 1;
        engine->mouseCamera = 1;
    }

    // Runs one scene command and requires it to be known and to report 0. Unused arguments go in
    // as 0, so a test that leaves one out is really passing zero.
    void scene(const char* name, float a0 = 0, float a1 = 0, float a2 = 0) {
        const float arguments[5] = {a0, a1, a2, 0, 0};
        // Starts at a value no command here should return, so the check for 0 below also proves
        // that the command wrote its result.
        int32_t result = 777;
        EXPECT_EQ(executeCommand(*engine, kSceneKind, name, arguments, result), 0) << name;
        EXPECT_EQ(result, 0);
    }
    // Calls the handler directly, without SDL's queue, so the effect is complete when this returns
    // and can be checked on the next line.
    void send(MessageType type, uint32_t wParam = 0, uint32_t lParam = 0) {
        handleWindowMessage(engine.get(), {type, wParam, lParam});
    }
    // The whole drag arrives as one move, so the handler sees the full difference at once: (100,
    // 100) to (110, 95) is +10 across and -5 down. The release carries position 0, which must not
    // count as a further movement.
    void drag(int fromX, int fromY, int toX, int toY) {
        send(MessageType::LeftButtonDown, 0, platform::packPosition(fromX, fromY));
        send(MessageType::MouseMove, 0, platform::packPosition(toX, toY));
        send(MessageType::LeftButtonUp);
    }
    // Compares the stored translation, not the eye; the tolerance absorbs the rounding of sines
    // and cosines.
    void expectTranslation(float x, float y, float z, const char* what = "") {
        EXPECT_NEAR(engine->cameraPosition[0], x, 1e-3) << what;
        EXPECT_NEAR(engine->cameraPosition[1], y, 1e-3) << what;
        EXPECT_NEAR(engine->cameraPosition[2], z, 1e-3) << what;
    }
    void expectRotation(float x, float y, float z, const char* what = "") {
        EXPECT_NEAR(engine->cameraRotation[0], x, 1e-3) << what;
        EXPECT_NEAR(engine->cameraRotation[1], y, 1e-3) << what;
        EXPECT_NEAR(engine->cameraRotation[2], z, 1e-3) << what;
    }

    // An object of one group whose box spans lo..hi around its position (stored axes).
    SceneObject& addBox(int slot, float lo, float hi, float x = 0, float y = 0, float z = 0) {
        // The collection takes this object over, with `releaseObject` to free it. The returned
        // reference therefore holds only until the slot is removed or its kind released.
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->active = 1;
        MeshGroup group;
        // Two opposite corners are enough to give an unturned box its extent. `addBlock` replaces
        // them with all eight, which a turned box needs.
        group.vertices = {lo, lo, lo, hi, hi, hi};
        group.vertexCount = 2;
        object->groups.push_back(group);
        object->groupCount = 1;
        object->position[0] = x;
        object->position[1] = y;
        object->position[2] = z;
        computeBounds(*object);
        updateTransform(*object);
        // Cleared after the setup so that a later `dirty` of 1 can only come from the command or
        // drag under test.
        object->dirty = 0;
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return *object;
    }

    // An object of one group spanning lo..hi (any fractions) about its origin, placed at
    // `position` and turned by `rotation` (stored axes).
    SceneObject& addBlock(int slot, std::array<float, 3> lo, std::array<float, 3> hi,
                          std::array<float, 3> position = {0, 0, 0},
                          std::array<float, 3> rotation = {0, 0, 0}) {
        // Borrows the registration and ownership from `addBox` with an empty extent, then replaces
        // the geometry; the bounds and the transform must be computed again afterwards.
        SceneObject& object = addBox(slot, 0, 0);
        MeshGroup& group = object.groups[0];
        group.vertices.clear();
        // Bit `axis` of `corner` picks the high or low end on that axis: corner 5, binary 101,
        // takes high x, low y and high z.
        for (int corner = 0; corner < 8; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                group.vertices.push_back((corner >> axis) & 1 ? hi[axis] : lo[axis]);
        group.vertexCount = 8;
        for (int axis = 0; axis < 3; ++axis) {
            object.position[axis] = position[axis];
            object.rotation[axis] = rotation[axis];
        }
        computeBounds(object);
        updateTransform(object);
        return object;
    }
    // The eye (the negated translation).
    float eye(int axis) const { return -engine->cameraPosition[axis]; }
    // Puts the eye at a point in stored axes without going through the `position` command, which
    // flips the sign of z.
    void placeEye(float x, float y, float z) {
        const float translation[3] = {-x, -y, -z};
        storeCameraTranslation(*engine, translation);
    }

    std::unique_ptr<Engine> engine;
};

// Whether `point` lies strictly within 1 of the extent of the vertices, in the world, of a
// group of some active object: where walking must never leave the eye.
bool tooCloseToAnObject(Engine& engine, const float point[3]) {
    // Works the extent out from the vertices and the model matrix instead of reading
    // `worldBounds`, so an error in the stored bounds cannot hide itself from the tests that use
    // this.
    for (int slot = 0; slot < objectCount(engine); ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object || !object->active) continue;
        for (const MeshGroup& group : object->groups) {
            float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
            // The matrix is column by column: elements 12 to 14 hold the translation, and
            // `m[row]`, `m[4 + row]` and `m[8 + row]` weight x, y and z.
            const float* m = object->modelMatrix;
            for (int v = 0; v < group.vertexCount; ++v) {
                const float* p = &group.vertices[size_t(v) * 3];
                for (int row = 0; row < 3; ++row) {
                    float world =
                        m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
                    lo[row] = std::min(lo[row], world);
                    hi[row] = std::max(hi[row], world);
                }
            }
            // All three axes must agree before the point counts as too close. The comparisons are
            // strict, so with a face at x 2 an eye at x 3 is allowed and one at 2.9 is not.
            bool inside = group.vertexCount > 0;
            for (int axis = 0; axis < 3; ++axis)
                inside = inside && point[axis] > lo[axis] - 1 && point[axis] < hi[axis] + 1;
            if (inside) return true;
        }
    }
    return false;
}

// The two commands differ in which signs they flip: `position` negates x and y and keeps z, while
// `rotation` negates only x. Both must mark objects, since a camera change alters how they are
// placed in view.
TEST_F(Camera, PositionAndRotationCommandsStoreTheCameraAxesAndMarkObjects) {
    SceneObject& object = addBox(0, -1, 1);
    scene("position", 1, 2, 3);
    expectTranslation(-1, -2, 3);
    EXPECT_EQ(object.dirty, 1);
    object.dirty = 0;
    scene("rotation", 10, 20, 30);
    expectRotation(-10, 20, 30);
    EXPECT_EQ(object.dirty, 1);
}

TEST_F(Camera, OrbitPlacesTheEyeOnItsSphereLookingAtTheOrigin) {
    SceneObject& object = addBox(0, -1, 1);
    // The stored translation becomes (0, -60, 80), whose length is the orbit's radius: the root of
    // 3600 + 6400 is 100.
    scene("position", 0, 60, 80);  // 100 from the origin
    object.dirty = 0;
    // The radius comes from where the camera already stands; the command supplies only the angles.
    // An argument of 0 corresponds to an orbit yaw of 90, which is why adding 90 next gives 180.
    scene("setspin", 0, 0);
    expectTranslation(0, 0, -100);
    expectRotation(0, 0, 0);
    EXPECT_NEAR(engine->orbit[2], 100, 1e-3);
    EXPECT_EQ(object.dirty, 1);

    scene("spincam", 90, 0);
    expectTranslation(-100, 0, 0, "yaw 180");
    expectRotation(0, -90, 0);
    // `spincam` adds to the current angles, so the yaw stays at 180. The horizontal distance
    // shrinks to 100 * cos 30 = 86.6025 and the height becomes 100 * sin 30 = 50.
    scene("spincam", 0, 30);
    expectTranslation(-86.6025f, 50, 0, "pitch 30: the eye below the origin");
    expectRotation(-30, -90, 0);
    EXPECT_NEAR(engine->orbit[0], 30, 1e-4);
    EXPECT_NEAR(engine->orbit[1], 180, 1e-4);
}

// Relies on the engine's starting values, a walking step of 10 and a turning step of 1, and on the
// arrow keys being bound from the start.
TEST_F(Camera, ArrowKeysWalkAlongTheViewAndTurn) {
    send(MessageType::KeyDown, 38);  // Up arrow: forward
    expectTranslation(0, 0, 10, "at zero rotation the eye moves towards stored -z");
    send(MessageType::KeyDown, 40);
    expectTranslation(0, 0, 0, "Down arrow: back");
    send(MessageType::KeyDown, 39);
    send(MessageType::KeyDown, 39);
    expectRotation(0, 2, 0, "right turns by mouseStep");
    send(MessageType::KeyDown, 37);
    expectRotation(0, 1, 0);

    engine->cameraRotation[1] = 90;
    send(MessageType::KeyDown, 38);
    expectTranslation(-10, 0, 0, "yaw 90: forward is stored +x for the eye");

    // Pitched down: forward also lowers the eye, unless vertical moves are off.
    engine->cameraPosition[0] = 0;
    // A step of 10 at pitch 30 splits into 10 * sin 30 = 5 of height and 10 * cos 30 = 8.66025
    // along z.
    engine->cameraRotation[0] = 30;
    engine->cameraRotation[1] = 0;
    send(MessageType::KeyDown, 38);
    expectTranslation(0, 5, 8.66025f);
    scene("vertical", 0.5f);  // bool(int): 0.5 turns it off
    // With vertical moves off, the height part is dropped but the horizontal part is not stretched
    // back to 10: z grows by another 8.66025 to 17.3205, and y stays at 5.
    send(MessageType::KeyDown, 38);
    expectTranslation(0, 5, 17.3205f);
}

TEST_F(Camera, SpeedAndRemappedKeysAndTheKeyboardSwitch) {
    // The first argument is the walking step, the second the turning step.
    scene("speed", 2, 5);
    // `key_dn` binds the key that walks forward and `key_up` the one that walks back: W, W, S with
    // a step of 2 gives 2 + 2 - 2 = 2 along z.
    scene("key_dn", 'W');
    scene("key_up", 'S');
    scene("key_lf", 'A');
    scene("key_rt", 'D');
    send(MessageType::KeyDown, 38);
    expectTranslation(0, 0, 0, "the arrow no longer walks");
    send(MessageType::KeyDown, 'W');
    send(MessageType::KeyDown, 'W');
    send(MessageType::KeyDown, 'S');
    expectTranslation(0, 0, 2);
    send(MessageType::KeyDown, 'D');
    expectRotation(0, 5, 0);
    send(MessageType::KeyDown, 'A');
    send(MessageType::KeyDown, 'A');
    expectRotation(0, -5, 0);

    scene("keybd", 0.9f);  // bool(int): off
    send(MessageType::KeyDown, 'W');
    expectTranslation(0, 0, 2, "keyboard camera off");
    scene("keybd", 1);
    engine->running = 0;
    // Called directly rather than through a message, so it is this function's own check of
    // `running` that is tested.
    moveCameraByKey(*engine, 'W');
    expectTranslation(0, 0, 2, "not while stopped");
}

// A wheel step uses the same walking step as the keys, 10 by default: from 0 to 10, then back
// through 0 to -10.
TEST_F(Camera, WheelStepsWalkOneStepEachWay) {
    send(MessageType::MouseWheel, platform::packWheelDelta(120));
    expectTranslation(0, 0, 10, "a step away walks forward");
    send(MessageType::MouseWheel, platform::packWheelDelta(-120));
    send(MessageType::MouseWheel, platform::packWheelDelta(-120));
    expectTranslation(0, 0, -10);
}

// SDL may report several notches in one event, while the camera walks one step per message. A
// scroll of 3 must therefore arrive as three messages of 120, and one of -2 as two of -120.
TEST(WheelMessages, AFastScrollBecomesOneMessagePerNotch) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    platform::WindowMessage message;
    // Empties the queue first; an event left from starting SDL would otherwise be read below as
    // the first wheel message.
    while (platform::peekMessage(message)) {
    }
    for (int notches : {3, -2}) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        int count = 0;
        while (platform::peekMessage(message)) {
            ASSERT_EQ(message.type, MessageType::MouseWheel);
            EXPECT_EQ(message.wParam, platform::packWheelDelta(notches > 0 ? 120 : -120));
            ++count;
        }
        EXPECT_EQ(count, notches > 0 ? notches : -notches);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// `focus` chooses what a drag moves: -1 turns the camera, -2 orbits it, and a slot number turns
// that object. With a turning step of 2 per pixel, the drag of +10 and -5 becomes 20 about y and
// -10 about x.
TEST_F(Camera, DragsOrbitTurnTheCameraOrTurnTheFocusObject) {
    scene("speed", 10, 2);
    SceneObject& object = addBox(3, -1, 1);

    scene("focus", -1);
    drag(100, 100, 110, 95);
    expectRotation(-10, 20, 0, "turn: x by the vertical, y by the horizontal movement");
    EXPECT_EQ(engine->mousePrevX, 110) << "the previous position follows the drag";
    EXPECT_EQ(engine->mousePrevY, 95);

    // Cleared so that the next drag, meant for the object, would show any turn it gave the camera
    // by mistake.
    engine->cameraRotation[0] = engine->cameraRotation[1] = 0;
    scene("focus", 3);
    object.dirty = 0;
    drag(100, 100, 110, 95);
    expectRotation(0, 0, 0, "an object drag leaves the camera");
    EXPECT_EQ(object.rotation[0], -10);
    EXPECT_EQ(object.rotation[1], 20);
    EXPECT_EQ(object.dirty, 1);

    // Sets the distance the orbit takes as its radius. The orbit still has its starting angles,
    // yaw 90 and pitch 0, because the two earlier drags did not touch them.
    scene("position", 0, 0, 50);
    scene("focus", -2);
    drag(100, 100, 110, 95);
    EXPECT_NEAR(engine->orbit[1], 90 - 20, 1e-4) << "orbit yaw by (previous - current) x";
    EXPECT_NEAR(engine->orbit[0], 10, 1e-4) << "orbit pitch by (previous - current) y";
    EXPECT_NEAR(engine->orbit[2], 50, 1e-3);

    // Targets outside the objects (and the drag without a moved mouse) change nothing.
    for (float focus : {199.0f, 5000.0f, -3.0f, NAN}) {
        scene("focus", focus);
        // Taken after the `focus` command, so only the drag lies between the two snapshots. They
        // are compared exactly, since nothing should have been recomputed.
        float before[6] = {engine->cameraPosition[0], engine->cameraPosition[1],
                           engine->cameraPosition[2], object.rotation[0], object.rotation[1],
                           object.rotation[2]};
        drag(100, 100, 140, 140);
        float after[6] = {engine->cameraPosition[0], engine->cameraPosition[1],
                          engine->cameraPosition[2], object.rotation[0], object.rotation[1],
                          object.rotation[2]};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], before[i]) << "focus " << focus;
    }

    // Focus must return to turning the camera first. With the last ignored target still set, the
    // drag would do nothing anyway and the check of `keybd` would prove nothing.
    scene("focus", -1);
    scene("keybd", 0);
    const float turned[3] = {engine->cameraRotation[0], engine->cameraRotation[1],
                             engine->cameraRotation[2]};
    drag(100, 100, 140, 140);
    expectRotation(turned[0], turned[1], turned[2], "no drags while the keyboard camera is off");
}

// Collision: the box spans -10..10 on every axis; grown by 1 it holds points strictly
// within -11..11. Eyes are given here; the translation is the negated eye.
struct CollisionCase {
    const char* what;
    float oldEye[3];
    float newEye[3];
    // The value `collideCamera` must return: 1 when a box changed the move, 0 when the step passes
    // as asked.
    int hit;
    float resultEye[3];
};

TEST_F(Camera, CollisionSlidesAlongBoxesAndIgnoresABoxHoldingTheEye) {
    addBox(0, -10, 10);
    // In the cases that hit, the coordinates put back are those on which the old eye lay outside
    // the grown box. From (5, 0, 20) only z is outside, so x still advances to 8; from (15, 0, 15)
    // both x and z are, so nothing of the step remains. Cases that jump across the box show that
    // the path is tested and not just its end.
    const CollisionCase cases[] = {
        {"straight in: stopped", {0, 0, 20}, {0, 0, 5}, 1, {0, 0, 20}},
        {"diagonal: slides along the wall", {5, 0, 20}, {8, 0, 5}, 1, {8, 0, 20}},
        {"into a corner: the whole step undone", {15, 0, 15}, {5, 0, 5}, 1, {15, 0, 15}},
        {"the box is grown by 1", {0, 0, 20}, {0, 0, 10.5f}, 1, {0, 0, 20}},
        {"strictly inside", {0, 0, 20}, {0, 0, 11}, 0, {0, 0, 11}},
        {"already inside: free to walk out", {0, 0, 0}, {0, 0, 3}, 0, {0, 0, 3}},
        {"passing by", {20, 0, 20}, {20, 0, -20}, 0, {20, 0, -20}},
        {"through in one step: stopped", {0, 0, 20}, {0, 0, -20}, 1, {0, 0, 20}},
        {"across a corner in one step: slides", {-5, 0, 20}, {20, 0, -5}, 1, {20, 0, 20}},
        {"down through it in one step: undone", {0, 20, 20}, {0, 0, -20}, 1, {0, 20, 20}},
        {"past a corner without touching", {-25, 0, 0}, {0, 0, 25}, 0, {0, 0, 25}},
    };
    for (const CollisionCase& c : cases) {
        float previous[3], translation[3];
        for (int axis = 0; axis < 3; ++axis) {
            previous[axis] = -c.oldEye[axis];
            translation[axis] = -c.newEye[axis];
        }
        // `collideCamera` corrects `translation` in place and is given the old position
        // separately, so the result is read from the same array afterwards.
        EXPECT_EQ(collideCamera(*engine, translation, previous), c.hit) << c.what;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(-translation[axis], c.resultEye[axis]) << c.what << " axis " << axis;
    }
}

TEST_F(Camera, WalkingCollidesWithEveryActiveObjectSeenOrNot) {
    SceneObject& wall = addBox(0, -10, 10, 0, 0, -50);
    wall.inView = 0;  // not drawn last frame: behind the camera, say
    scene("collide", 1);
    // The grown wall reaches from stored z -61 to -39. Three steps bring the eye to -30; the
    // fourth would end at -40, inside, so it and the remaining presses are refused.
    for (int press = 0; press < 6; ++press) send(MessageType::KeyDown, 38);
    expectTranslation(0, 0, 30, "stopped before the wall at stored z -39");

    wall.active = 0;
    send(MessageType::KeyDown, 38);
    expectTranslation(0, 0, 40, "an inactive object is no obstacle");

    wall.active = 1;
    scene("collide", 0);
    scene("position", 0, 0, 0);
    for (int press = 0; press < 6; ++press) send(MessageType::KeyDown, 38);
    expectTranslation(0, 0, 60, "collisions off");
    scene("collide", 1);
    scene("position", 0, 0, 50);  // commands put the eye inside the wall freely
    expectTranslation(0, 0, 50);
    // The step ends at stored z -60, still inside the grown wall, and is allowed all the same: a
    // box that already holds the eye does not stop it.
    send(MessageType::KeyDown, 38);
    expectTranslation(0, 0, 60, "and it can walk out");
}

TEST_F(Camera, CollisionFindsEveryGroupOfATurnedObjectAndNothingBetweenThem) {
    // Groups -10..10 and 40..60 along x, and one without vertices (its box spans everything
    // and holds every eye, so it never stops one); the object turned a quarter about y.
    SceneObject& object = addBox(0, -10, 10);
    MeshGroup far, empty;
    far.vertices = {40, -10, -10, 60, 10, 10};
    far.vertexCount = 2;
    object.groups.push_back(far);
    object.groups.push_back(empty);
    object.groupCount = 3;
    object.rotation[1] = 90;
    computeBounds(object);
    updateTransform(object);
    // Centres come from the computed bounds, so the test does not depend on which way a quarter
    // turn carries x into z.
    auto centre = [&](int axis, int group) {
        const WorldBounds& b = object.groups[group].worldBounds;
        return (b.min[axis] + b.max[axis]) / 2;
    };
    // Midway between centres 50 apart is 25 from both, clear of the grown groups that end at 11
    // and begin at 39. A single box around the whole object would wrongly stop the eye here.
    const float between[3] = {(centre(0, 0) + centre(0, 1)) / 2, 0,
                              (centre(2, 0) + centre(2, 1)) / 2};
    const struct {
        const char* what;
        float x, z;
        int hit;
    } cases[] = {
        {"down onto the near group", centre(0, 0), centre(2, 0), 1},
        {"down onto the far group", centre(0, 1), centre(2, 1), 1},
        {"down between them", between[0], between[2], 0},
    };
    for (const auto& c : cases) {
        // The eye drops from height 30 to 5, through the grown top at 11; only y needs to be put
        // back.
        float previous[3] = {-c.x, -30, -c.z}, translation[3] = {-c.x, -5, -c.z};
        EXPECT_EQ(collideCamera(*engine, translation, previous), c.hit) << c.what;
        EXPECT_EQ(translation[1], c.hit ? -30 : -5) << c.what;
    }
}

// `computeBounds` is not called after the move, so `updateTransform` alone must bring the world
// box along. The same step from z 120 to 95 first misses the box at the origin, then ends inside
// it once it spans 84 to 106 when grown.
TEST_F(Camera, CollisionFollowsTheBoxWhenTheObjectMoves) {
    SceneObject& wall = addBox(0, -10, 10);
    float previous[3] = {0, 0, -120}, translation[3] = {0, 0, -95};
    EXPECT_EQ(collideCamera(*engine, translation, previous), 0);
    wall.position[2] = 95;
    updateTransform(wall);
    // Set again because the call may change the array; both calls must be given the same step.
    translation[2] = -95;
    EXPECT_EQ(collideCamera(*engine, translation, previous), 1);
}

TEST_F(Camera, CollisionNeverSlidesTheEyeIntoAnotherBox) {
    // An L of two walls: A across the walk, B along it. Sliding off A (the move along z undone)
    // would take the eye into B, and from inside B, B would no longer stop it.
    // Both entry orders: the box that pushes the eye may come before or after the other.
    for (int first : {0, 1}) {
        engine->collections.releaseKind(CollectionKind::SceneObject);
        addBlock(first, {0, -5, -10}, {20, 5, 2});
        addBlock(1 - first, {9.5f, -5, -10}, {11, 5, 20});
        float at[3] = {5, 0, 5};
        for (int step = 0; step < 2; ++step) {
            float previous[3] = {-at[0], -at[1], -at[2]};
            // The first step aims at eye (9, 0, 1), inside both grown walls. Undoing z alone gives
            // (9, 0, 5), which is still inside B, whose grown face is at x 8.5, so x has to be
            // undone as well. The second step would expose an eye that had slipped into B.
            float translation[3] = {previous[0] - 4, previous[1], previous[2] + 4};  // eye +x -z
            EXPECT_EQ(collideCamera(*engine, translation, previous), 1) << "step " << step;
            for (int axis = 0; axis < 3; ++axis) at[axis] = -translation[axis];
            EXPECT_FALSE(tooCloseToAnObject(*engine, at))
                << "A in entry " << first << ", step " << step << " ends at x " << at[0];
        }
        EXPECT_EQ(at[0], 5) << "in the corner of the L the eye stays where it was";
        EXPECT_EQ(at[2], 5);
    }
}

TEST_F(Camera, WalkingAlongACrateStopsAtTheNextOne) {
    scene("collide", 1);
    scene("speed", 0.5f, 1);
    engine->cameraRotation[1] = 45;  // forward is eye +x and -z
    // Crate A slides the eye along its face towards crate B, 2 beside it (their grown boxes
    // overlap); in either entry order.
    for (int first : {0, 1}) {
        // Both slots are emptied so that the second pass can enter the crates in the opposite
        // order.
        engine->collections.releaseKind(CollectionKind::SceneObject);
        addBlock(first, {-2, -2, -2}, {2, 2, 2});
        addBlock(1 - first, {-2, -2, -2}, {2, 2, 2}, {6, 0, 0.5f});
        placeEye(-3, 0, 6);
        // A step of 0.5 at yaw 45 moves about 0.354 on each axis. The eye reaches A near z 3.17
        // and slides along x to about 2.66; the next step would pass x 3 and enter B's grown box,
        // which reaches to z 3.5. The remaining presses push against that corner.
        for (int press = 0; press < 60; ++press) {
            send(MessageType::KeyDown, 38);
            const float at[3] = {eye(0), eye(1), eye(2)};
            ASSERT_FALSE(tooCloseToAnObject(*engine, at))
                << "A in entry " << first << ", press " << press << " at (" << at[0] << ", "
                << at[2] << ")";
        }
        EXPECT_LT(eye(0), 3) << "held in the corner between the crates";
    }
}

// Measures the gap from the vertices themselves, so a box rounded to whole units or centred
// wrongly shows up as a gap that is too small or too large.
TEST_F(Camera, WalkingKeepsOneUnitFromEveryShapeOfBox) {
    // The eye walks down stored z in steps of 0.05 until a box stops it: 1 to 1.05 from the
    // nearest vertex, whatever the fractions of the model's coordinates.
    const struct {
        const char* what;
        std::array<float, 3> lo, hi, position, rotation;
        float scale;
    } cases[] = {
        {"centred on its origin", {-1.55f, -1.55f, -1.55f}, {1.55f, 1.55f, 1.55f}, {}, {}, 1},
        {"a thin slab", {-3, -3, -0.15f}, {3, 3, 0.15f}, {}, {}, 1},
        {"offset from its origin", {-0.5f, -0.5f, 2.1f}, {0.5f, 0.5f, 4.1f}, {}, {}, 1},
        {"placed and turned",
         {-1.3f, -1.3f, -1.3f},
         {1.3f, 1.3f, 1.3f},
         {0.4f, 0, -3},
         {0, 45, 0},
         1},
        {"scaled by the scale command", {-1, -1, -1}, {1, 1, 1}, {}, {}, 1.7f},
    };
    scene("collide", 1);
    scene("speed", 0.05f, 1);
    for (const auto& c : cases) {
        engine->collections.remove(CollectionKind::SceneObject, 0);
        SceneObject& object = addBlock(0, c.lo, c.hi, c.position, c.rotation);
        if (c.scale != 1) scaleGeometry(object, c.scale, c.scale, c.scale);
        float nearest = -INFINITY;
        const float* m = object.modelMatrix;
        for (int v = 0; v < object.groups[0].vertexCount; ++v) {
            const float* p = &object.groups[0].vertices[size_t(v) * 3];
            // Largest world z of the vertices, the side facing the eye. It is worked out after any
            // scaling, from the final vertices and matrix.
            nearest = std::max(nearest, m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
        }
        placeEye(0, 0, 12);
        // 320 steps of 0.05 are 16 units, enough to carry an unstopped eye from 12 to -4, past all
        // these boxes. The lower bound below catches an eye that went through; the upper one, a
        // step plus a little rounding, catches one stopped too early.
        for (int press = 0; press < 320; ++press) send(MessageType::KeyDown, 38);
        EXPECT_GE(eye(2) - nearest, 1 - 1e-4f) << c.what;
        EXPECT_LT(eye(2) - nearest, 1.06f) << c.what << ": stopped by the box";
    }
}

// Only placement 0 puts the object in the world, where its box should block. It comes last, which
// also shows that blocking returns after the other placements.
TEST_F(Camera, ObjectsPlacedByTheEyeDoNotBlockWalking) {
    // A caption 2 in front of the eye in eye space; its stored box also lies on the walk.
    addBlock(0, {-1, -0.2f, -0.1f}, {1, 0.2f, 0.1f}, {0, 0, -2});
    scene("collide", 1);
    scene("speed", 1, 1);
    const struct {
        int16_t placement;
        bool blocks;
    } cases[] = {{2, false}, {1, false}, {5, false}, {0, true}};
    for (const auto& c : cases) {
        const float arguments[5] = {0, float(c.placement), 0, 0, 0};
        int32_t result = 0;
        ASSERT_EQ(executeCommand(*engine, 1, "fixed", arguments, result), 0);
        placeEye(0, 0.1f, 5);
        // Ten steps of 1 lead from z 5 to -5. The grown caption spans -3.1 to -0.9, so as a world
        // object it stops the eye at 0, the step to -1 being refused.
        for (int press = 0; press < 10; ++press) send(MessageType::KeyDown, 38);
        if (c.blocks)
            EXPECT_GT(eye(2), -1) << "a world object stops the walk";
        else
            EXPECT_FLOAT_EQ(eye(2), -5) << "placement " << c.placement;
    }
}

}  // namespace

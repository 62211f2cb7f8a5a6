// Scene commands and the status queries that read engine fields, executed the way the poller
// does, on an Engine without a GL context.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "commands/command_dispatch.h"
#include "engine/engine.h"

using namespace commands;

namespace {

// Sends one command through executeCommand and hands back the result it left. Unused arguments are
// filled with zeros up to the five floats passed each time. The result starts at 777, so a command
// that never writes it shows up as 777 where a test expects 0. The return code is checked here for
// every call, so an unrecognised name fails with that name in the message.
int32_t run(Engine& engine, uint8_t kind, const char* name, float a0 = 0, float a1 = 0,
            float a2 = 0) {
    const float arguments[5] = {a0, a1, a2, 0, 0};
    int32_t result = 777;
    EXPECT_EQ(executeCommand(engine, kind, name, arguments, result), 0) << name;
    return result;
}

// One row of the table: a command, its first three arguments and a check that looks at the engine
// straight after that command has run.
struct SceneCase {
    const char* name;
    float a0, a1, a2;
    std::function<void(const Engine&)> check;
};

// The rows run in order on one shared engine, so a row may rely on what earlier rows left behind.
// For example, clip expects the 45 set by the fov row before it, and the second keybd row clears
// what the first one set. Moving or removing a row can break a later one.
TEST(SceneCommands, EachCommandWritesItsSettings) {
    const SceneCase cases[] = {
        {"stop", 0, 0, 0, [](const Engine& e) { EXPECT_EQ(e.running, 0); }},
        {"start", 0, 0, 0, [](const Engine& e) { EXPECT_EQ(e.running, 1); }},
        {"draw", 0.5f, 0, 0, [](const Engine& e) { EXPECT_EQ(e.sceneDrawMode, 1); }},
        {"draw", 1, 0, 0, [](const Engine& e) { EXPECT_EQ(e.sceneDrawMode, 4); }},
        {"fov", 0, 0, 0, [](const Engine& e) { EXPECT_EQ(e.fieldOfView, 60.0f); }},
        {"fov", 45, 0, 0, [](const Engine& e) { EXPECT_EQ(e.fieldOfView, 45.0f); }},
        {"clip", 0.1f, 500, 0,
         [](const Engine& e) {
             // A near distance of 0.1 ends up as 1, while the 2 given by the camera row below is
             // stored unchanged.
             EXPECT_EQ(e.nearPlane, 1.0f);
             EXPECT_EQ(e.farPlane, 500.0f);
             EXPECT_EQ(e.fieldOfView, 45.0f) << "clip keeps the field of view";
         }},
        {"camera", 2, 300, 30,
         [](const Engine& e) {
             EXPECT_EQ(e.nearPlane, 2.0f);
             EXPECT_EQ(e.farPlane, 300.0f);
             EXPECT_EQ(e.fieldOfView, 30.0f);
         }},
        {"fogrange", 10, 90, 0,
         [](const Engine& e) {
             EXPECT_EQ(e.fogStart, 10.0f);
             EXPECT_EQ(e.fogEnd, 90.0f);
             EXPECT_EQ(e.fogOn, 1);
         }},
        {"fogcolor", 0.25f, 0.5f, 0.75f,
         [](const Engine& e) {
             // fogcolor writes the same array as bgcolor, with a fourth component of 0. memcmp
             // compares the bytes, so even a negative zero would count as a difference.
             const float expected[4] = {0.25f, 0.5f, 0.75f, 0.0f};
             EXPECT_EQ(std::memcmp(e.backgroundColor, expected, sizeof(expected)), 0);
         }},
        {"fogrange", 50, 50, 0, [](const Engine& e) { EXPECT_EQ(e.fogOn, 0); }},
        {"bgcolor", 1, 0, 0,
         [](const Engine& e) {
             const float expected[4] = {1, 0, 0, 0};
             EXPECT_EQ(std::memcmp(e.backgroundColor, expected, sizeof(expected)), 0);
             // Fog is still off from the fogrange row just above, whose start and end are both 50;
             // setting the background must not turn it on again.
             EXPECT_EQ(e.fogOn, 0);
         }},
        {"size", 320, 200, 0,
         [](const Engine& e) {
             EXPECT_EQ(e.viewWidth, 640) << "no GL context: size is ignored";
             EXPECT_EQ(e.viewHeight, 480);
         }},
        {"save", 0, 0, 0, [](const Engine& e) { EXPECT_EQ(e.screenshotPending, 1); }},
        {"wantfps", 25.9f, 0, 0,
         [](const Engine& e) {
             // The fraction is cut, not rounded: 25.9 gives 25.
             EXPECT_EQ(e.wantedFps, 25);
             EXPECT_EQ(e.frameDelay, 0);
             EXPECT_EQ(e.fps, 0);
             EXPECT_EQ(e.fpsFrames, 0);
         }},
        {"position", 1, 2, 3,
         [](const Engine& e) {
             // x and y are stored with the opposite sign and z as given. The rotation row differs:
             // there only x is negated.
             EXPECT_EQ(e.cameraPosition[0], -1.0f);
             EXPECT_EQ(e.cameraPosition[1], -2.0f);
             EXPECT_EQ(e.cameraPosition[2], 3.0f);
         }},
        {"rotation", 10, 20, 30,
         [](const Engine& e) {
             EXPECT_EQ(e.cameraRotation[0], -10.0f);
             EXPECT_EQ(e.cameraRotation[1], 20.0f);
             EXPECT_EQ(e.cameraRotation[2], 30.0f);
         }},
        {"transp", 0.3f, 0, 0, [](const Engine& e) { EXPECT_EQ(e.alphaTestRef, 0.3f); }},
        {"keybd", 1, 0, 0, [](const Engine& e) { EXPECT_EQ(e.mouseCamera, 1); }},
        {"keybd", 0.5f, 0, 0, [](const Engine& e) { EXPECT_EQ(e.mouseCamera, 0); }},
        {"speed", 4, 0.5f, 0,
         [](const Engine& e) {
             EXPECT_EQ(e.keyStep, 4.0f);
             EXPECT_EQ(e.mouseStep, 0.5f);
         }},
        {"focus", -2.7f, 0, 0, [](const Engine& e) { EXPECT_EQ(e.dragTarget, -2); }},
        {"collide", 7, 0, 0, [](const Engine& e) { EXPECT_EQ(e.collisions, 1); }},
        {"collide", 0.9f, 0, 0, [](const Engine& e) { EXPECT_EQ(e.collisions, 0); }},
        {"vertical", 0, 0, 0, [](const Engine& e) { EXPECT_EQ(e.verticalMove, 0); }},
        {"key_rt", 68, 0, 0, [](const Engine& e) { EXPECT_EQ(e.keyRight, 68); }},
        {"key_lf", 65, 0, 0, [](const Engine& e) { EXPECT_EQ(e.keyLeft, 65); }},
        {"key_up", 83, 0, 0, [](const Engine& e) { EXPECT_EQ(e.keyUp, 83); }},
        {"key_dn", 87, 0, 0, [](const Engine& e) { EXPECT_EQ(e.keyDown, 87); }},
    };
    Engine engine;
    // Starts as running, so the stop row has a value to change before start sets it back.
    engine.running = 1;
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(engine, 0, c.name, c.a0, c.a1, c.a2), 0);
        c.check(engine);
    }
}

// The mode is cut to an integer, so 6.9 acts as 6, and anything outside 0 to 6 is treated as 2, as
// the rows for 9 and -1 show. Modes 3, 4 and 6 switch anisotropic on; modes 5 and 6 switch
// forceTrilinear on.
TEST(SceneCommands, TextureFilterModesAndOutOfRangeAsMode2) {
    struct FilterCase {
        float mode;
        int32_t filter;
        uint8_t anisotropic, trilinear;
    };
    const FilterCase cases[] = {
        {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 1, 0},  {4, 4, 1, 0},
        {5, 5, 0, 1}, {6, 6, 1, 1}, {9, 2, 0, 0}, {-1, 2, 0, 0}, {6.9f, 6, 1, 1},
    };
    Engine engine;
    for (const FilterCase& c : cases) {
        engine.anisotropic = 7;  // neither value, so every row proves its own write
        engine.forceTrilinear = 7;
        run(engine, 0, "tfilter", c.mode);
        EXPECT_EQ(engine.textureFilter, c.filter) << c.mode;
        EXPECT_EQ(engine.anisotropic, c.anisotropic) << c.mode;
        EXPECT_EQ(engine.forceTrilinear, c.trilinear) << c.mode;
    }
}

// run already checks that each name is accepted; the second engine, which receives no command,
// supplies the values that must still hold afterwards.
TEST(SceneCommands, FeaturesBuiltLaterAreRecognisedAndChangeNothing) {
    Engine engine;
    Engine untouched;
    const char* names[] = {"setspin", "spincam", "cubemap",  "shader", "vprog",
                           "fprog",   "shadparm", "vpparm", "fpparm"};
    for (const char* name : names) run(engine, 0, name, 1, 2, 3);
    EXPECT_EQ(engine.fadeActive, untouched.fadeActive);
    EXPECT_EQ(engine.defaultCubeMap, untouched.defaultCubeMap);
}

TEST(SceneCommands, SwapTexWithIndicesOutsideTheTableDoesNothing) {
    Engine engine;
    // Entry 3 is in use and named, so a swap that went ahead with a bad partner would show in its
    // name.
    engine.textures[3].inUse = 1;
    std::strcpy(engine.textures[3].name, "three");
    run(engine, 0, "swaptex", 3, 255);
    run(engine, 0, "swaptex", -1, 3);
    // 1e30 does not fit an int32_t, and converting such a float directly is undefined in C++, so
    // this index needs a range check before any cast.
    run(engine, 0, "swaptex", 3, 1e30f);
    EXPECT_STREQ(engine.textures[3].name, "three");
}

// The counter lives outside the test because the release function receives only the element and
// has no other way to report back. Each test using it must reset it first.
int releasedElements = 0;
void countRelease(int* element) {
    ++releasedElements;
    delete element;
}

// The entries lie in three different kinds and at scattered indices (4, 198 and 0), so the count
// of 3 is reached only if cleanup goes through all of them.
TEST(SceneCommands, CleanupReleasesEveryCollectionEntry) {
    Engine engine;
    releasedElements = 0;
    engine.collections.put(CollectionKind::SceneObject, 4, new int(1), &countRelease);
    engine.collections.put(CollectionKind::Framer, 198, new int(2), &countRelease);
    engine.collections.put(CollectionKind::Bloom, 0, new int(3), &countRelease);
    run(engine, 0, "cleanup");
    EXPECT_EQ(releasedElements, 3);
    EXPECT_EQ(engine.collections.count(CollectionKind::SceneObject), 0);
    EXPECT_EQ(engine.collections.count(CollectionKind::Framer), 0);
    EXPECT_FALSE(engine.collections.occupied(CollectionKind::Bloom, 0));
}

TEST(StatusQueries, CameraQueriesReturnTheStoredValuesTruncated) {
    Engine engine;
    run(engine, 0, "position", 2.7f, -1.5f, 9.9f);
    run(engine, 0, "rotation", 30.5f, -45.2f, 7);
    EXPECT_EQ(run(engine, 53, "cCamPX"), -2);
    EXPECT_EQ(run(engine, 53, "cCamPY"), 1);
    EXPECT_EQ(run(engine, 53, "cCamPZ"), 9);
    EXPECT_EQ(run(engine, 53, "cCamRX"), -30);
    EXPECT_EQ(run(engine, 53, "cCamRY"), -45);
    EXPECT_EQ(run(engine, 53, "cCamRZ"), 7);
}

// The argument is cut to an integer before the comparison, so 65.8 matches an input state of 65.
TEST(StatusQueries, KeystateComparesWithTheLastInput) {
    Engine engine;
    engine.inputState = 65;
    EXPECT_EQ(run(engine, 53, "keystate", 65), 1);
    EXPECT_EQ(run(engine, 53, "keystate", 65.8f), 1);
    EXPECT_EQ(run(engine, 53, "keystate", 66), 0);
    engine.inputState = -1;  // left button held
    EXPECT_EQ(run(engine, 53, "keystate", -1), 1);
    engine.inputState = 0;
    EXPECT_EQ(run(engine, 53, "keystate", 0.5f), 1) << "int(0.5) is 0, the released state";
}

// Index 3 is in range but empty and 100000 lies far outside; both must answer 0 without failing
// the command. selection uses -1 instead, since 0 is a valid object index.
TEST(StatusQueries, MissingTargetsAnswerZeroAndNothingIsSelected) {
    Engine engine;
    const char* names[] = {"cFramer",  "cDeform", "cParticle", "cLight", "cFlare",  "cWater",
                           "cFluide",  "cBloom",  "cGlow",     "cBlur",  "cShadow", "cCSG",
                           "cTextgfx", "cSkybox", "cObject",   "cObjPX", "cObjRZ"};
    for (const char* name : names) {
        EXPECT_EQ(run(engine, 53, name, 3), 0) << name;
        EXPECT_EQ(run(engine, 53, name, 100000), 0) << name;
    }
    EXPECT_EQ(run(engine, 53, "selection", 0), -1);
}

}  // namespace

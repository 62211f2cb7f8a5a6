// Lights without a GL context: `new cLight`, the light commands, the position update with its
// dirty rule, the GL light each entry drives after deletions, `delete cLight`, `status cLight`
// and the per-frame step for lights that follow objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/light.h"
#include "objects/scene_object.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

// The kind that light() and the direct executeCommand calls pass for commands on an existing
// light. Creating, deleting and asking for status go through request with their own kinds and the
// class name "cLight".
constexpr uint8_t kLightKind = 6;

// Fixture that drives the engine through command requests and then reads the stored Light back
// with lightAt, so a test sees both the command's answer and its effect.
class Lights : public ::testing::Test {
  protected:
    // Also called by hand inside a test: assigning a new Engine destroys the previous one with its
    // lights, so a table of cases can start each case from entry 0.
    void SetUp() override { engine = std::make_unique<Engine>(); }

    int32_t request(uint8_t kind, const char* name, float a0 = 0, float a1 = 0, float a2 = 0,
                    float a3 = 0) {
        return requestCommand(*engine, kind, name, a0, a1, a2, a3);
    }
    // Creates a light following `object`, or a free one for -1. The answer is the entry that was
    // filled, or -1 when all kLightSlots entries are taken.
    int newLight(float object = -1) { return request(kNewKind, "cLight", object, -1); }
    // The answer must be 1 even when there is nothing to delete: the last test calls this for an
    // empty entry and for the numbers 40 and -1.
    void deleteLight(int slot) { EXPECT_EQ(request(kDeleteKind, "cLight", float(slot)), 1); }
    // The light's entry travels as the first float argument, so a1 to a3 are the command's own
    // values. An answer of 0 is expected whether or not the light exists.
    void light(const char* name, int slot, float a1 = 0, float a2 = 0, float a3 = 0) {
        EXPECT_EQ(request(kLightKind, name, float(slot), a1, a2, a3), 0);
    }
    // Offset from GL_LIGHT0, so 0 stands for the first GL light. The entry must be filled, since
    // the result of lightAt is dereferenced unchecked; loops over entries test it first.
    int glIndexOf(int slot) { return lightAt(*engine, slot)->glLight - kGlLight0; }

    // The collection receives the object together with releaseObject, so a test must not delete
    // the reference it gets. The dirty flag starts at 0 so that a later 1 can only come from the
    // code under test.
    SceneObject& addObject(int slot) {
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->dirty = 0;
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return *object;
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(Lights, NewLightStartsDisabledWithItsDefaults) {
    EXPECT_EQ(newLight(), 0);
    const Light* created = lightAt(*engine, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->object, -1) << "no argument: a free light";
    EXPECT_EQ(created->enabled, 0);
    EXPECT_EQ(created->engine, engine.get());
    EXPECT_EQ(created->glLight, kGlLight0);
    // The position handed to GL starts at (1, 1, 1, 1), not at the origin, and only the diffuse
    // colour is bright: ambient and specular start black with alpha 1.
    const float diffuse[4] = {1, 1, 1, 1}, dark[4] = {0, 0, 0, 1}, glPosition[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(created->diffuse[i], diffuse[i]);
        EXPECT_EQ(created->ambient[i], dark[i]);
        EXPECT_EQ(created->specular[i], dark[i]);
        EXPECT_EQ(created->glPosition[i], glPosition[i]);
    }
    EXPECT_EQ(lightCount(*engine), 1);
    EXPECT_EQ(request(kStatusKind, "cLight", 0), 0);

    EXPECT_EQ(newLight(4.7f), 1);
    EXPECT_EQ(lightAt(*engine, 1)->object, 4) << "the creation argument, truncated";
}

// Creation fills the entries in ascending order, and a refused request must leave the count at
// kLightSlots.
TEST_F(Lights, NinthLightIsRefused) {
    for (int i = 0; i < kLightSlots; ++i) ASSERT_EQ(newLight(), i);
    EXPECT_EQ(newLight(), -1);
    EXPECT_EQ(lightCount(*engine), kLightSlots);
}

TEST_F(Lights, CommandsSetColoursObjectAndTheEnabledFlag) {
    newLight();
    light("diffuse", 0, 0.5f, 0.25f, 0.125f);
    light("ambient", 0, 0.1f, 0.2f, 0.3f);
    light("specular", 0, 0.7f, 0.8f, 0.9f);
    // A reference to the stored light, not a copy, so the checks further down see what later
    // commands change.
    const Light& l = *lightAt(*engine, 0);
    EXPECT_EQ(l.diffuse[1], 0.25f);
    EXPECT_EQ(l.diffuse[3], 1.0f);
    EXPECT_EQ(l.ambient[2], 0.3f);
    EXPECT_EQ(l.ambient[3], 1.0f);
    EXPECT_EQ(l.specular[0], 0.7f);

    light("object", 0, 3.9f);
    EXPECT_EQ(l.object, 3);
    light("object", 0, -1);
    EXPECT_EQ(l.object, -1);
    // The spot parameters go to GL only; without a context they change nothing stored.
    light("exponent", 0, 5);
    light("cutoff", 0, 45);
    light("attenuation", 0, 2);
    light("direction", 0, 0, -1, 0);

    // Added after the colour and object commands, so the dirty flag checked below can only have
    // been raised by "active".
    SceneObject& object = addObject(0);
    // 0.5 tells a test for non-zero from a truncation: cut to an integer it would be 0 and the
    // light would stay off.
    light("active", 0, 0.5f);
    EXPECT_EQ(l.enabled, 1) << "bool(float) of 0.5";
    EXPECT_EQ(request(kStatusKind, "cLight", 0), 1);
    EXPECT_EQ(object.dirty, 1) << "switching a light re-lights every object";
    light("active", 0, 0);
    EXPECT_EQ(request(kStatusKind, "cLight", 0), 0);
}

// Uses executeCommand directly because its return value is the subject: 0 while entry 0 is empty,
// although the name is unknown, and 1 once a light exists there. The first argument, 0, names the
// light.
TEST_F(Lights, MisspeltCommandIsReportedOnlyForAnExistingLight) {
    const float arguments[5] = {0, 1, 0, 0, 0};
    int32_t result = 0;
    EXPECT_EQ(executeCommand(*engine, kLightKind, "shine", arguments, result), 0);
    newLight();
    EXPECT_EQ(executeCommand(*engine, kLightKind, "shine", arguments, result), 1);
}

TEST_F(Lights, FreeLightPositionIsStoredWithZNegatedAndMovingDirtiesObjects) {
    newLight();
    SceneObject& object = addObject(3);
    light("position", 0, 1, 2, 3);
    const Light& l = *lightAt(*engine, 0);
    // The free light's z of 3 is kept as -3 in both arrays, and the GL position gets 1 as its
    // fourth component.
    const float stored[3] = {1, 2, -3}, handed[4] = {1, 2, -3, 1};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.position[i], stored[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.glPosition[i], handed[i]);
    EXPECT_EQ(object.dirty, 1);

    // The test clears the flag itself between commands, so each check covers just the one command
    // before it. Changing z alone, from 3 to 4, is enough to raise it again.
    object.dirty = 0;
    light("position", 0, 1, 2, 3);
    EXPECT_EQ(object.dirty, 0) << "the same position again";
    light("position", 0, 1, 2, 4);
    EXPECT_EQ(object.dirty, 1);
}

TEST_F(Lights, LightFollowingAnObjectTakesItsStoredPositionUnchanged) {
    // Object 5 does not exist yet. Naming it is enough for the light to count as a following one,
    // so the position command below keeps z at 3 instead of turning it to -3.
    newLight(5);
    light("position", 0, 1, 2, 3);
    EXPECT_EQ(lightAt(*engine, 0)->position[2], 3.0f) << "not a free light: no axis flipped";

    SceneObject& object = addObject(5);
    object.position[0] = 10;
    object.position[1] = 20;
    object.position[2] = -30;
    object.active = 1;
    // The object is active but out of view, which must keep the light at the 1 set by the command
    // although the object stands at 10.
    object.inView = 0;
    updateLights(*engine);
    EXPECT_EQ(lightAt(*engine, 0)->position[0], 1.0f) << "object not in view: not moved";

    object.inView = 1;
    object.dirty = 0;
    // With both flags set the light takes over (10, 20, -30). The object's z is already in stored
    // form, so -30 arrives as -30, and the move raises the dirty flag.
    updateLights(*engine);
    const Light& l = *lightAt(*engine, 0);
    EXPECT_EQ(l.position[0], 10.0f);
    EXPECT_EQ(l.position[2], -30.0f);
    EXPECT_EQ(l.glPosition[2], -30.0f);
    EXPECT_EQ(object.dirty, 1);

    object.dirty = 0;
    updateLights(*engine);
    EXPECT_EQ(object.dirty, 0) << "the object did not move";

    object.active = 0;
    // The object is moved to 11 while inactive, so a wrongly followed light would show 11 instead
    // of 10.
    object.position[0] = 11;
    updateLights(*engine);
    EXPECT_EQ(l.position[0], 10.0f) << "inactive object: not moved";

    light("object", 0, 150);  // no such object: the frame step leaves the light alone
    updateLights(*engine);
    EXPECT_EQ(l.position[0], 10.0f);
}

// One history of creations and deletions. Deletions are shifted by one because entry 0 has no
// negative of its own: -1 deletes entry 0 and -3 deletes entry 2.
struct GlLightCase {
    const char* what;
    std::vector<int> script;    // n >= 0: create (expecting entry n); -n-1: delete entry n
    std::vector<int> expected;  // GL light index of entries 0.., -1 for empty
};

TEST_F(Lights, GlLightIsLightZeroPlusCountUnlessInvalidOrTaken) {
    // The count acts as one past the highest filled entry. In the fourth case, deleting entries 0
    // and 2 leaves it at 2, so the new entry 0 takes GL light 2. The count is still 2 for the new
    // entry 2, but that light is taken, so it gets the lowest free one, 0. The last case ends with
    // entry 0 receiving GL light 2, not 0, because entry 2 still drives 0.
    const GlLightCase cases[] = {
        {"in order", {0, 1, 2}, {0, 1, 2}},
        {"count still 3 after deleting the first", {0, 1, 2, -1, 0}, {3, 1, 2}},
        {"count recomputed after deleting the last", {0, 1, 2, -3, 2}, {0, 1, 2}},
        {"count would name a light already driven", {0, 1, 2, -1, -3, 0, 2}, {2, 1, 0}},
        {"count past the last GL light", {0, 1, 2, 3, 4, 5, 6, 7, -4, 3}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"count past the last, the lowest free GL light taken",
         {0, 1, 2, -1, -3, 0, 2, 3, 4, 5, 6, 7, -1, 0},
         {2, 1, 0, 3, 4, 5, 6, 7}},
    };
    for (const GlLightCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for each case; otherwise the entries left by the previous history would
        // shift the numbers the script expects.
        SetUp();
        for (int step : c.script) {
            if (step >= 0) {
                ASSERT_EQ(newLight(), step);
            } else {
                deleteLight(-step - 1);
            }
        }
        std::vector<int> seen;
        for (int slot = 0; slot < static_cast<int>(c.expected.size()); ++slot) {
            seen.push_back(lightAt(*engine, slot) ? glIndexOf(slot) : -1);
        }
        EXPECT_EQ(seen, c.expected);
        // Whatever happened, no two entries drive one GL light and none is past GL_LIGHT7.
        std::vector<bool> used(kLightSlots, false);
        for (int slot = 0; slot < kLightSlots; ++slot) {
            if (!lightAt(*engine, slot)) continue;
            int index = glIndexOf(slot);
            // These two stop the test on failure because the index is used on `used` right after.
            ASSERT_GE(index, 0);
            ASSERT_LT(index, kLightSlots);
            EXPECT_FALSE(used[index]) << "GL light " << index << " driven twice";
            used[index] = true;
        }
    }
}

TEST_F(Lights, DeleteEmptiesTheEntryAndRecountsStatusOfMissingLightsIsZero) {
    newLight();
    newLight();
    // Entry 1 is switched on before it is deleted, so the status of 0 below shows that the old
    // enabled flag is not reported for an empty entry.
    light("active", 1, 1);
    deleteLight(1);
    EXPECT_EQ(lightAt(*engine, 1), nullptr);
    EXPECT_EQ(lightCount(*engine), 1);
    EXPECT_EQ(request(kStatusKind, "cLight", 1), 0);
    deleteLight(1);   // empty
    deleteLight(40);  // outside the range
    deleteLight(-1);
    EXPECT_EQ(lightCount(*engine), 1);
    EXPECT_EQ(request(kStatusKind, "cLight", 9), 0);
    EXPECT_EQ(request(kStatusKind, "cLight", -3), 0);
    // A command for a light outside the range is ignored like one for an empty entry.
    light("active", 12, 1);

    // Deleting "all" reaches the lights as well: entry 0, still filled here, must be gone and the
    // count back at 0.
    EXPECT_EQ(request(kDeleteKind, "all"), 1);
    EXPECT_EQ(lightCount(*engine), 0);
    EXPECT_EQ(lightAt(*engine, 0), nullptr);
}

}  // namespace

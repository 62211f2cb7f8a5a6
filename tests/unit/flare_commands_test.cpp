// Flares without a GL context: `new`, `delete` and `status` of cFlare, the flare commands with
// their conversions and limits, the fade steps and the projection that refuses points behind
// the eye.
#include <gtest/gtest.h>

#include <memory>

#include "commands/command_dispatch.h"
#include "effects/flare.h"
#include "engine/engine.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

// Drives flares through the command dispatch on an Engine without a GL context, then checks two
// plain functions, the fade step and the projection to window coordinates. Each fixture test
// creates its flare with a `new` request, changes it with flare commands and reads the fields back
// through flareAt. The engine's flareDepthTest switch is shared state: once a test clears it,
// occlusion test 2 is no longer available to new or existing flares.
constexpr uint8_t kFlareKind = 5;

class FlareCommands : public ::testing::Test {
  protected:
    void SetUp() override { engine = std::make_unique<Engine>(); }
    int32_t request(uint8_t kind, const char* name, float a0 = 0, float a1 = 0, float a2 = 0,
                    float a3 = 0, float a4 = 0) {
        return requestCommand(*engine, kind, name, a0, a1, a2, a3, a4);
    }
    // Sends a command to flare 0, so a1 to a4 are the command's own arguments after the index.
    // Flare commands answer 0 even when they ignore their values, so the tests have to look at the
    // fields.
    void flare(const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        EXPECT_EQ(request(kFlareKind, name, 0, a1, a2, a3, a4), 0);
    }
    std::unique_ptr<Engine> engine;
};

}  // namespace

TEST_F(FlareCommands, NewFlareHasItsDefaultsAndTheCollectionRules) {
    // The answer is the index of the new entry, 0 here and 1 for the second flare.
    EXPECT_EQ(request(kNewKind, "cFlare", -1, -1), 0);
    const Flare* created = flareAt(*engine, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->object, -1) << "no value: a free flare";
    EXPECT_EQ(created->active, 0);
    EXPECT_EQ(created->occlusionTest, 2);
    EXPECT_EQ(created->fadeStep, 25);
    EXPECT_EQ(created->fadeSpeed, 10);
    EXPECT_EQ(created->frameInterval, 10);
    EXPECT_EQ(created->discSegments, 6);
    EXPECT_EQ(created->glare, 1.0f);
    EXPECT_EQ(request(kStatusKind, "cFlare", 0), 0);
    // 0.5 truncates to 0, so the flare stays inactive.
    flare("active", 0.5f);
    EXPECT_EQ(request(kStatusKind, "cFlare", 0), 0) << "bool(int)";
    flare("active", 1);
    EXPECT_EQ(request(kStatusKind, "cFlare", 0), 1);

    engine->flareDepthTest = 0;
    // 3.7 truncates to object 3. The depth-test switch was cleared just before, so the default
    // occlusion test 2 becomes 1.
    EXPECT_EQ(request(kNewKind, "cFlare", 3.7f), 1);
    EXPECT_EQ(flareAt(*engine, 1)->object, 3);
    EXPECT_EQ(flareAt(*engine, 1)->occlusionTest, 1) << "no depth reads without the switch";
    EXPECT_EQ(flareCount(*engine), 2);
    EXPECT_EQ(request(kDeleteKind, "cFlare", 1), 1);
    EXPECT_EQ(flareCount(*engine), 1);
    EXPECT_EQ(request(kStatusKind, "cFlare", 1), 0);
    // 1e9 fits an int but lies far outside the collection, and the query answers 0 as for an empty
    // entry.
    EXPECT_EQ(request(kStatusKind, "cFlare", 1e9f), 0);
    EXPECT_EQ(request(kFlareKind, "nosuchcommand", 5), 0) << "an empty entry ignores any name";
}

TEST_F(FlareCommands, CommandsConvertTheirArgumentsAndIgnoreWhatWouldBreakTheFlare) {
    request(kNewKind, "cFlare", -1);
    Flare& f = *flareAt(*engine, 0);

    struct SpeedCase {
        float speed;
        int16_t fadeSpeed, fadeStep;
    };
    // The step is 255 divided by the speed in whole numbers: 255 / 5 = 51 and 255 / 7 = 36. Speeds
    // 0 and -20 are raised to 5, and 255 / 300 = 0 is raised to 1, since a step of 0 would never
    // change the level.
    for (SpeedCase c : {SpeedCase{5, 5, 51}, SpeedCase{0, 5, 51}, SpeedCase{-20, 5, 51},
                        SpeedCase{300, 300, 1}, SpeedCase{255, 255, 1}, SpeedCase{7.9f, 7, 36}}) {
        flare("speed", c.speed);
        EXPECT_EQ(f.fadeSpeed, c.fadeSpeed) << c.speed;
        EXPECT_EQ(f.fadeStep, c.fadeStep) << c.speed;
    }

    flare("test", 0);
    EXPECT_EQ(f.occlusionTest, 0);
    flare("test", 7);
    EXPECT_EQ(f.occlusionTest, 0) << "only 0, 1 and 2 are taken";
    flare("test", 2);
    EXPECT_EQ(f.occlusionTest, 2);
    engine->flareDepthTest = 0;
    // 9 itself is not taken, but the command still turns the stored 2, set while the switch was
    // on, into 1.
    flare("test", 9);
    EXPECT_EQ(f.occlusionTest, 1) << "2 falls back to 1 without the depth-test switch";

    flare("position", 1, 2, 3);
    // z is stored negated, as it is for scene objects.
    EXPECT_EQ(f.position[2], -3.0f);
    flare("color", 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(f.colour[3], 0.4f);
    flare("lens", 0.8f, 0.5f, 12.9f, 0.5f);
    EXPECT_EQ(f.lensIntensity, 0.8f);
    EXPECT_EQ(f.glare, 0.5f);
    EXPECT_EQ(f.discSegments, 12);
    // 0.5 counts as true here, while "active" truncates the same number and reads false.
    EXPECT_EQ(f.solidCentre, 1) << "bool(float)";
    flare("set", 3);
    EXPECT_EQ(f.lensStyle, 3);

    // Textures: indices outside the table are ignored; 199 frames at most.
    flare("texture", 300);
    flare("texture", -1);
    EXPECT_EQ(f.textureCount, 0);
    // Sends one texture more than fits. The remainder keeps each index within the texture table,
    // so only the limit on frames can refuse the last one.
    for (int i = 0; i < kFlareTextures + 1; ++i) flare("texture", float(i % 250));
    EXPECT_EQ(f.textureCount, kFlareTextures);
    EXPECT_EQ(f.textures[198], 198);
    EXPECT_EQ(f.currentFrame, 0);

    // Attach points: 199 at most; offsets of points 0..198, as 16-bit integers.
    for (int i = 0; i < kFlarePoints + 1; ++i) flare("add", 2, 0, float(i));
    EXPECT_EQ(f.attachCount, kFlarePoints);
    EXPECT_EQ(f.object, 2);
    // Offsets go through 16 bits: 1.9 becomes 1, and -70000 wraps to -70000 + 65536 = -4464. Point
    // 198 is the last of the 199.
    flare("offset", 198, 1.9f, -70000, 3);
    EXPECT_EQ(f.attachOffsets[198][0], 1.0f);
    EXPECT_EQ(f.attachOffsets[198][1], float(int16_t(-70000)));
    flare("offset", 199, 5, 5, 5);
    flare("offset", -1, 5, 5, 5);
    EXPECT_EQ(f.attachOffsets[0][0], 0.0f);
}

TEST(FlareFade, LevelsClimbPastTheTopAndFallBackToExactlyZero) {
    int16_t level = 0;
    // Ten steps of 25 reach 250, which is still below 255, so an eleventh is added and gives 275.
    // From there the level no longer climbs, and eleven steps down end exactly on 0.
    for (int i = 0; i < 11; ++i) level = fadeLevel(level, true, 25);
    EXPECT_EQ(level, 275) << "the last step starts below 255";
    EXPECT_EQ(fadeLevel(level, true, 25), 275);
    for (int i = 0; i < 11; ++i) level = fadeLevel(level, false, 25);
    EXPECT_EQ(level, 0);
    // A step changed on the way never takes the level below 0.
    EXPECT_EQ(fadeLevel(30, false, 51), 0);
    EXPECT_EQ(fadeLevel(0, false, 51), 0);
}

TEST(FlareProjection, PointsBehindTheEyeHaveNoWindowPosition) {
    // The matrices are in OpenGL's column order, so the -1 at index 11 of the perspective matrix
    // is what makes w = -z.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A perspective projection: w = -z.
    const float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.0002f, -1, 0, 0, -2.0002f, 0};
    const int32_t viewport[4] = {0, 0, 200, 100};
    float window[3];
    // z = -10 gives w = 10, and the point on the axis lands in the middle of the 200 x 100
    // viewport. z = 10 gives w = -10, behind the eye, and z = 0 gives w = 0, which cannot be
    // divided by.
    const float ahead[3] = {0, 0, -10}, behind[3] = {1, 1, 10}, level[3] = {0, 0, 0};
    ASSERT_TRUE(projectToWindow(identity, perspective, viewport, ahead, window));
    EXPECT_FLOAT_EQ(window[0], 100);
    EXPECT_FLOAT_EQ(window[1], 50);
    EXPECT_FALSE(projectToWindow(identity, perspective, viewport, behind, window));
    EXPECT_FALSE(projectToWindow(identity, perspective, viewport, level, window));
}

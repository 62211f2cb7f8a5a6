// Bloom, Glow, Blur and the fade without a GL context: new/delete/status and entry reuse, every
// command's conversion, the size rules of the effect textures, the bounded blur copies, and the
// fade's steps on the fake clock (20 steps, the end, a second fade, the wrap of the tick).
#include "effects/post_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "commands/command_dispatch.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/fade.h"
#include "effects/glow.h"
#include "engine/engine.h"
#include "platform/clock.h"

using namespace commands;

namespace {

// The effect kinds take a command name such as "active", while 51 to 53 take the name of the thing
// to delete, make or query.
constexpr uint8_t kSceneKind = 0, kBloomKind = 11, kBlurKind = 12, kGlowKind = 16;
constexpr uint8_t kDeleteKind = 51, kNewKind = 52, kStatusKind = 53;

// The engine is a plain member, so each test gets a new one in which no effect exists yet.
class PostEffectCommands : public ::testing::Test {
  protected:
    // The request's answer; `recognised` gets whether dispatch knew the name.
    int32_t request(uint8_t kind, const char* name, float a1 = 0, float a2 = 0, float a3 = 0,
                    float a4 = 0, int* unrecognised = nullptr) {
        // The first argument stays 0: these effects have a single entry each, so their own values
        // start at the second place.
        const float arguments[5] = {0, a1, a2, a3, a4};
        // 777 is an answer none of the tests expects, so a request that leaves the result
        // unwritten fails its comparison.
        int32_t result = 777;
        int answer = executeCommand(engine, kind, name, arguments, result);
        // The answer is 1 for an unknown name and 0 otherwise. A caller that passes no pointer
        // expects a known name, one that passes it checks the answer itself.
        if (unrecognised) *unrecognised = answer;
        else EXPECT_EQ(answer, 0) << name;
        return result;
    }
    Engine engine;
};

// "new" answers 1 when it made the effect and 0 when one was there. "delete" answers 1 either way,
// so its result does not tell whether anything existed.
TEST_F(PostEffectCommands, NewDeleteStatusAndReuseOfTheSingleEntries) {
    for (const char* name : {"cBloom", "cGlow", "cBlur"}) {
        EXPECT_EQ(request(kNewKind, name), 1) << name;
        EXPECT_EQ(request(kNewKind, name), 0) << name << ": one exists already";
        EXPECT_EQ(request(kStatusKind, name), 0) << name << ": made switched off";
        EXPECT_EQ(request(kDeleteKind, name), 1) << name;
        EXPECT_EQ(request(kStatusKind, name), 0) << name;
        EXPECT_EQ(request(kDeleteKind, name), 1) << name << ": nothing left to delete";
        // Leaves one effect of each sort in place, so that "all" further down has something to
        // remove.
        EXPECT_EQ(request(kNewKind, name), 1) << name << ": the entry is free again";
    }
    EXPECT_NE(bloomOf(engine), nullptr);
    EXPECT_NE(glowOf(engine), nullptr);
    EXPECT_NE(blurOf(engine), nullptr);
    request(kDeleteKind, "all");
    EXPECT_EQ(bloomOf(engine), nullptr);
    EXPECT_EQ(glowOf(engine), nullptr);
    EXPECT_EQ(blurOf(engine), nullptr);
}

TEST_F(PostEffectCommands, StatementsWithoutTheirEffectAreIgnoredEvenWithUnknownNames) {
    // Neither of the two possible answers, so the check cannot pass on a value that was never
    // written.
    int unrecognised = -1;
    for (uint8_t kind : {kBloomKind, kBlurKind, kGlowKind}) {
        EXPECT_EQ(request(kind, "active", 1, 0, 0, 0, &unrecognised), 0);
        EXPECT_EQ(unrecognised, 0);
        request(kind, "sparkle", 1, 0, 0, 0, &unrecognised);
        EXPECT_EQ(unrecognised, 0) << "no effect: ignored before the name is looked at";
    }
    request(kNewKind, "cBloom");
    request(kBloomKind, "sparkle", 1, 0, 0, 0, &unrecognised);
    // Now that a bloom exists its names are looked up, and the same word is reported as unknown.
    EXPECT_EQ(unrecognised, 1);
}

TEST_F(PostEffectCommands, ActiveFlagsAndStatus) {
    request(kNewKind, "cGlow");
    request(kNewKind, "cBlur");
    request(kNewKind, "cBloom");
    // bool(float): 0.5 switches on.
    request(kGlowKind, "active", 0.5f);
    request(kBlurKind, "active", 0.5f);
    EXPECT_EQ(request(kStatusKind, "cGlow"), 1);
    EXPECT_EQ(request(kStatusKind, "cBlur"), 1);
    // Without a driver there is no combine environment: the bloom stays off.
    request(kBloomKind, "active", 1);
    EXPECT_EQ(request(kStatusKind, "cBloom"), 0);
    request(kGlowKind, "active", 0);
    EXPECT_EQ(request(kStatusKind, "cGlow"), 0);
}

TEST_F(PostEffectCommands, CommandsStoreTheirConvertedArguments) {
    request(kNewKind, "cBloom");
    request(kNewKind, "cGlow");
    request(kNewKind, "cBlur");
    Bloom& bloom = *bloomOf(engine);
    Glow& glow = *glowOf(engine);
    Blur& blur = *blurOf(engine);

    request(kBloomKind, "color", 0.1f, 0.2f, 0.3f, 0.4f);
    // The arguments are texture size, tap count and tap offset, each cut toward zero: 512.9
    // becomes 512 and -3.2 becomes -3, not -4.
    request(kBloomKind, "settings", 512.9f, 6.5f, -3.2f);
    EXPECT_EQ(bloom.thresholdColor[2], 0.3f);
    EXPECT_EQ(bloom.thresholdColor[3], 0.4f);
    EXPECT_EQ(bloom.textureSize, 512);
    EXPECT_EQ(bloom.tapCount, 6);
    EXPECT_EQ(bloom.tapOffset, -3);
    // "numelems" and "offset" each replace one of the values "settings" stored. NaN has no integer
    // value and is stored as 0.
    request(kBloomKind, "numelems", 9.9f);
    request(kBloomKind, "offset", std::numeric_limits<float>::quiet_NaN());
    request(kBloomKind, "fullscreen", 0.25f);
    EXPECT_EQ(bloom.tapCount, 9);
    EXPECT_EQ(bloom.tapOffset, 0);
    EXPECT_EQ(bloom.fullscreen, 1);

    request(kGlowKind, "color", 1, 0, 0, 0.5f);
    request(kGlowKind, "settings", 128, 3, 4);
    // Beyond the 32-bit range the conversion stops at the largest integer instead of wrapping. The
    // drawing code then has to go through usableTapCount before it loops.
    request(kGlowKind, "numelems", 1e12f);
    EXPECT_EQ(glow.glowColor[3], 0.5f);
    EXPECT_EQ(glow.textureSize, 128);
    EXPECT_EQ(glow.tapOffset, 4);
    EXPECT_EQ(glow.tapCount, std::numeric_limits<int32_t>::max()) << "stored, bounded at use";

    request(kBlurKind, "color", 0.9f, 0.8f, 0.7f, 0.6f);
    request(kBlurKind, "duration", 3.7f);
    request(kBlurKind, "scale", 1.05f, 0.5f);
    EXPECT_EQ(blur.tint[0], 0.9f);
    EXPECT_EQ(blur.tint[3], 0.6f);
    EXPECT_EQ(blur.duration, 3);
    EXPECT_EQ(blur.scaleX, 1.05f);
    EXPECT_EQ(blur.scaleY, 0.5f);
}

// The edge is the largest power of two not above the request, either window side or the driver's
// limit, but at least 64. For 300 in 1200 x 800 the smallest bound is 300, which gives 256; for 1
// << 30 it is 800, which gives 512. The floor of 64 holds even where the window is smaller.
TEST(PostEffectSizes, SquareTexturesArePowersOfTwoInsideTheWindowAndTheDriver) {
    struct Case {
        int requested, width, height, glMaximum, edge;
    };
    const Case cases[] = {
        {256, 1200, 800, 16384, 256},   {256, 640, 480, 16384, 256},
        {300, 1200, 800, 16384, 256},   {1 << 30, 1200, 800, 16384, 512},
        {0, 1200, 800, 16384, 64},      {-5, 1200, 800, 16384, 64},
        {4096, 4000, 4000, 2048, 2048}, {256, 192, 128, 16384, 128},
        {256, 100, 800, 16384, 64},     {256, 30, 0, 16384, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(squareEffectEdge(c.requested, c.width, c.height, c.glMaximum), c.edge)
            << c.requested << " in " << c.width << " x " << c.height;
    }
}

// Here each side is rounded up instead, so that the whole window fits: 1200 needs 2048 and 800
// needs 1024. With a driver limit of 1024 that fails. 5000 would need 8192 and fails although the
// driver allows 16384, so the driver's limit is not the only one.
TEST(PostEffectSizes, ScreenTexturesCoverTheWindowOrFail) {
    struct Case {
        int width, height, glMaximum;
        bool fits;
        int textureWidth, textureHeight;
    };
    const Case cases[] = {
        {1200, 800, 16384, true, 2048, 1024},
        {640, 480, 16384, true, 1024, 512},
        {64, 64, 16384, true, 64, 64},
        {1200, 800, 1024, false, 0, 0},
        {5000, 800, 16384, false, 0, 0},
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(screenTextureSize(c.width, c.height, c.glMaximum, width, height), c.fits)
            << c.width << " x " << c.height;
        // The sizes are looked at after a success alone; on failure the answer is all a caller may
        // rely on.
        if (!c.fits) continue;
        EXPECT_EQ(width, c.textureWidth);
        EXPECT_EQ(height, c.textureHeight);
    }
}

TEST(PostEffectSizes, EffectsRunOnlyInWindowsOfAtLeast64Pixels) {
    Engine engine;
    struct Case {
        int16_t width, height;
        bool usable;
    };
    for (const Case& c : {Case{64, 64, true}, Case{1200, 800, true}, Case{63, 800, false},
                          Case{800, 0, false}, Case{-1, -1, false}}) {
        // Both sides must reach 64, so one large side does not make up for a small, zero or
        // negative one.
        engine.viewWidth = c.width;
        engine.viewHeight = c.height;
        EXPECT_EQ(effectViewUsable(engine), c.usable) << c.width << " x " << c.height;
    }
}

// These values fit (tap - (count - 1) / 2) * step with integer division: 4 copies start at -1, 5
// at -2, and a single copy is not shifted. One copy therefore always stays in place, and an even
// count reaches one step further on the positive side.
TEST(ShiftedCopies, FourCopiesRunFromMinusOneToPlusTwoSteps) {
    const float step = 2.0f / 256;
    const float expected[] = {-1, 0, 1, 2};
    for (int tap = 0; tap < 4; ++tap) EXPECT_FLOAT_EQ(tapShift(tap, 4, step), expected[tap] * step);
    EXPECT_FLOAT_EQ(tapShift(0, 5, step), -2 * step);
    EXPECT_FLOAT_EQ(tapShift(0, 1, step), 0);
}

TEST(ShiftedCopies, CountIsBoundedAndCopiesOffTheViewportAreSkipped) {
    EXPECT_EQ(usableTapCount(-3), 0);
    EXPECT_EQ(usableTapCount(0), 0);
    EXPECT_EQ(usableTapCount(16), 16);
    EXPECT_EQ(usableTapCount(std::numeric_limits<int32_t>::max()), kMaxTapCount);
    // The viewport spans -1 to 1, so a full-size copy shifted by 2 or more has left it entirely,
    // while at 1.99 a thin strip is still visible.
    EXPECT_TRUE(tapOnScreen(0));
    EXPECT_TRUE(tapOnScreen(-1.99f));
    EXPECT_FALSE(tapOnScreen(2.0f));
    EXPECT_FALSE(tapOnScreen(-40.0f));
    // An offset of 1000 half-texels on a 64 texture: only the unshifted copy stays on screen.
    int onScreen = 0;
    // Tap 3 of 8 has shift 0; its neighbours are already 15.625 away, far past the limit of 2.
    for (int tap = 0; tap < 8; ++tap) onScreen += tapOnScreen(tapShift(tap, 8, 1000.0f / 64));
    EXPECT_EQ(onScreen, 1);
}

// The fade on the fake clock: the frame takes the tick into frameTime and draws the fade.
class FadeSteps : public ::testing::Test {
  protected:
    // Static because the clock hook takes a plain function pointer, which cannot carry the
    // fixture. The value outlives a test, so SetUp sets it anew.
    static inline uint32_t now = 0;
    static uint32_t fakeTick() { return now; }
    void SetUp() override {
        now = 50000;
        platform::setClockForTesting(&fakeTick, nullptr);
        engine.frameTime = platform::tickCount();
    }
    // The hook is global: left in place, it would feed the fake tick to tests that run later.
    void TearDown() override { platform::setClockForTesting(nullptr, nullptr); }

    void fade(float r, float g, float b, float alpha, float step) {
        // The fade uses all five places, with red in the first, where the effect commands above
        // leave a 0.
        const float arguments[5] = {r, g, b, alpha, step};
        int32_t result = 777;
        ASSERT_EQ(executeCommand(engine, kSceneKind, "fade", arguments, result), 0);
        EXPECT_EQ(result, 0);
    }
    // One frame `milliseconds` after the previous one; true when the fade took a step.
    bool frame(uint32_t milliseconds) {
        // Same order as a real frame: the tick moves, frameTime takes it, then the fade is drawn
        // against frameTime.
        now += milliseconds;
        engine.frameTime = platform::tickCount();
        float before = engine.fadeColor[3];
        drawFade(engine);
        // A step is seen by the change in alpha, so a fade with step 0 reports false even when it
        // was due.
        return engine.fadeColor[3] != before;
    }
    Engine engine;
};

TEST_F(FadeSteps, OutOfBlackInTwentyStepsOneEveryTwentyOneMilliseconds) {
    fade(0, 0, 0, 1, -0.05f);
    EXPECT_TRUE(engine.fadeActive);
    EXPECT_TRUE(frame(0)) << "the first frame of the fade steps";
    EXPECT_FLOAT_EQ(engine.fadeColor[3], 0.95f);
    // Counts the step taken by frame(0) above. The other 19 follow 21 ms apart, the last at 19 *
    // 21 = 399 ms, well inside the loop's limit of 1000.
    int steps = 1;
    for (int ms = 0; ms < 1000 && engine.fadeActive; ++ms) {
        bool stepped = frame(1);
        // A step only once more than 10 ms passed since the time set 10 ms after the last.
        if (stepped) {
            EXPECT_EQ((ms + 1) % 21, 0) << "step at " << ms + 1 << " ms";
        }
        steps += stepped;
    }
    EXPECT_EQ(steps, 20);
    EXPECT_FALSE(engine.fadeActive);
    EXPECT_FALSE(frame(100)) << "an ended fade stays put";
}

TEST_F(FadeSteps, EndsWhenTheAlphaLeavesTheOpenRange) {
    struct Case {
        float alpha, step;
        int framesUntilEnd;  // -1: still running after 50 frames
    };
    // Alpha is judged after the step. 0.9 + 0.5 passes 1 and ends at once, 0 and 1 themselves
    // count as the end, and 2 - 0.05 is still outside. NaN fails every comparison, so the fade has
    // to end unless alpha is proved inside the range; 0.5 with step 0 stays inside and runs on.
    const Case cases[] = {
        {0, 0.05f, 20}, {0.9f, 0.5f, 1}, {0.5f, 0, -1}, {0, 0, 1}, {1, 0, 1},
        {0.5f, std::numeric_limits<float>::quiet_NaN(), 1}, {2, -0.05f, 1},
    };
    for (const Case& c : cases) {
        // A case may leave its fade running, as 0.5 with step 0 does, and a running fade would
        // ignore the values of the next case.
        engine.fadeActive = 0;
        fade(1, 1, 1, c.alpha, c.step);
        int frames = 0;
        while (engine.fadeActive && frames < 50) {
            // 21 ms is the shortest gap at which a step is due, so each frame here counts as one
            // step.
            frame(21);
            ++frames;
        }
        EXPECT_EQ(engine.fadeActive ? -1 : frames, c.framesUntilEnd)
            << "alpha " << c.alpha << " step " << c.step;
    }
}

TEST_F(FadeSteps, ASecondFadeKeepsTheRunningOne) {
    fade(1, 0, 0, 1, -0.05f);
    frame(0);
    frame(21);
    EXPECT_FLOAT_EQ(engine.fadeColor[3], 0.9f);
    fade(0, 1, 0, 0.2f, 0.5f);  // not due: nothing changes
    EXPECT_FLOAT_EQ(engine.fadeColor[3], 0.9f);
    // The time is moved by hand because frame() would draw the fade and take the due step before
    // the command could.
    now += 21;
    engine.frameTime = now;
    fade(0, 1, 0, 0.2f, 0.5f);  // due: the running fade's own step
    // The command acts like a drawn frame for the running fade: 0.9 - 0.05 = 0.85, with its own
    // colour and step left as they were.
    EXPECT_FLOAT_EQ(engine.fadeColor[3], 0.85f);
    EXPECT_EQ(engine.fadeColor[0], 1);
    EXPECT_EQ(engine.fadeColor[1], 0);
    EXPECT_EQ(engine.fadeStep, -0.05f);
    EXPECT_FALSE(frame(0)) << "the frame after the command's step waits its 20 ms";
}

TEST_F(FadeSteps, KeepsSteppingAcrossTheWrapOfTheTick) {
    // Adding 21 to the first start wraps to 5, adding it to the second passes 0x7FFFFFFF, and the
    // third is an ordinary small tick.
    for (uint32_t start : {0xFFFFFFF0u, 0x7FFFFFF0u, 5u}) {
        now = start;
        engine.frameTime = now;
        engine.fadeActive = 0;
        fade(0, 0, 0, 1, -0.05f);
        int steps = 0;
        for (int i = 0; i < 10; ++i) steps += frame(21);
        // Ten steps take alpha from 1 to about 0.5, so the fade cannot end early, and a missing
        // step can come just from the time comparison.
        EXPECT_EQ(steps, 10) << "from " << start;
    }
}

}  // namespace

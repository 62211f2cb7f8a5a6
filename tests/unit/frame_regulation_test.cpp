// The frame-rate regulation: the gate before drawing and the update after a drawn frame.
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"

namespace {

// Draws a frame at `tick` the way the frame function does: gate, then the update.
bool drawAt(Engine& engine, uint32_t tick) {
    engine.frameTime = tick;
    if (!frameDue(engine)) return false;
    updateFrameCounters(engine);
    return true;
}

TEST(FrameRegulation, OffAtHundredOrMoreAndEveryCallDraws) {
    Engine engine;
    engine.wantedFps = 1000;
    engine.frameDelay = 7;
    for (uint32_t tick = 5000; tick < 5010; ++tick) EXPECT_TRUE(drawAt(engine, tick));
    EXPECT_EQ(engine.frameDelay, 0);
    EXPECT_EQ(engine.lastFrameTime, 0u) << "the regulation leaves lastFrameTime alone when off";
}

TEST(FrameRegulation, RisesOneMillisecondPerFrameOnAFastMachineUntilTheRateIsMet) {
    Engine engine;
    engine.wantedFps = 25;
    engine.lastFrameTime = 10000;
    uint32_t tick = 10000;
    int drawn = 0, turnedAway = 0;
    // A machine that could draw every millisecond: each call comes 1 ms after the last.
    for (int call = 0; call < 5000; ++call) {
        ++tick;
        if (drawAt(engine, tick))
            ++drawn;
        else
            ++turnedAway;
    }
    // The integer part of 1000 / 39 is 25, no longer above 25: the delay settles at 39.
    EXPECT_EQ(engine.frameDelay, 39);
    EXPECT_GT(turnedAway, 0);
    EXPECT_GT(drawn, 0);
}

TEST(FrameRegulation, TwoFramesInTheSameTickLowerTheDelayButNeverBelowZero) {
    Engine engine;
    engine.wantedFps = 50;
    engine.frameDelay = 0;
    engine.lastFrameTime = 3000;
    engine.frameTime = 3000;
    updateFrameCounters(engine);
    EXPECT_EQ(engine.frameDelay, 0);
    engine.frameDelay = 5;
    updateFrameCounters(engine);  // same tick again
    EXPECT_EQ(engine.frameDelay, 4);
}

TEST(FrameRegulation, MeasuredRateEqualToWantedLeavesTheDelay) {
    Engine engine;
    engine.wantedFps = 50;
    engine.frameDelay = 20;
    engine.lastFrameTime = 1000;
    engine.frameTime = 1020;  // 1000 / 20 = 50
    updateFrameCounters(engine);
    EXPECT_EQ(engine.frameDelay, 20);
    EXPECT_EQ(engine.lastFrameTime, 1020u);
}

TEST(FrameRegulation, GateTurnsAwayCallsBeforeTheDelayHasPassed) {
    Engine engine;
    engine.lastFrameTime = 2000;
    engine.frameDelay = 30;
    engine.frameTime = 2029;
    EXPECT_FALSE(frameDue(engine));
    engine.frameTime = 2030;
    EXPECT_TRUE(frameDue(engine));
}

TEST(FrameCounting, FirstDrawnFrameEndsTheFirstWindowAtOnceWithFpsZero) {
    Engine engine;
    engine.frameTime = 123456;
    updateFrameCounters(engine);
    EXPECT_EQ(engine.fps, 0);
    EXPECT_EQ(engine.fpsFrames, 0);
    EXPECT_EQ(engine.fpsWindowStart, 123456u);
}

TEST(FrameCounting, FpsCountsTheFramesOfTheWindowWithoutTheCurrentOne) {
    Engine engine;
    engine.fpsWindowStart = 1000;
    for (uint32_t tick = 1010; tick <= 2000; tick += 10) {
        engine.frameTime = tick;
        updateFrameCounters(engine);
    }
    EXPECT_EQ(engine.fps, 0) << "the window has not passed 1000 ms yet";
    engine.frameTime = 2001;
    updateFrameCounters(engine);
    EXPECT_EQ(engine.fps, 100);
    EXPECT_EQ(engine.fpsWindowStart, 2001u);
}

// The script reads the rate of the last measuring window and the frames drawn since start-up;
// a new wanted rate starts the measuring again but not the count.
TEST(FrameCounting, StatusAnswersTheRateAndTheCountOfDrawnFrames) {
    Engine engine;
    auto status = [&engine](const char* name) {
        const float arguments[5] = {0, 0, 0, 0, 0};
        int32_t result = -1;
        EXPECT_EQ(commands::executeCommand(engine, 53, name, arguments, result), 0) << name;
        return result;
    };
    EXPECT_EQ(status("framecount"), 0);
    engine.fpsWindowStart = 1000;
    for (uint32_t tick = 1020; tick <= 2020; tick += 20) drawAt(engine, tick);
    EXPECT_EQ(status("fps"), 50);
    EXPECT_EQ(status("framecount"), 51);
    const float rate[5] = {30, 0, 0, 0, 0};
    int32_t ignored = 0;
    commands::executeCommand(engine, 0, "wantfps", rate, ignored);
    EXPECT_EQ(status("fps"), 0);
    drawAt(engine, 2040);
    EXPECT_EQ(status("framecount"), 52);
}

}  // namespace

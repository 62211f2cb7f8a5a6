// The fixed-step clock and the lockstep with a real second thread standing in for the script:
// sleeps end on exact virtual ticks, the render side sees the script quiet only while it
// sleeps towards the future, blocks on something the render side has not done yet, or has
// finished, and a script that never rests is reported by a timeout instead of a hang.
#include "platform/fixed_step.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

// How long the render side waits for the script before a test calls it stuck: long enough that
// only a script that never rests reaches it, even on a loaded machine. Nothing here is timed.
constexpr uint32_t kGenerousWait = 60000;

class FixedStep : public ::testing::Test {
  protected:
    void TearDown() override {
        platform::stopFixedStep();
        if (script.joinable()) script.join();
    }

    // Renders `frames` frames the way the engine does under lockstep: wait for quiet, then
    // advance. Fails the test when the script does not come to rest at all.
    void renderFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(platform::waitForQuietScript(kGenerousWait)) << "frame " << i;
            platform::advanceFixedStep();
        }
    }

    std::thread script;
};

TEST_F(FixedStep, TickStartsAtTheOriginAndMovesOneStepPerFrame) {
    platform::startFixedStep(16);
    EXPECT_EQ(platform::tickCount(), platform::kFixedStepOrigin);
    platform::advanceFixedStep();
    platform::advanceFixedStep();
    EXPECT_EQ(platform::tickCount(), platform::kFixedStepOrigin + 32);
    platform::startFixedStep(0);  // a zero step would freeze time: it becomes 1
    EXPECT_EQ(platform::fixedStepMilliseconds(), 1u);
}

// Frame k of a rate N/D is at round(k * 1000 * D / N) ms and carries
// round((k + 1) * 48000 * D / N) - round(k * 48000 * D / N) samples, so neither drifts.
TEST_F(FixedStep, ARationalRateKeepsWholeMillisecondsAndExactSound) {
    struct Case {
        uint32_t numerator, denominator;
        std::vector<uint32_t> ticks;  // frames 0, 1, 2, ...
        uint32_t frames;              // after this many frames ...
        uint32_t tick;                // ... the tick
        uint64_t samples;             // and the samples of all of them
    } cases[] = {
        {30, 1, {0, 33, 67, 100, 133, 167, 200}, 90, 3000, 144000},
        {24, 1, {0, 42, 83, 125, 167}, 240, 10000, 480000},
        {30000, 1001, {0, 33, 67, 100, 133, 167, 200}, 30000, 1001000, 48048000},
        {24000, 1001, {0, 42, 83, 125}, 7, 292, 14014},
        {60, 2, {0, 33, 67, 100}, 90, 3000, 144000},  // reduced to 30
        {1000, 16, {0, 16, 32, 48}, 125, 2000, 96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        platform::startFixedRate(c.numerator, c.denominator);
        std::vector<uint32_t> ticks;
        for (std::size_t k = 0; k < c.ticks.size(); ++k) {
            ticks.push_back(platform::fixedStepTick());
            platform::advanceFixedStep();
        }
        EXPECT_EQ(ticks, c.ticks);
        platform::startFixedRate(c.numerator, c.denominator);
        uint64_t samples = 0;
        for (uint32_t k = 0; k < c.frames; ++k) {
            uint32_t before = platform::fixedStepTick();
            EXPECT_LE(platform::fixedStepSampleFrames(48000),
                      48000u * c.denominator / c.numerator + 1);
            samples += platform::fixedStepSampleFrames(48000);
            uint32_t step = platform::fixedStepMilliseconds();
            platform::advanceFixedStep();
            ASSERT_EQ(platform::fixedStepTick() - before, step) << "frame " << k;
        }
        EXPECT_EQ(platform::fixedStepTick(), c.tick);
        EXPECT_EQ(samples, c.samples);
    }
    platform::startFixedRate(60, 2);
    EXPECT_EQ(platform::fixedRateNumerator(), 30u);
    EXPECT_EQ(platform::fixedRateDenominator(), 1u);
}

// A new step counts from the tick where it takes effect: whole steps from there.
TEST_F(FixedStep, ANewStepCountsFromTheTickOfNow) {
    platform::startFixedRate(30, 1);
    for (int k = 0; k < 4; ++k) platform::advanceFixedStep();  // 133
    platform::setFixedStepMilliseconds(40);
    EXPECT_EQ(platform::fixedRateNumerator(), 25u);
    EXPECT_EQ(platform::fixedStepSampleFrames(48000), 1920u);
    platform::advanceFixedStep();
    platform::advanceFixedStep();
    EXPECT_EQ(platform::fixedStepTick(), 213u);
}

TEST_F(FixedStep, SleepsEndOnExactTicksWhateverTheThreadsSpeed) {
    platform::startFixedStep(10);
    platform::noteScriptStarted();
    std::vector<uint32_t> seen;
    script = std::thread([&seen] {
        for (int i = 0; i < 5; ++i) {
            platform::sleepMilliseconds(i == 2 ? 100 : 10);
            seen.push_back(platform::tickCount());
        }
        platform::noteScriptFinished();
    });
    renderFrames(20);
    script.join();
    // 10, 20, then a sleep of 100 lasting exactly ten frames, then 10 and 10.
    EXPECT_EQ(seen, (std::vector<uint32_t>{10, 20, 120, 130, 140}));
}

bool isSet(const void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load();
}

TEST_F(FixedStep, BlockedOnTheRenderSideCountsAsQuietUntilReleased) {
    platform::startFixedStep(10);
    platform::noteScriptStarted();
    std::atomic<bool> answered{false};
    std::atomic<int> progress{0};
    platform::WaitPoint point;
    script = std::thread([&] {
        platform::waitUntil(&isSet, &answered, point);
        progress = 1;
        platform::sleepMilliseconds(10);
        progress = 2;
        platform::noteScriptFinished();
    });
    ASSERT_TRUE(platform::waitForQuietScript(kGenerousWait));
    EXPECT_EQ(progress.load(), 0);  // quiet while waiting for the answer
    answered = true;
    point.notify();
    // Released, the script runs to its sleep before the render side may go on: the same
    // frame sees what the script did after the answer.
    ASSERT_TRUE(platform::waitForQuietScript(kGenerousWait));
    EXPECT_EQ(progress.load(), 1);
    platform::advanceFixedStep();
    ASSERT_TRUE(platform::waitForQuietScript(kGenerousWait));
    EXPECT_EQ(progress.load(), 2);
}

// Quiet is enough to keep step; resting (a sleep towards the future, or the end) is what lets
// frames wait for a script again once they stopped waiting for it: a script that only sends
// is blocked on a full ring, quiet, every time the ring fills.
TEST_F(FixedStep, OnlyASleepTowardsTheFutureOrTheEndIsARest) {
    platform::startFixedStep(10);
    platform::noteScriptStarted();
    EXPECT_FALSE(platform::scriptIsResting()) << "running";
    std::atomic<bool> answered{false};
    platform::WaitPoint point;
    script = std::thread([&] {
        platform::waitUntil(&isSet, &answered, point);
        platform::sleepMilliseconds(10);
        platform::noteScriptFinished();
    });
    ASSERT_TRUE(platform::waitForQuietScript(kGenerousWait));
    EXPECT_TRUE(platform::scriptIsQuiet());
    EXPECT_FALSE(platform::scriptIsResting()) << "blocked on the ring";
    answered = true;
    point.notify();
    ASSERT_TRUE(platform::waitForQuietScript(kGenerousWait));
    EXPECT_TRUE(platform::scriptIsResting()) << "sleeping towards the next tick";
    platform::advanceFixedStep();
    ASSERT_TRUE(platform::waitForQuietScript(kGenerousWait));
    script.join();
    EXPECT_TRUE(platform::scriptIsResting()) << "finished";
}

TEST_F(FixedStep, AScriptThatNeverRestsTimesOutInsteadOfHanging) {
    platform::startFixedStep(10);
    platform::noteScriptStarted();
    std::atomic<bool> stop{false};
    script = std::thread([&stop] {
        while (!stop.load()) {
        }
    });
    EXPECT_FALSE(platform::waitForQuietScript(50));
    EXPECT_FALSE(platform::scriptIsQuiet());
    stop = true;
    script.join();  // before `stop` goes out of scope
}

// The script's waits need no clock: they end when the other side notifies, however long that
// takes, and never sleep between looks.
TEST_F(FixedStep, WithoutAFixedStepTheScriptIsAlwaysQuietAndWaitsEndOnNotify) {
    EXPECT_TRUE(platform::waitForQuietScript(0));
    static int sleeps;
    sleeps = 0;
    platform::setClockForTesting(nullptr, [](uint32_t) { ++sleeps; });
    std::atomic<bool> answered{false};
    std::atomic<bool> returned{false};
    platform::WaitPoint point;
    script = std::thread([&] {
        platform::waitUntil(&isSet, &answered, point);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    answered = true;
    point.notify();
    script.join();
    platform::setClockForTesting(nullptr, nullptr);
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(sleeps, 0);
}

}  // namespace

// Monotonic milliseconds since the process started, truncated to 32 bits, so the tick wraps
// like a system tick counter. Counting from the start of the process, not from the machine's
// boot, keeps the tick far from 2^31 for the first 24 days of a run, however long the machine
// has been up.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fixed_step.h"

namespace platform {
namespace {
std::atomic<TickSource> fakeTick{nullptr};
std::atomic<SleepSink> fakeSleep{nullptr};
std::atomic<TickSource> fakeWall{nullptr};
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

uint32_t realMilliseconds() {
    auto sinceStart = std::chrono::steady_clock::now() - processStart;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}
}  // namespace

uint32_t tickCount() {
    if (TickSource tick = fakeTick.load()) return tick();
    if (fixedStepActive()) return fixedStepTick();
    return realMilliseconds();
}

uint32_t wallMilliseconds() {
    if (TickSource wall = fakeWall.load()) return wall();
    return realMilliseconds();
}

void sleepWallMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setWallClockForTesting(TickSource wall) {
    fakeWall = wall;
}

void sleepMilliseconds(uint32_t milliseconds) {
    if (SleepSink sleep = fakeSleep.load()) return sleep(milliseconds);
    if (fixedStepActive()) return sleepFixedStep(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool sleepsInRealTime() {
    return !fakeSleep.load() && !fixedStepActive();
}

void setClockForTesting(TickSource tick, SleepSink sleep) {
    fakeTick = tick;
    fakeSleep = sleep;
}

}  // namespace platform

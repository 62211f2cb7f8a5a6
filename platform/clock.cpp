// Monotonic milliseconds truncated to 32 bits, so the tick wraps like a system tick counter.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fixed_step.h"

namespace platform {
namespace {
std::atomic<TickSource> fakeTick{nullptr};
std::atomic<SleepSink> fakeSleep{nullptr};
}  // namespace

uint32_t tickCount() {
    if (TickSource tick = fakeTick.load()) return tick();
    if (fixedStepActive()) return fixedStepTick();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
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

// One mutex guards the script's state; the tick itself is atomic so that any thread may read
// it. Only the render thread moves the tick and only the script thread changes its own state,
// so each condition variable has one kind of waiter: sleepers wait for the tick, the render
// thread waits for quiet.
#include "platform/fixed_step.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"

namespace platform {
namespace {

enum class Activity { Running, Sleeping, Waiting, Finished };

std::atomic<bool> active{false};
std::atomic<uint32_t> now{kFixedStepOrigin};
// The rate and the frames counted at it since `rateOrigin`, the tick where it took effect.
// Written by the render thread only (and at start-up), under the mutex.
std::atomic<uint32_t> rateNumerator{1000};
std::atomic<uint32_t> rateDenominator{1};
std::atomic<uint32_t> rateOrigin{kFixedStepOrigin};
std::atomic<uint64_t> framesAtRate{0};

// Never destroyed: the script thread is never joined and may still sleep on them while the
// process exits, and destroying a condition variable that has a waiter blocks for ever.
std::mutex& mutex = *new std::mutex;
std::condition_variable& tickMoved = *new std::condition_variable;     // sleepers wait on it
std::condition_variable& quietChanged = *new std::condition_variable;  // the render thread
Activity activity = Activity::Finished;
uint32_t deadline = 0;
WaitCondition condition = nullptr;
const void* conditionArgument = nullptr;

// Reached or passed, compared as a signed difference so the wrap of the tick is harmless.
bool reached(uint32_t tick, uint32_t target) {
    return static_cast<int32_t>(tick - target) >= 0;
}

// Called with the mutex held.
bool quietLocked() {
    switch (activity) {
        case Activity::Finished:
            return true;
        case Activity::Sleeping:
            return !reached(now.load(), deadline);
        case Activity::Waiting:
            return !condition(conditionArgument);
        case Activity::Running:
            return false;
    }
    return false;
}

uint32_t greatestCommonDivisor(uint32_t a, uint32_t b) {
    while (b != 0) {
        uint32_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// round(frames * unitsPerSecond * denominator / numerator), halves up; exact in 64 bits for
// any run shorter than centuries.
uint64_t unitsAtFrame(uint64_t frames, uint32_t unitsPerSecond) {
    uint64_t scaled = frames * unitsPerSecond * rateDenominator.load();
    uint64_t numerator = rateNumerator.load();
    return (2 * scaled + numerator) / (2 * numerator);
}

void setRate(uint32_t numerator, uint32_t denominator) {
    numerator = numerator == 0 ? 1 : numerator;
    denominator = denominator == 0 ? 1 : denominator;
    uint32_t common = greatestCommonDivisor(numerator, denominator);
    rateNumerator = numerator / common;
    rateDenominator = denominator / common;
    rateOrigin = now.load();
    framesAtRate = 0;
}

}  // namespace

void startFixedStep(uint32_t stepMilliseconds) {
    startFixedRate(1000, stepMilliseconds == 0 ? 1 : stepMilliseconds);
}

void startFixedRate(uint32_t numerator, uint32_t denominator) {
    std::lock_guard<std::mutex> lock(mutex);
    now = kFixedStepOrigin;
    setRate(numerator, denominator);
    active = true;
}

void stopFixedStep() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        active = false;
        activity = Activity::Finished;
    }
    tickMoved.notify_all();
    quietChanged.notify_all();
}

void setFixedStepMilliseconds(uint32_t stepMilliseconds) {
    std::lock_guard<std::mutex> lock(mutex);
    setRate(1000, stepMilliseconds == 0 ? 1 : stepMilliseconds);
}

bool fixedStepActive() {
    return active.load();
}

uint32_t fixedStepMilliseconds() {
    std::lock_guard<std::mutex> lock(mutex);
    uint64_t frames = framesAtRate.load();
    return static_cast<uint32_t>(unitsAtFrame(frames + 1, 1000) - unitsAtFrame(frames, 1000));
}

uint32_t fixedRateNumerator() {
    return rateNumerator.load();
}

uint32_t fixedRateDenominator() {
    return rateDenominator.load();
}

uint32_t fixedStepSampleFrames(uint32_t sampleRate) {
    std::lock_guard<std::mutex> lock(mutex);
    uint64_t frames = framesAtRate.load();
    return static_cast<uint32_t>(unitsAtFrame(frames + 1, sampleRate) -
                                 unitsAtFrame(frames, sampleRate));
}

uint32_t fixedStepTick() {
    return now.load();
}

void advanceFixedStep() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        framesAtRate = framesAtRate.load() + 1;
        now = rateOrigin.load() + static_cast<uint32_t>(unitsAtFrame(framesAtRate.load(), 1000));
    }
    tickMoved.notify_all();
}

void sleepFixedStep(uint32_t milliseconds) {
    if (milliseconds == 0) return;
    std::unique_lock<std::mutex> lock(mutex);
    uint32_t target = now.load() + milliseconds;
    deadline = target;
    activity = Activity::Sleeping;
    quietChanged.notify_all();
    tickMoved.wait(lock, [target] { return !active.load() || reached(now.load(), target); });
    if (activity == Activity::Sleeping) activity = Activity::Running;
}

void noteScriptStarted() {
    std::lock_guard<std::mutex> lock(mutex);
    activity = Activity::Running;
}

void noteScriptFinished() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        activity = Activity::Finished;
    }
    quietChanged.notify_all();
}

void waitUntil(WaitCondition done, const void* argument, WaitPoint& point) {
    if (!active.load() || done(argument)) {
        point.wait(done, argument);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        condition = done;
        conditionArgument = argument;
        activity = Activity::Waiting;
    }
    quietChanged.notify_all();
    point.wait(done, argument);
    std::lock_guard<std::mutex> lock(mutex);
    if (activity == Activity::Waiting) activity = Activity::Running;
}

bool waitForQuietScript(uint32_t realTimeoutMilliseconds) {
    if (!active.load()) return true;
    std::unique_lock<std::mutex> lock(mutex);
    return quietChanged.wait_for(lock, std::chrono::milliseconds(realTimeoutMilliseconds),
                                 [] { return quietLocked(); });
}

bool scriptIsQuiet() {
    if (!active.load()) return true;
    std::lock_guard<std::mutex> lock(mutex);
    return quietLocked();
}

bool scriptIsResting() {
    if (!active.load()) return true;
    std::lock_guard<std::mutex> lock(mutex);
    return activity != Activity::Waiting && quietLocked();
}

}  // namespace platform

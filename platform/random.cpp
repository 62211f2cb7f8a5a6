// A linear congruential generator with the classic constants (multiplier 214013, increment
// 2531011), returning bits 16..30 of the state: small, per thread, 15-bit results.
#include "platform/random.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/fixed_step.h"

namespace platform {
namespace {
thread_local uint32_t state = 1;
std::atomic<bool> seedGiven{false};
std::atomic<uint32_t> givenSeed{0};
constexpr uint32_t kFixedStepSeed = 1;
}  // namespace

void setStartingSeed(uint32_t seed) {
    givenSeed = seed;
    seedGiven = true;
}

uint32_t startingSeed() {
    if (seedGiven.load()) return givenSeed.load();
    return fixedStepActive() ? kFixedStepSeed : tickCount();
}

void seedRandom(uint32_t seed) {
    state = seed;
}

int nextRandom() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

}  // namespace platform

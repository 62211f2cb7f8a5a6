// A linear congruential generator with the classic constants (multiplier 214013, increment
// 2531011), returning bits 16..30 of the state: small, per thread, 15-bit results.
#include "platform/random.h"

namespace platform {
namespace {
thread_local uint32_t state = 1;
}

void seedRandom(uint32_t seed) {
    state = seed;
}

int nextRandom() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

}  // namespace platform

// The run-time library's random numbers as scenes expect them: one generator per thread,
// results 0..32767 (15 bits), seeded per thread. Used by the script's random, and by
// particles and water drops.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);  // seeds the calling thread's generator
int nextRandom();                // 0..kRandomMax from the calling thread's generator

}  // namespace platform

// The run-time library's random numbers as scenes expect them: one generator per thread,
// results 0..32767 (15 bits), seeded per thread. Used by the script's random, and by
// particles and water drops.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);  // seeds the calling thread's generator

// The seed each thread starts its generator with: the one given by --seed; else, under a fixed
// step, a fixed default so that random numbers repeat from run to run; else the tick.
void setStartingSeed(uint32_t seed);
uint32_t startingSeed();
int nextRandom();                // 0..kRandomMax from the calling thread's generator

}  // namespace platform

// The millisecond tick and sleeping, as the engine's timing sees them.
// The tick is a wrapping 32-bit millisecond counter; tests replace both with a fake clock, and
// --fixed-step replaces both with a virtual clock (platform/fixed_step.h).
#pragma once
#include <cstdint>

namespace platform {

uint32_t tickCount();
void sleepMilliseconds(uint32_t milliseconds);

// Test seam: a null pointer restores the real clock or sleep.
using TickSource = uint32_t (*)();
using SleepSink = void (*)(uint32_t);
void setClockForTesting(TickSource tick, SleepSink sleep);

}  // namespace platform

// The millisecond tick and sleeping, as the engine's timing sees them.
// The tick is a wrapping 32-bit millisecond counter; tests replace both with a fake clock, and
// --fixed-step replaces both with a virtual clock (platform/fixed_step.h).
#pragma once
#include <cstdint>

namespace platform {

uint32_t tickCount();

// Whether the wrapping tick `now` has reached `due`, a tick kept in a signed 32-bit field: the
// signed difference decides, so the answer stays right when the tick wraps.
inline bool tickReached(uint32_t now, int32_t due) {
    return static_cast<int32_t>(now - static_cast<uint32_t>(due)) >= 0;
}
// The tick `interval` milliseconds after `now`, as the signed 32-bit fields keep it.
inline int32_t tickAfter(uint32_t now, int32_t interval) {
    return static_cast<int32_t>(now + static_cast<uint32_t>(interval));
}
void sleepMilliseconds(uint32_t milliseconds);
// False while a fake clock or the virtual clock of --fixed-step decides how long sleeps last.
bool sleepsInRealTime();

// Test seam: a null pointer restores the real clock or sleep.
using TickSource = uint32_t (*)();
using SleepSink = void (*)(uint32_t);
void setClockForTesting(TickSource tick, SleepSink sleep);

// Real elapsed milliseconds (wrapping like the tick), whatever the scene's clock does: for work
// that blocks the frame loop, such as a radiosity bake, whose progress and responsiveness are
// about the user's time while the tick stands still (--fixed-step, a fake clock).
uint32_t wallMilliseconds();
// Sleeps `milliseconds` of real time whatever the scene's clock does (pacing a window that runs
// on the virtual clock).
void sleepWallMilliseconds(uint32_t milliseconds);
// Test seam for wallMilliseconds; null restores the real time.
void setWallClockForTesting(TickSource wall);

}  // namespace platform

// When a timed animator is due. Animators keep the tick of their next step as a signed 32-bit
// value, while the tick itself is an unsigned counter that wraps; the two are compared by their
// signed difference, and the interval is added in unsigned arithmetic, so a step is due at the
// right time on either side of a wrap (and of 2^31). One step at most per call; late steps are
// not caught up.
#pragma once
#include <cstdint>

// True when the step due at `nextTime` may run at `now`; the next one is then due `interval`
// milliseconds later.
inline bool takeTimedStep(int32_t& nextTime, uint32_t now, int32_t interval) {
    if (static_cast<int32_t>(now - static_cast<uint32_t>(nextTime)) < 0) return false;
    nextTime = static_cast<int32_t>(now + static_cast<uint32_t>(interval));
    return true;
}

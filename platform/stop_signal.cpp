/*
 * Sets a stop flag and wakes the threads that sleep on it.
 */
#include "platform/stop_signal.h"

#include <chrono>

#include "platform/clock.h"

namespace platform {

void StopSignal::raise() {
    {
        // Without the mutex, a sleeper could check the flag, miss the notification and sleep its
        // full time.
        std::lock_guard<std::mutex> lock(mutex_);
        raised_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
}

void StopSignal::sleep(uint32_t milliseconds) const {
    if (!sleepsInRealTime()) {
        sleepMilliseconds(milliseconds);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return raised(); });
}

}  // namespace platform

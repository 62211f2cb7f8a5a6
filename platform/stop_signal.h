// A stop request for a detached thread that cannot be joined (the script thread): the owner
// raises it, the thread looks at it where it waits or loops and ends by itself.
//
// A real-time sleep through the signal wakes as soon as it is raised. Under the fake clock of
// the tests or the virtual clock of --fixed-step the sleep is the clock's own (platform/clock.h)
// and lasts in full.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class StopSignal {
  public:
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Any thread.
    void raise();
    bool raised() const { return raised_.load(std::memory_order_acquire); }

    // Sleeps like sleepMilliseconds; a real-time sleep ends early once the signal is raised.
    void sleep(uint32_t milliseconds) const;

  private:
    std::atomic<bool> raised_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
};

}  // namespace platform

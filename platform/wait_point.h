// A place where one thread waits for another to make a condition true, without sleeping a fixed
// time between looks: the waiter first looks again for a moment (most answers come within
// microseconds), then blocks until the other side calls notify. The condition itself lives
// elsewhere (the ring's atomic state byte); the wait point only carries the wake-up, so the
// side that makes the condition true must call notify after doing so.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class WaitPoint {
  public:
    using Condition = bool (*)(const void* argument);
    using Deadline = std::chrono::steady_clock::time_point;

    WaitPoint() = default;
    WaitPoint(const WaitPoint&) = delete;
    WaitPoint& operator=(const WaitPoint&) = delete;

    // Returns once `done(argument)` holds.
    void wait(Condition done, const void* argument);
    // The same, giving up at `deadline`; false when it gave up.
    bool waitUntil(Condition done, const void* argument, Deadline deadline);
    // After making a condition true: wakes whoever waits here. Cheap when nobody waits.
    void notify();

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int> waiters_{0};
};

}  // namespace platform

#include "platform/wait_point.h"

#include <thread>

namespace platform {
namespace {
// Looks before blocking; a round trip through the other thread usually ends within them.
constexpr int kSpinLooks = 4000;
}  // namespace

void WaitPoint::wait(Condition done, const void* argument) {
    waitUntil(done, argument, Deadline::max());
}

bool WaitPoint::waitUntil(Condition done, const void* argument, Deadline deadline) {
    for (int look = 0; look < kSpinLooks; ++look) {
        if (done(argument)) return true;
        if (look % 64 == 63) std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Registered before the last look: a notify after that look finds the waiter and takes the
    // mutex, which this thread holds until it blocks, so the wake-up cannot be lost.
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    bool held = true;
    while (!done(argument)) {
        if (deadline == Deadline::max()) {
            wake_.wait(lock);
        } else if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) {
            held = done(argument);
            break;
        }
    }
    waiters_.fetch_sub(1, std::memory_order_relaxed);
    return held;
}

void WaitPoint::notify() {
    // Orders the caller's store of the condition before the look at the waiter count.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (waiters_.load(std::memory_order_seq_cst) == 0) return;
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
}

}  // namespace platform

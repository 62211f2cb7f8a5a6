// Helpers shared by the ring and host tests: building requests, a faster sleep for the script
// thread, and bounded waiting so that a broken handshake fails a test instead of hanging it.
#pragma once
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/clock.h"
#include "script/command_slot.h"

inline CommandSlot makeRequest(uint8_t kind, const char* name, float a0 = 0, float a1 = 0,
                               float a2 = 0, float a3 = 0, float a4 = 0) {
    CommandSlot request;
    request.state = kind;
    std::strncpy(request.name, name, kCommandNameSize - 1);
    request.a0 = a0;
    request.a1 = a1;
    request.a2 = a2;
    request.a3 = a3;
    request.a4 = a4;
    return request;
}

// Runs `step` until `done` holds or five seconds pass; true when `done` held.
inline bool keepUntil(const std::function<bool()>& done, const std::function<void()>& step) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool waitUntil(const std::function<bool()>& done) {
    return keepUntil(done, [] {});
}

// The script thread's 10 ms sleeps shortened to 1 ms, so the tests run quickly; the waiting
// logic is unchanged.
class ShortSleeps {
  public:
    ShortSleeps() {
        platform::setClockForTesting(
            nullptr, [](uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    ~ShortSleeps() { platform::setClockForTesting(nullptr, nullptr); }
};

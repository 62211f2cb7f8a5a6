// Presses kept for the script: every key press and mouse click since the script last looked,
// in order, so that a press and release that both fall between two polls are still seen, and
// a key pressed twice counts twice. `inputState` (the last key, or a held button) cannot tell
// either. Render thread: filled by the window procedure, emptied by the status queries.
#pragma once
#include <cstdint>

// A fixed ring of the latest `Capacity` events; when full, a new event drops the oldest.
template <typename Event, int Capacity>
class BoundedQueue {
  public:
    void push(const Event& event) {
        if (count_ == Capacity) {
            first_ = (first_ + 1) % Capacity;
            --count_;
        }
        events_[(first_ + count_) % Capacity] = event;
        ++count_;
    }
    // The oldest event, removed; false when empty.
    bool pop(Event& event) {
        if (count_ == 0) return false;
        event = events_[first_];
        first_ = (first_ + 1) % Capacity;
        --count_;
        return true;
    }
    int size() const { return count_; }

  private:
    Event events_[Capacity] = {};
    int first_ = 0, count_ = 0;
};

// Presses a script has not read yet, per kind; more than a second of fast typing or clicking.
constexpr int kInputQueueLength = 32;

struct MouseClick {
    int32_t button = 0;    // 1 left, 2 right
    int16_t x = 0, y = 0;  // client coordinates where the button went down
};

using KeyPressQueue = BoundedQueue<int32_t, kInputQueueLength>;  // virtual-key codes
using MouseClickQueue = BoundedQueue<MouseClick, kInputQueueLength>;

// The command ring: 100 slots that carry engine commands from the script thread to the render
// thread and their results back.
//
// Ownership of a slot travels with its state byte. While the state is 99 (free) only the script
// thread writes the slot; it copies the request in and stores the kind last, with release
// ordering. From then on only the render thread touches the slot until it writes the result
// into a0 and stores 99, again last and with release. Each side reads the state with acquire
// ordering, so neither ever sees a state before the rest of the slot. Each index has one
// writer: `writeIndex` belongs to the script thread, `readIndex` to the render thread. Nothing
// is locked; the script thread waits by sleeping 10 ms between looks.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "script/command_slot.h"

// One slot of the ring: the layout of CommandSlot with an atomic state byte.
struct RingSlot {
    std::atomic<uint8_t> state{kSlotFree};
    char name[kCommandNameSize] = {};
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};

static_assert(std::atomic<uint8_t>::is_always_lock_free, "the state byte must be a plain byte");
static_assert(sizeof(RingSlot) == 44, "a ring slot is the 44-byte command slot");
static_assert(offsetof(RingSlot, name) == offsetof(CommandSlot, name), "name at byte 1");
static_assert(offsetof(RingSlot, a0) == offsetof(CommandSlot, a0), "a0 at byte 24");
static_assert(offsetof(RingSlot, a4) == offsetof(CommandSlot, a4), "a4 at byte 40");

class CommandQueue {
  public:
    static constexpr int kSlotCount = 100;
    static constexpr uint32_t kWaitMilliseconds = 10;

    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Script thread: hands one request (its state byte holds the kind), made by script line
    // `line` (0: unknown), to the render thread. Waits for a free slot; with `wait` also for
    // the result, a0 truncated toward zero. Without `wait` the result is 0.
    int32_t submitCommand(const CommandSlot& request, bool wait, int32_t line = 0);

    // The interpreter's view of submitCommand, with the queue's stop signal.
    CommandSink sink() { return CommandSink(&submitThroughSink, this, &stop_); }

    // Any thread: ends the script that uses this queue. Its waits on the ring end at once (a
    // submission then does nothing and answers 0), and the interpreter ends at its next
    // request, sleep or loop turn.
    void requestStop() { stop_.raise(); }

    // Render thread: executes every consecutive pending request in ring order.
    // `execute(kind, name, arguments, result)` returns false when it does not recognise the
    // name; the slot then stays pending and is returned. Null when the ring ran empty.
    // A request with an empty name completes with result 0 without being executed.
    template <typename Execute>
    const RingSlot* executePending(Execute&& execute);

    const RingSlot& slot(int index) const { return slots_[index]; }
    // Render thread: the script line of a pending slot (0: unknown). The line travels beside
    // the 44-byte slot, under the same handshake: written before the state byte, read after.
    int32_t lineOf(const RingSlot& slot) const { return lines_[&slot - slots_]; }
    int readIndex() const { return readIndex_; }

  private:
    static int32_t submitThroughSink(void* queue, const CommandSlot& request, bool wait,
                                     int32_t line);

    RingSlot slots_[kSlotCount];
    int32_t lines_[kSlotCount] = {};
    platform::StopSignal stop_;
    int writeIndex_ = 0;  // script thread only
    int readIndex_ = 0;   // render thread only
};

template <typename Execute>
const RingSlot* CommandQueue::executePending(Execute&& execute) {
    for (;;) {
        RingSlot& slot = slots_[readIndex_];
        uint8_t kind = slot.state.load(std::memory_order_acquire);
        if (kind == kSlotFree) return nullptr;
        int32_t result = 0;
        if (slot.name[0] != '\0') {
            const float arguments[5] = {slot.a0, slot.a1, slot.a2, slot.a3, slot.a4};
            if (!execute(kind, static_cast<const char*>(slot.name), arguments, result)) {
                return &slot;
            }
        }
        slot.a0 = static_cast<float>(result);
        slot.state.store(kSlotFree, std::memory_order_release);
        readIndex_ = readIndex_ + 1 == kSlotCount ? 0 : readIndex_ + 1;
    }
}

// The command ring: 100 slots that carry engine commands from the script thread to the render
// thread and their results back.
//
// Ownership of a slot travels with its state byte. While the state is 99 (free) only the script
// thread writes the slot; it copies the request in and stores the kind last, with release
// ordering. From then on only the render thread touches the slot until it writes the result
// into a0 and stores 99, again last and with release. Each side reads the state with acquire
// ordering, so neither ever sees a state before the rest of the slot. Each index has one
// writer: `writeIndex` belongs to the script thread, `readIndex` to the render thread. Nothing
// is locked around the slots. Each side waits for the other at a wait point (platform/
// wait_point.h) that the other side notifies after its store of the state byte, so a waiting
// expression returns as soon as its answer is written.
//
// Serving: while the script keeps submitting without resting (a sleep, or its end), one poll
// of the render thread keeps serving the ring, within a limit the caller gives, so a script
// that sets up its scene with waiting expressions has it built within one frame.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wait_point.h"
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

// How long one poll may go on serving the ring while the script is busy.
struct ServeLimit {
    // 0: only the requests pending when the poll begins.
    uint32_t milliseconds = 0;
    // False: the whole poll's budget of real time. True: how long the poll may wait for the
    // script's requests, all its waits together; the time the requests take to execute does
    // not count, so the script alone then decides what a poll serves.
    bool waitingOnly = false;
    // How many requests the poll may execute while the script goes on without resting (0: no
    // bound): a script that refills the ring as fast as it drains is never waited for, so only
    // this ends a poll that serves it.
    uint32_t requests = 0;
};

// What a poll ended on.
enum class ServeEnd { Rested, Limit, Unrecognised };

class CommandQueue {
  public:
    static constexpr int kSlotCount = 100;

    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Script thread: hands one request (its state byte holds the kind), made by script line
    // `line` (0: unknown), to the render thread. Waits for a free slot; with `wait` also for
    // the result, a0 truncated toward zero. Without `wait` the result is 0.
    int32_t submitCommand(const CommandSlot& request, bool wait, int32_t line = 0);

    // The interpreter's view of submitCommand, with the queue's stop signal.
    CommandSink sink() {
        return CommandSink(&submitThroughSink, this, &stop_, &restThroughSink, &endThroughSink,
                           &textThroughSink);
    }

    // Any thread: ends the script that uses this queue. Its waits on the ring end at once (a
    // submission then does nothing and answers 0), and the interpreter ends at its next
    // request, sleep or loop turn.
    void requestStop();

    // Script thread (and whoever starts it): whether a script is busy, resting in a sleep, or
    // absent (not started, or ended). A queue starts with no script.
    enum class Pace : uint8_t { Absent, Busy, Resting };
    void setPace(Pace pace);

    // Script thread: the script asks to end the run (its `exit`), after the requests it made.
    void requestEndOfRun();
    // Render thread: true once the end was asked for and every request before it is done.
    bool endOfRunDue() const {
        return endOfRun_.load(std::memory_order_acquire) && !pendingAtRead();
    }

    // Render thread: executes the consecutive pending requests in ring order, those that were
    // pending when it began: what the script submits meanwhile (into slots freed by this very
    // call) waits for the next call, so how much one call takes does not depend on how fast the
    // script thread refills the ring.
    // `execute(kind, name, arguments, result)` returns false when it does not recognise the
    // name; the slot then stays pending and is returned. Null otherwise.
    // A request with an empty name completes with result 0 without being executed.
    template <typename Execute>
    const RingSlot* executePending(Execute&& execute);

    // Render thread: executes the pending requests and, while the script is busy, waits for its
    // next ones and executes them too, until the script rests or is absent or stopped, or
    // `limit` runs out (a script that rests right at the limit still counts as rested).
    // `unrecognised` is set to the stuck slot on ServeEnd::Unrecognised.
    template <typename Execute>
    ServeEnd serve(Execute&& execute, ServeLimit limit, const RingSlot*& unrecognised);

    const RingSlot& slot(int index) const { return slots_[index]; }
    // Render thread: the script line of a pending slot (0: unknown). The line travels beside
    // the 44-byte slot, under the same handshake: written before the state byte, read after.
    int32_t lineOf(const RingSlot& slot) const { return lines_[&slot - slots_]; }
    // Render thread: the text that came with a pending slot (empty when none did), under the
    // same handshake as its line.
    const std::string& textOf(const RingSlot& slot) const { return texts_[&slot - slots_]; }
    // Script thread: the text of the next submitted request, at most kSlotTextLimit bytes.
    void attachText(const char* text, std::size_t length);
    static constexpr std::size_t kSlotTextLimit = 72 * 1024;
    int readIndex() const { return readIndex_; }

  private:
    static int32_t submitThroughSink(void* queue, const CommandSlot& request, bool wait,
                                     int32_t line);
    static void restThroughSink(void* queue, bool resting);
    static void endThroughSink(void* queue);
    static void textThroughSink(void* queue, const char* text, std::size_t length);
    static bool hasWorkOrRest(const void* queue);
    bool pendingAtRead() const {
        return slots_[readIndex_].state.load(std::memory_order_acquire) != kSlotFree;
    }

    RingSlot slots_[kSlotCount];
    int32_t lines_[kSlotCount] = {};
    std::string texts_[kSlotCount];
    std::string nextText_;  // script thread only
    platform::StopSignal stop_;
    platform::WaitPoint scriptWaits_;  // the script waits here for a free slot or an answer
    platform::WaitPoint renderWaits_;  // the render thread waits here for a request or a rest
    std::atomic<Pace> pace_{Pace::Absent};
    std::atomic<bool> endOfRun_{false};  // stored after the requests before it, with release
    int writeIndex_ = 0;                 // script thread only
    int readIndex_ = 0;                  // render thread only
    uint64_t executed_ = 0;  // render thread only: requests executed since the queue was made
};

template <typename Execute>
const RingSlot* CommandQueue::executePending(Execute&& execute) {
    int pending = 0;
    while (pending < kSlotCount && slots_[(readIndex_ + pending) % kSlotCount].state.load(
                                       std::memory_order_acquire) != kSlotFree) {
        ++pending;
    }
    for (; pending > 0; --pending) {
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
        scriptWaits_.notify();
        readIndex_ = readIndex_ + 1 == kSlotCount ? 0 : readIndex_ + 1;
        ++executed_;
    }
    return nullptr;
}

template <typename Execute>
ServeEnd CommandQueue::serve(Execute&& execute, ServeLimit limit, const RingSlot*& unrecognised) {
    using Clock = std::chrono::steady_clock;
    const Clock::duration budget = std::chrono::milliseconds(limit.milliseconds);
    const Clock::time_point budgetEnd = Clock::now() + budget;
    Clock::duration waited{0};
    const uint64_t executedBefore = executed_;
    for (;;) {
        // The pace is read before the ring: a script stores its request before it rests, so a
        // rest seen here comes with every request made before it.
        Pace pace = pace_.load(std::memory_order_acquire);
        unrecognised = executePending(execute);
        if (unrecognised) return ServeEnd::Unrecognised;
        bool countSpent = limit.requests != 0 && executed_ - executedBefore >= limit.requests;
        if (pendingAtRead()) {
            // A script that refills the ring as fast as it drains would hold the frame for
            // good: with only a limit on the waits (the fixed step), the count ends it.
            if (limit.milliseconds == 0 || countSpent) return ServeEnd::Limit;
            if (!limit.waitingOnly && Clock::now() >= budgetEnd) return ServeEnd::Limit;
            continue;
        }
        if (pace != Pace::Busy || stop_.raised()) return ServeEnd::Rested;
        if (limit.milliseconds == 0 || countSpent) return ServeEnd::Limit;
        Clock::time_point waitStart = Clock::now();
        Clock::time_point deadline = limit.waitingOnly ? waitStart + (budget - waited) : budgetEnd;
        bool woken = renderWaits_.waitUntil(&hasWorkOrRest, this, deadline);
        waited += Clock::now() - waitStart;
        if (!woken) return ServeEnd::Limit;
    }
}

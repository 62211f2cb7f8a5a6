#include "script/command_queue.h"

#include <algorithm>
#include <cstring>

#include "platform/fixed_step.h"
#include "script/numbers.h"

namespace {
struct SlotWait {
    const RingSlot* slot;
    const platform::StopSignal* stop;
};

// The script's waits on the ring go through the lockstep of a fixed-step run, which counts a
// script blocked here as quiet. A stop ends them: nobody may poll this ring any more.
bool isFreeOrStopped(const void* argument) {
    const auto* wait = static_cast<const SlotWait*>(argument);
    return wait->slot->state.load(std::memory_order_acquire) == kSlotFree || wait->stop->raised();
}
}  // namespace

int32_t CommandQueue::submitCommand(const CommandSlot& request, bool wait, int32_t line) {
    RingSlot& slot = slots_[writeIndex_];
    const SlotWait slotWait{&slot, &stop_};
    platform::waitUntil(&isFreeOrStopped, &slotWait, scriptWaits_);
    if (stop_.raised()) {
        nextText_.clear();
        return 0;
    }
    std::memcpy(slot.name, request.name, kCommandNameSize);
    slot.name[kCommandNameSize - 1] = '\0';  // the render thread reads it as a C string
    slot.a0 = request.a0;
    slot.a1 = request.a1;
    slot.a2 = request.a2;
    slot.a3 = request.a3;
    slot.a4 = request.a4;
    lines_[writeIndex_] = line;
    // Moved in while the slot is free: the render thread reads it only once the state says
    // pending. Every request takes the staged text or none, so a text never lingers.
    texts_[writeIndex_].swap(nextText_);
    nextText_.clear();
    slot.state.store(request.state, std::memory_order_release);
    renderWaits_.notify();

    int32_t result = 0;
    if (wait) {
        platform::waitUntil(&isFreeOrStopped, &slotWait, scriptWaits_);
        if (stop_.raised()) return 0;
        result = toInt(slot.a0);
    }
    writeIndex_ = writeIndex_ + 1 == kSlotCount ? 0 : writeIndex_ + 1;
    return result;
}

void CommandQueue::requestStop() {
    stop_.raise();
    scriptWaits_.notify();
    renderWaits_.notify();
}

void CommandQueue::setPace(Pace pace) {
    pace_.store(pace, std::memory_order_release);
    renderWaits_.notify();
}

void CommandQueue::requestEndOfRun() {
    endOfRun_.store(true, std::memory_order_release);
    renderWaits_.notify();
}

void CommandQueue::attachText(const char* text, std::size_t length) {
    nextText_.assign(text, std::min(length, kSlotTextLimit));
}

void CommandQueue::textThroughSink(void* queue, const char* text, std::size_t length) {
    static_cast<CommandQueue*>(queue)->attachText(text, length);
}

void CommandQueue::endThroughSink(void* queue) {
    static_cast<CommandQueue*>(queue)->requestEndOfRun();
}

void CommandQueue::restThroughSink(void* queue, bool resting) {
    static_cast<CommandQueue*>(queue)->setPace(resting ? Pace::Resting : Pace::Busy);
}

bool CommandQueue::hasWorkOrRest(const void* argument) {
    const auto* queue = static_cast<const CommandQueue*>(argument);
    return queue->pendingAtRead() || queue->pace_.load(std::memory_order_acquire) != Pace::Busy ||
           queue->stop_.raised();
}

int32_t CommandQueue::submitThroughSink(void* queue, const CommandSlot& request, bool wait,
                                        int32_t line) {
    return static_cast<CommandQueue*>(queue)->submitCommand(request, wait, line);
}

// The 44-byte command request that carries one engine command from the script thread to the
// render thread: a state byte (the command kind while pending, 99 when free or completed),
// a 22-character name and five numbers; a0 also carries the result back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/stop_signal.h"

constexpr uint8_t kSlotFree = 99;  // 'c'
constexpr int kCommandNameSize = 23;

struct CommandSlot {
    uint8_t state = kSlotFree;
    char name[kCommandNameSize] = {};
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};

static_assert(sizeof(CommandSlot) == 44, "CommandSlot is exchanged as 44 bytes");
static_assert(offsetof(CommandSlot, name) == 1, "name at byte 1");
static_assert(offsetof(CommandSlot, a0) == 24, "a0 at byte 24");
static_assert(offsetof(CommandSlot, a1) == 28, "a1 at byte 28");
static_assert(offsetof(CommandSlot, a2) == 32, "a2 at byte 32");
static_assert(offsetof(CommandSlot, a3) == 36, "a3 at byte 36");
static_assert(offsetof(CommandSlot, a4) == 40, "a4 at byte 40");

// Where the interpreter sends its requests: returns the result (0 unless `wait`). Each request
// comes with the script line of the statement or expression that made it (0 when unknown), so
// that the render thread can name it when it rejects the request. A sink may carry a stop
// signal: once it is raised the interpreter ends at its next request, sleep or loop turn, and
// its sleeps end early (the script of a replaced scene). It may also want to know when the
// script rests in a sleep, so that the render thread stops waiting for requests, and when the
// script's `exit` asks to end the run. A sink that carries text beside a request (a caption's
// words, which 44 bytes cannot hold) takes it just before that request.
class CommandSink {
  public:
    using SubmitFunction = int32_t (*)(void* context, const CommandSlot& request, bool wait,
                                       int32_t line);
    using RestFunction = void (*)(void* context, bool resting);
    using EndFunction = void (*)(void* context);
    using TextFunction = void (*)(void* context, const char* text, std::size_t length);
    CommandSink(SubmitFunction submit, void* context, const platform::StopSignal* stop = nullptr,
                RestFunction rest = nullptr, EndFunction end = nullptr, TextFunction text = nullptr)
        : submit_(submit), context_(context), stop_(stop), rest_(rest), end_(end), text_(text) {}
    int32_t submit(const CommandSlot& request, bool wait, int32_t line = 0) const {
        return submit_(context_, request, wait, line);
    }
    const platform::StopSignal* stopSignal() const { return stop_; }
    // Script thread: around a sleep of at least a millisecond.
    void rest(bool resting) const {
        if (rest_) rest_(context_, resting);
    }
    // Script thread, at `exit`: the run ends once every request made before it is done, through
    // the same shut-down as the scene's stop; the script then ends.
    void endRun() const {
        if (end_) end_(context_);
    }
    // Script thread: whether the sink carries text, and the text of the next submitted request.
    bool carriesText() const { return text_ != nullptr; }
    void attachText(const char* text, std::size_t length) const {
        if (text_) text_(context_, text, length);
    }

  private:
    SubmitFunction submit_;
    void* context_;
    const platform::StopSignal* stop_;
    RestFunction rest_;
    EndFunction end_;
    TextFunction text_;
};

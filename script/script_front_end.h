// A scene language as the script host runs it. The host owns the thread, the ring, the rests
// and the lockstep of a fixed step; a front end brings the language: the home language's
// compiled program, or a Lua state. Both send the same 44-byte requests through the same
// sink, so the render thread cannot tell which language sent one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/command_slot.h"

class ScriptFrontEnd {
  public:
    virtual ~ScriptFrontEnd() = default;

    // Script thread: runs the scene from its first statement to its end (or until the sink's
    // stop signal is raised), sending every engine request to `sink`.
    virtual void run(const CommandSink& sink) = 0;

    // Any thread: where the request made at `line` (as sent with it) stands in the script, as
    // messages name it: "line 12" for the home language, "script.lua:12" for Lua; empty
    // when unknown.
    virtual std::string placeOf(int32_t line) const { return placeOfLine(line); }
    static std::string placeOfLine(int32_t line) {
        return line > 0 ? "line " + std::to_string(line) : std::string();
    }

    // Any thread, after the sink's stop signal was raised: a front end that can compute for
    // long without a request, sleep or loop turn the host would see is told to end.
    virtual void requestStop() {}

    // The script thread's stack: the home language runs in constant depth; Lua needs more.
    virtual std::size_t stackBytes() const { return 64000; }
};

// Script thread, both languages: rests for `milliseconds` of scene time (through the sink's
// stop signal, so that a stopped script wakes at once in real time). A negative one returns at
// once; one of 0 only yields the thread.
void restScript(int32_t milliseconds, const CommandSink& sink);

// The one routine for a script's own errors, both languages: "script error\n<place>: <text>",
// reported as a failure of the scene (a batch run ends with status 1).
void reportScriptError(const std::string& place, const std::string& text);

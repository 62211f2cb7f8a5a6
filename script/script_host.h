// The script host: owns the script thread and polls the command ring on the render thread.
//
// At start-up the scene script is read and parsed (or, for Lua, compiled) on the main thread
// and, when it is clean, the host starts the script thread, which runs it through its front end
// (script/script_front_end.h: the home language's interpreter, or script/lua) and sends every
// engine command through the ring; both languages share the ring, the rests, the lockstep of a
// fixed step and the reporting of rejected requests. Each frame the render thread polls the ring (at most once per poll period,
// the first frame always) and executes the pending requests through the command dispatch; while
// the script goes on submitting without resting, the poll goes on serving within the limit the
// frame gives it, so waiting expressions are answered within one frame.
//
// Lifetime: the script thread is never joined. Everything it touches - the ring and the
// program - lives in a run that the thread shares with its host, so deleting the host (at
// shut-down, or when a new script replaces it) while the thread still runs or sleeps in the
// ring leaves the thread with valid memory; the run is freed by whichever lets go last.
// Deleting the host also stops its script: the thread ends at its next request, sleep or loop
// turn (a print dialog still holds it until closed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "script/command_queue.h"
#include "script/script_front_end.h"

struct Engine;

// Executes one request on the render thread: 0 when it was handled or ignored, 1 when its name
// is not recognised for its kind. This is the command set's executeCommand, handed in by the
// engine at start-up, so the script side does not depend on the command set.
using CommandExecutor = int (*)(Engine& engine, uint8_t kind, const char* name,
                                const float arguments[5], int32_t& result);

class ScriptHost {
  public:
    // What the script thread runs: the interpreter, given where to send its requests.
    using ScriptBody = std::function<void(const CommandSink& sink)>;

    ScriptHost(Engine& engine, CommandExecutor execute);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Starts the script thread (64000-byte stack) running `body`; sets `running` on success.
    // False when the thread cannot be started.
    bool startThread(ScriptBody body);
    // The same for a scene language's front end (script/script_front_end.h): its stack size,
    // and its places in the messages of rejected requests.
    bool startFrontEnd(std::shared_ptr<ScriptFrontEnd> frontEnd);

    // Render thread, frame step 2: runs when `frameTime` has reached `nextPoll`, then serves the
    // ring in order within `limit` (see CommandQueue::serve). An unrecognised name stops the
    // polling, reports it and asks the main loop to quit; its slot stays pending. Says what the
    // poll ended on (Rested also when no poll was due).
    ServeEnd poll(ServeLimit limit = {});

    CommandQueue& queue();

    Engine* engine;
    uint8_t running = 0;  // the render thread polls while set
    uint32_t nextPoll;    // frameTime at or after which the next poll runs (the first frame's)
    uint32_t pollPeriod = 10;
    // An unrecognised command ends the program; under --watch it only stops this script, and
    // the scene stays until the script is fixed.
    bool quitOnUnrecognised = true;

  private:
    struct Run;
    static void runScript(void* run);
    bool startThread(ScriptBody body, std::size_t stackBytes);

    CommandExecutor execute_;
    std::shared_ptr<Run> run_;
};

// Replaces the host of the engine's script-host entry by a new one: reads and parses
// script.txt from the data folder and starts the script thread when the parse is clean.
// No script file: no script, silently. Parse errors: reported by the parser, no thread.
// A thread that cannot start: the main loop is asked to quit.
void startScript(Engine& engine, CommandExecutor execute);

// The same with a script already parsed without errors; returns the new host.
class ScriptProgram;
ScriptHost* startParsedScript(Engine& engine, CommandExecutor execute,
                              std::shared_ptr<ScriptProgram> program);

// The same with any front end ready to run (parsed, or compiled, without errors); returns the
// new host. A thread that cannot start: the main loop is asked to quit.
ScriptHost* startScriptFrontEnd(Engine& engine, CommandExecutor execute,
                                std::shared_ptr<ScriptFrontEnd> frontEnd);

// The home language's program as a front end of the host.
std::shared_ptr<ScriptFrontEnd> homeLanguageFrontEnd(std::shared_ptr<ScriptProgram> program);

// Script threads started and not yet ended, in the whole process.
int runningScriptThreads();

// The host in the engine's script-host entry, null when none.
ScriptHost* scriptHost(Engine& engine);

// Frame step 2: serves the ring when the host exists and its running flag is set (at most once
// per poll period).
ServeEnd pollScriptHost(Engine& engine, ServeLimit limit = {});

// The release function of the script-host entry: deletes the host without waiting for its
// thread.
void releaseScriptHost(ScriptHost* host);

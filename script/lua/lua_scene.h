// Scenes written in Lua 5.4: the second front end of the script host, beside the home
// language. The Lua state is made and the scene compiled on the main thread (a syntax error is
// reported there, with its file and line, and nothing runs); from then on the state belongs to
// the script thread, which runs the scene as timelines (spawn, wait) and sends every engine
// command as the same 44-byte request the home language sends, through the same sink.
//
// A run-time error stops the script with "script.lua:12: <what went wrong>" (and a short
// traceback under --verbose); it counts as a failure of the scene, and the main loop is asked
// to quit unless `quitOnError` is cleared (--watch keeps the scene).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "script/script_front_end.h"
#include "script/script_program.h"

// What one scene may allocate: a scene that would take the machine's memory gets Lua's "not
// enough memory" error instead, which stops it as any other error.
constexpr std::size_t kLuaMemoryLimit = std::size_t(512) << 20;

class LuaScene : public ScriptFrontEnd {
  public:
    // The scene `fileName` of the data folder `dataFolder` (which ends with '/').
    LuaScene(const std::string& dataFolder, const std::string& fileName,
             std::size_t memoryLimit = kLuaMemoryLimit);
    ~LuaScene() override;
    LuaScene(const LuaScene&) = delete;
    LuaScene& operator=(const LuaScene&) = delete;

    // Main thread: compiles the scene's text. A syntax error is reported with its file and
    // line (and the main loop asked to quit when `quitOnError`); then false.
    bool compile(const std::string& text);

    void run(const CommandSink& sink) override;
    std::string placeOf(int32_t line) const override;
    void requestStop() override;
    std::size_t stackBytes() const override { return 1 << 20; }

    bool quitOnError = true;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// velorin --check on a Lua scene: compiles it without running it and reports a syntax error
// with its file and line on stderr. 0 for a clean scene, 1 otherwise (also when the file
// cannot be read). With `checkName` (--check --verbose) the command names the scene writes
// as literals are judged as the home language's are: warnings go to the --verbose log with
// file and line, and a name that can never run makes the result 1.
int checkLuaScript(const std::string& path, CommandNameCheck checkName = nullptr);

// One script: its text, syntax tree, symbols and compiled code, from parse to run. The main
// thread parses (and compiles); the script thread runs. Several programs may exist in one
// process, each with its own symbols.
#pragma once
#include <cstdint>
#include <string>

#include "script/bytecode.h"
#include "script/command_slot.h"
#include "script/syntax_tree.h"

class ScriptProgram {
  public:
    ScriptProgram() = default;
    ScriptProgram(const ScriptProgram&) = delete;
    ScriptProgram& operator=(const ScriptProgram&) = delete;

    // Parses script text (CR LF pairs read as LF) and, when it is clean, compiles it. Every
    // error is reported at once with its line; syntax errors also post a quit. Returns the
    // error count. A second parse replaces the first. With `quitOnSyntaxError` false a syntax
    // error, and a run-time error of the script, is reported without asking the main loop to
    // quit (--watch).
    int parse(const std::string& text, bool quitOnSyntaxError = true);
    int errorCount() const { return errorCount_; }

    // Runs the script on the calling thread, which becomes the script thread: seeds its random
    // generator from the tick, then executes from the first statement to the last (or exit).
    // Engine requests go to `sink`. Does nothing when the parse reported errors.
    void run(const CommandSink& sink);

    const SyntaxTree& tree() const { return tree_; }

  private:
    std::string text_;  // identifiers point into it during the parse
    SyntaxTree tree_;
    CompiledScript code_;
    int errorCount_ = 0;
    bool quitOnError_ = true;
};

// Reads a script file whole. False when it cannot be opened; a read that fails midway is an
// internal fatal error (status 2).
bool readScriptFile(const std::string& path, std::string& text);

// What a command name of a request kind will do, judged from the command vocabulary: empty when
// it runs the command it spells, else a warning, with `stopsScript` set when the command can
// never run (the script would end there). Given by the command set, which the script front
// end does not depend on.
using CommandNameCheck = std::string (*)(uint8_t kind, const char* name, bool& stopsScript);

// What a load finds for a name (as its request carries it) in a data folder: empty when a
// file is there, else a warning. Given by the command set, like CommandNameCheck.
using LoadFileCheck = std::string (*)(const std::string& folder, const char* name);

// What velorin --check judges beyond the parse. Each finding of a clean script is one line on
// stderr, "[check] line N: ...", in line order:
// - a command name that can never run (the run would stop there with "unrecognized command")
//   is an error: the result is 1 (needs `commandName`);
// - a load whose name no file of the data folder answers, and a plain variable that is read
//   but assigned nowhere (it is always 0: a misspelt name?), are warnings (the first needs
//   `loadFile`);
// - with `verbose`, also the command names that run another command than the one they spell,
//   or that are accepted and do nothing.
struct ScriptCheck {
    CommandNameCheck commandName = nullptr;
    LoadFileCheck loadFile = nullptr;
    std::string dataFolder;  // where loads look, ending with '/'
    bool verbose = false;
    // Where the finding lines go (without their line feed); null: stderr.
    void (*writeFinding)(const std::string& line) = nullptr;
};

// velorin --check FILE: parses without a window and reports every error with its line on
// stderr only, then judges a clean script as `check` says. Returns 0 for a clean script, 1
// otherwise (also when the file cannot be read).
int checkScript(const std::string& path, const ScriptCheck& check = {});

// The same check on script text already read (CR LF pairs read as LF): the front end of
// --check without the file; errors go through platform::report, findings to stderr. 0 clean,
// 1 otherwise.
int checkScriptText(const std::string& text, const ScriptCheck& check = {});

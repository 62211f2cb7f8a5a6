// The script interpreter: runs compiled script code (script/bytecode.h) on the calling thread,
// the script thread, from the first instruction to Halt or Exit. One loop, no recursion (the
// calls of script functions keep their frames on the heap): the script thread's 64,000-byte
// stack holds any script. Engine statements are handed to the
// sink without waiting; load, new, delete and status wait for their answer.
#pragma once
#include "script/bytecode.h"
#include "script/command_slot.h"

// A runaway recursion is reported as a script error and ends the script; with `quitOnError`
// it also asks the main loop to quit, as an unrecognised command does.
void runScript(const CompiledScript& script, const CommandSink& sink, bool quitOnError = true);

// The script interpreter: runs compiled script code (script/bytecode.h) on the calling thread,
// the script thread, from the first instruction to Halt or Exit. One loop, no recursion: the
// script thread's 64,000-byte stack holds any script. Engine statements are handed to the
// sink without waiting; load, new, delete and status wait for their answer.
#pragma once
#include "script/bytecode.h"
#include "script/command_slot.h"

void runScript(const CompiledScript& script, const CommandSink& sink);

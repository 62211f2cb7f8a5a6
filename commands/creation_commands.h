// The script expressions that create and release scene content: `load ("name")` (kind 50),
// `new name (e, e2)` (kind 52) and `delete name (e)` (kind 51). The script waits for their
// result.
#pragma once
#include <string>

namespace commands {

struct CommandCall;

void executeLoad(CommandCall& call);
// A Lua caption{}: "text" or "markup", a0 the length of the style lines that open the
// request's text, the words after them. Answers the new texture (0 or -1 when none).
void executeCaption(CommandCall& call);
void executeNew(CommandCall& call);
void executeDelete(CommandCall& call);

// --check: empty when `load ("name")` finds a file in `folder`, else a warning naming the
// files it would have tried.
std::string loadFileWarning(const std::string& folder, const char* name);

}  // namespace commands

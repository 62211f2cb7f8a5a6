// The script expressions that create and release scene content: `load ("name")` (kind 50),
// `new name (e, e2)` (kind 52) and `delete name (e)` (kind 51). The script waits for their
// result.
#pragma once

namespace commands {

struct CommandCall;

void executeLoad(CommandCall& call);
void executeNew(CommandCall& call);
void executeDelete(CommandCall& call);

}  // namespace commands

// Deform animator commands (kind 9, `deform`): play state, target and interval, and the four
// increments of one deform entry (motion/deform.h). Once a part is switched on by its command
// it stays on; later commands change only its amounts. Every deform command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeDeformCommand(CommandCall& call);

}  // namespace commands

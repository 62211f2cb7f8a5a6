// Radiosity commands (kind 10, `radio`, no index): the bake, its settings, the per-object
// angle and subdivision, and "texreset" (effects/radiosity.h). Every command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeRadioCommand(CommandCall& call);

}  // namespace commands

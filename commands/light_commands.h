// Light commands (kind 6, `light`): colours, position, the object followed and the spot
// parameters of one light entry (objects/light.h). Every light command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeLightCommand(CommandCall& call);

}  // namespace commands

// Water commands (kind 3, `water`): binding, timing and drops of one water surface
// (effects/water.h). Every water command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeWaterCommand(CommandCall& call);

}  // namespace commands

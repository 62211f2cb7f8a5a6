// Fluid commands (kind 15, `fluide`): binding, timing, sources and perturbations of one fluid
// surface (effects/fluid.h). Every fluid command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeFluidCommand(CommandCall& call);

}  // namespace commands

// Particle commands (kind 4, `particle`): the settings of one particle system
// (effects/particles.h). Every particle command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeParticleCommand(CommandCall& call);

}  // namespace commands

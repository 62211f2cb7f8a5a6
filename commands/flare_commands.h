// Flare commands (kind 5, `flare`): switching, occlusion test, fade speed, colour, size,
// flip-book textures, position, attach points and their offsets, and the lens chain of one
// flare entry (effects/flare.h). The arguments are a1..a4; every command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeFlareCommand(CommandCall& call);

}  // namespace commands

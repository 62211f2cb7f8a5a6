// Sky box commands (kind 7, `skybox`, no index): switching, size, rotation and colour of the
// single sky box (effects/skybox.h). A name that matches no keyword is the base name of the
// six face textures. Every command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeSkyboxCommand(CommandCall& call);

}  // namespace commands

// Shadow commands (kind 13, `shadow`): switching a shadow on, its colour, whether switched-off
// lights cast it, and showing the whole volume (effects/shadow.h). Every command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeShadowCommand(CommandCall& call);

}  // namespace commands

// CSG commands (kind 14, `csg`): switching a Csg on, its operands and its mode
// (effects/csg.h). Every command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeCsgCommand(CommandCall& call);

}  // namespace commands

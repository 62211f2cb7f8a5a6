// Keyframe path commands (kind 8, `framer`): play state, target, speed, loop, the keys and
// their poses, the tensions and the free-angle switch of one framer entry (motion/framer.h).
// Every framer command returns 0.
#pragma once

namespace commands {

struct CommandCall;

void executeFramerCommand(CommandCall& call);

}  // namespace commands

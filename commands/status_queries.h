// Status queries (kind 53, the script's `status name (e)` expression): flags of effects and
// objects, object and camera placement, the last key, the picked object, the key presses and
// mouse clicks not read yet, the pointer, and the frame rate and count. Results are ints.
#pragma once

namespace commands {

struct CommandCall;

void executeStatusQuery(CommandCall& call);

}  // namespace commands

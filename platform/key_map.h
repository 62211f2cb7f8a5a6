// SDL key codes to the virtual-key codes that scripts use ("key_up (40)", "keystate (71)");
// the keys' names are platform/key_names.h.
#pragma once
#include <SDL_keycode.h>

#include "platform/key_names.h"

namespace platform {

// The virtual-key code of an SDL key, 0 for keys without one.
int virtualKeyFromSdl(SDL_Keycode key);

}  // namespace platform

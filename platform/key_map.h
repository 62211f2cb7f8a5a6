// SDL key codes to the virtual-key codes that scripts use ("key_up (40)", "keystate (71)").
#pragma once
#include <SDL_keycode.h>

namespace platform {

// The virtual-key code of an SDL key, 0 for keys without one.
int virtualKeyFromSdl(SDL_Keycode key);

}  // namespace platform

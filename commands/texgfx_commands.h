// Texture-effect commands (kind 2, `texgfx`): the material worked on, the flip-book, the
// scrolling and the live render of one TexGfx (effects/texture_effects.h). Every texgfx
// command returns 0; a name that contains none of the keywords is accepted and does nothing.
#pragma once

namespace commands {

struct CommandCall;

void executeTexGfxCommand(CommandCall& call);

}  // namespace commands

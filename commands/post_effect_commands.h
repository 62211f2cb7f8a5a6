// Commands of the post effects: kinds 11 (`bloom`), 12 (`blur`) and 16 (`glow`), each aimed at
// the single instance of its effect (effects/bloom.h, blur.h, glow.h). The index expression of
// these statements is not used: the arguments are a1..a4. Every command returns 0. Sizes and
// tap counts are stored as given; the effects bound them where they are used.
#pragma once

namespace commands {

struct CommandCall;

void executeBloomCommand(CommandCall& call);
void executeBlurCommand(CommandCall& call);
void executeGlowCommand(CommandCall& call);

}  // namespace commands

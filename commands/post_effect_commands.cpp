// Post effect commands: each converts its numbers and stores them in the effect.
#include "commands/post_effect_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "engine/engine.h"

namespace commands {
namespace {

// Takes all four components from the script, a[1] to a[4], alpha included, and stores them without
// clamping.
void storeColour(float colour[4], const float* a) {
    for (int i = 0; i < 4; ++i) colour[i] = a[1 + i];
}

// "settings" (a1, a2, a3): texture edge, copies per direction, distance between copies.
template <typename Effect>
void storeSettings(Effect& effect, const float* a) {
    // Works for an effect type that has these three fields; Bloom and Glow use it. All three are
    // overwritten together, so a statement meant to change just one of them should use NumElems or
    // Offset.
    effect.textureSize = toInt(a[1]);
    effect.tapCount = toInt(a[2]);
    effect.tapOffset = toInt(a[3]);
}

}  // namespace

void executeBloomCommand(CommandCall& call) {
    Bloom* bloom = bloomOf(call.engine);
    if (!bloom) return;  // dispatch has checked the instance; kept for direct callers
    const float* a = call.a;
    switch (static_cast<BloomCommand>(call.command)) {
        case BloomCommand::Active:
            // Switching goes through activateBloom, while Blur and Glow below just set their flag;
            // keep the call rather than assigning the field here.
            activateBloom(*bloom, toBoolFloat(a[1]));
            break;
        case BloomCommand::Color:
            storeColour(bloom->thresholdColor, a);
            break;
        case BloomCommand::Fullscreen:
            bloom->fullscreen = toBoolFloat(a[1]);
            break;
        case BloomCommand::Settings:
            storeSettings(*bloom, a);
            break;
        case BloomCommand::NumElems:
            // Writes the same field as the second value of Settings, so the later command wins:
            // settings 128, 8, 2 followed by 12 here leaves 128, 12, 2.
            bloom->tapCount = toInt(a[1]);
            break;
        case BloomCommand::Offset:
            bloom->tapOffset = toInt(a[1]);
            break;
        case BloomCommand::Count:
            break;
    }
}

void executeBlurCommand(CommandCall& call) {
    Blur* blur = blurOf(call.engine);
    // Without an instance the command does nothing, and call is left as it came.
    if (!blur) return;
    const float* a = call.a;
    switch (static_cast<BlurCommand>(call.command)) {
        case BlurCommand::Active:
            blur->active = toBoolFloat(a[1]);
            break;
        case BlurCommand::Color:
            storeColour(blur->tint, a);
            break;
        case BlurCommand::Duration:
            blur->duration = toInt(a[1]);
            break;
        case BlurCommand::Scale:
            // The two factors stay floats, so fractions such as 1.05 are kept; the duration above
            // is converted to an integer.
            blur->scaleX = a[1];
            blur->scaleY = a[2];
            break;
        case BlurCommand::Count:
            break;
    }
}

void executeGlowCommand(CommandCall& call) {
    Glow* glow = glowOf(call.engine);
    if (!glow) return;
    const float* a = call.a;
    switch (static_cast<GlowCommand>(call.command)) {
        case GlowCommand::Active:
            glow->active = toBoolFloat(a[1]);
            break;
        case GlowCommand::Color:
            storeColour(glow->glowColor, a);
            break;
        case GlowCommand::Settings:
            // The fields match Bloom's in name but belong to this Glow, so the two effects are
            // tuned independently.
            storeSettings(*glow, a);
            break;
        case GlowCommand::NumElems:
            glow->tapCount = toInt(a[1]);
            break;
        case GlowCommand::Offset:
            glow->tapOffset = toInt(a[1]);
            break;
        case GlowCommand::Count:
            break;
    }
}

}  // namespace commands

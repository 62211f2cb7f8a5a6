// Texture-effect commands: each converts its numbers and stores them; the steps and renders
// read them later (effects/texture_effects.h, effects/render_to_texture.h).
#include "commands/texgfx_commands.h"

#include <cmath>

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/texture_effects.h"
#include "engine/engine.h"

namespace commands {
namespace {

// A scroll step that is not a number would turn every coordinate of the group into NaN for
// good; it counts as no movement.
float finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

void setThree(float target[3], const float* a) {
    for (int axis = 0; axis < 3; ++axis) target[axis] = a[axis];
}

}  // namespace

void executeTexGfxCommand(CommandCall& call) {
    TexGfx* effect = texGfxAt(call.engine, call.index);
    if (!effect) return;  // dispatch has checked the entry; kept for direct callers
    TexGfx& fx = *effect;
    const float* a = call.a;
    switch (static_cast<TexGfxCommand>(call.command)) {
        case TexGfxCommand::Active:
            fx.active = toBoolInt(a[1]);
            break;
        case TexGfxCommand::Object:
            bindMaterial(fx, toIndex(a[1]), toIndex(a[2]), toIndex(a[3]));
            break;
        case TexGfxCommand::Shift:
            fx.scrollU = finiteOrZero(a[1]);
            fx.scrollV = finiteOrZero(a[2]);
            fx.scrollInterval = toShort(a[3]);
            fx.scrolling = 1;
            break;
        case TexGfxCommand::Size:
            break;
        case TexGfxCommand::Texture:
            addFlipBookFrame(fx, toIndex(a[1]));
            break;
        case TexGfxCommand::Change:
            fx.cycling = 1;
            fx.cycleInterval = toShort(a[1]);
            break;
        case TexGfxCommand::Position:
            setThree(fx.renderPosition, a + 1);
            fx.rendering = 1;
            break;
        case TexGfxCommand::Angle:
            setThree(fx.renderAngle, a + 1);
            fx.rendering = 1;
            break;
        case TexGfxCommand::Reflect:
            fx.rendering = 1;
            fx.renderInterval = toShort(a[1]);
            fx.renderFov = toInt(a[3]);
            break;
        case TexGfxCommand::Target:
            setTargetLayer(fx, toInt(a[1]));
            break;
        case TexGfxCommand::Count:
            break;
    }
}

}  // namespace commands

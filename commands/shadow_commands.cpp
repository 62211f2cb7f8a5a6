// Shadow commands: each converts its numbers and hands them to the Shadow.
#include "commands/shadow_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/shadow.h"
#include "engine/engine.h"

namespace commands {

void executeShadowCommand(CommandCall& call) {
    Shadow* shadow = shadowAt(call.engine, call.index);
    if (!shadow) return;  // dispatch has checked the entry; kept for direct callers
    const float* a = call.a;
    switch (static_cast<ShadowCommand>(call.command)) {
        case ShadowCommand::Active:
            activateShadow(*shadow);
            break;
        case ShadowCommand::Color:
            for (int i = 0; i < 4; ++i) shadow->shadowColor[i] = a[1 + i];
            break;
        case ShadowCommand::NoLight:
            shadow->includeInactiveLights = toBoolFloat(a[1]);
            break;
        case ShadowCommand::Volume:
            shadow->showVolume = toBoolFloat(a[1]);
            break;
        case ShadowCommand::Count:
            break;
    }
}

}  // namespace commands

// Sky box commands. A face name whose top face cannot be loaded is an unrecognised command,
// like any other name nothing answers to.
#include "commands/skybox_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/skybox.h"
#include "engine/engine.h"

namespace commands {

void executeSkyboxCommand(CommandCall& call) {
    Skybox* skybox = skyboxOf(call.engine);
    if (!skybox) return;  // dispatch has checked the instance; kept for direct callers
    const float* a = call.a;
    if (call.command < 0) {
        if (!setSkyTextures(*skybox, call.name)) call.recognised = false;
        return;
    }
    switch (static_cast<SkyboxCommand>(call.command)) {
        case SkyboxCommand::Active:
            skybox->active = toBoolInt(a[0]);
            break;
        case SkyboxCommand::Size:
            skybox->halfSize = toInt(a[0]) / 2;
            break;
        case SkyboxCommand::Rotation:
            for (int i = 0; i < 3; ++i) skybox->rotation[i] = a[i];
            break;
        case SkyboxCommand::Color:
            for (int i = 0; i < 3; ++i) skybox->colour[i] = a[i];
            skybox->colour[3] = 1;
            break;
        case SkyboxCommand::Count:
            break;
    }
}

}  // namespace commands

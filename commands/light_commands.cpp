// Light commands: each converts its numbers and hands them to the Light operations, which
// keep the stored state and the GL light in step.
#include "commands/light_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/light.h"

namespace commands {

void executeLightCommand(CommandCall& call) {
    Light* light = lightAt(call.engine, call.index);
    if (!light) return;  // dispatch has checked the entry; kept for direct callers
    const float* a = call.a;
    switch (static_cast<LightCommand>(call.command)) {
        case LightCommand::Active:
            setLightEnabled(*light, toBoolFloat(a[1]));
            break;
        case LightCommand::Diffuse:
            setLightDiffuse(*light, a[1], a[2], a[3]);
            break;
        case LightCommand::Ambient:
            setLightAmbient(*light, a[1], a[2], a[3]);
            break;
        case LightCommand::Specular:
            setLightSpecular(*light, a[1], a[2], a[3]);
            break;
        case LightCommand::Position:
            updateLightPosition(*light, a[1], a[2], a[3]);
            break;
        case LightCommand::Object:
            light->object = toIndex(a[1]);
            break;
        case LightCommand::Exponent:
            setLightSpotExponent(*light, a[1]);
            break;
        case LightCommand::Cutoff:
            setLightSpotCutoff(*light, a[1]);
            break;
        case LightCommand::Attenuation:
            setLightAttenuation(*light, a[1]);
            break;
        case LightCommand::Direction:
            setLightSpotDirection(*light, a[1], a[2], a[3]);
            break;
        case LightCommand::Count:
            break;
    }
}

}  // namespace commands

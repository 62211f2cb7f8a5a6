// Radiosity commands: each converts its numbers and hands them to the baker.
#include "commands/radiosity_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/radiosity.h"
#include "engine/engine.h"
#include "objects/scene_object.h"

namespace commands {

void executeRadioCommand(CommandCall& call) {
    RadiosityBaker* baker = radiosityOf(call.engine);
    if (!baker) return;  // dispatch has checked the baker; kept for direct callers
    // These statements have no index, so values start at a[0], not at a[1] as in the particle and
    // post effect commands.
    const float* a = call.a;
    switch (static_cast<RadioCommand>(call.command)) {
        case RadioCommand::Calc:
            // The call passes nothing but the baker, so settings meant for this bake have to be
            // stored by earlier commands.
            bakeRadiosity(*baker);
            break;
        case RadioCommand::LitPower:
            // Kept as a float, so fractions count; darkLevel below is converted to an integer.
            baker->litPower = a[0];
            break;
        case RadioCommand::LmSize:
            setLightmapSize(*baker, toInt(a[0]));
            break;
        case RadioCommand::ScrSize:
            setSampleViewSize(*baker, toInt(a[0]));
            break;
        case RadioCommand::LmAngle:
            setBakeAngleAll(*baker, toInt(a[0]));
            break;
        case RadioCommand::LmoAngle:
            // Here a[0] selects the object and a[1] carries the angle. The value goes into the
            // object, not the baker, and an entry without an object is skipped silently.
            if (SceneObject* object = objectAt(call.engine, toIndex(a[0])))
                object->bakeAngle = toInt(a[1]);
            break;
        case RadioCommand::PolyDiv:
            setSubdivisionAll(*baker, toInt(a[0]));
            break;
        case RadioCommand::PolyoDiv:
            // Same layout as LmoAngle: for 3, 2 the object at entry 3 gets subdivision 2 and other
            // objects keep theirs.
            if (SceneObject* object = objectAt(call.engine, toIndex(a[0])))
                object->subdivision = toInt(a[1]);
            break;
        case RadioCommand::DarkLevel:
            baker->darkLevel = toInt(a[0]);
            break;
        case RadioCommand::SaveMode:
            baker->saveMode = toBoolInt(a[0]);
            break;
        case RadioCommand::TexReset:
            resetLightmaps(*baker);
            break;
        case RadioCommand::Count:
            break;
    }
}

}  // namespace commands

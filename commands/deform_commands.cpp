// Deform commands: each converts its numbers as its table says and stores them.
#include "commands/deform_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "motion/deform.h"

namespace commands {
namespace {
// Both pointers must have three floats available; the callers pass a + 1, so the amounts are read
// from a[1] to a[3].
void copy3(float* to, const float* from) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}
}  // namespace

void executeDeformCommand(CommandCall& call) {
    Deform* deform = deformAt(call.engine, call.index);
    if (!deform) return;  // dispatch has checked the entry; kept for direct callers
    const float* a = call.a;
    switch (static_cast<DeformCommand>(call.command)) {
        case DeformCommand::Active:
            deform->active = toBoolInt(a[1]);
            break;
        case DeformCommand::Object:
            // This command writes the interval as well as the target, so it replaces an interval
            // set earlier by Speed.
            deform->target = toShort(a[1]);
            deform->interval = toShort(a[2]);
            break;
        case DeformCommand::Speed:
            // Shares its field with the Object command: whichever of the two ran last decides the
            // interval.
            deform->interval = toShort(a[1]);
            break;
        case DeformCommand::Spin:
            copy3(deform->spinStep, a + 1);
            deform->spinOn = 1;
            break;
        case DeformCommand::Position:
            copy3(deform->shiftStep, a + 1);
            deform->moveOn = 1;
            break;
        case DeformCommand::Blend:
            // Four components here, a[1] to a[4], so copy3 would leave the last one unchanged.
            for (int i = 0; i < 4; ++i) deform->colourStep[i] = a[1 + i];
            deform->colourOn = 1;
            break;
        case DeformCommand::Scale:
            copy3(deform->scaleFactors, a + 1);
            // The three factors take a[1] to a[3], which puts the step in a[4].
            deform->scaleStep = a[4];
            deform->scaleOn = 1;
            break;
        case DeformCommand::Count:
            break;
    }
}

}  // namespace commands

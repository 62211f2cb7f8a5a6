// CSG commands: each converts its numbers and hands them to the Csg, which keeps the
// operands' flags in step.
#include "commands/csg_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/csg.h"
#include "engine/engine.h"

namespace commands {

void executeCsgCommand(CommandCall& call) {
    Csg* csg = csgAt(call.engine, call.index);
    if (!csg) return;  // dispatch has checked the entry; kept for direct callers
    const float* a = call.a;
    switch (static_cast<CsgCommand>(call.command)) {
        case CsgCommand::Active:
            activateCsg(*csg);
            break;
        case CsgCommand::Settings:
            setCsgSettings(*csg, toShortIndex(a[1]), toIndex(a[2]), toBoolFloat(a[3]));
            break;
        case CsgCommand::OpMode:
            csg->opMode = toBoolFloat(a[1]) ? 1 : 0;
            break;
        case CsgCommand::Object1:
            setCsgObject1(*csg, toIndex(a[1]));
            break;
        case CsgCommand::Object2:
            setCsgObject2(*csg, toIndex(a[1]));
            break;
        case CsgCommand::Count:
            break;
    }
}

}  // namespace commands

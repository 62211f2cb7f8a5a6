// Framer commands: each converts its numbers as its table says and hands them to the framer.
#include "commands/framer_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "motion/framer.h"

namespace commands {

void executeFramerCommand(CommandCall& call) {
    Framer* framer = framerAt(call.engine, call.index);
    if (!framer) return;  // dispatch has checked the entry; kept for direct callers
    const float* a = call.a;
    switch (static_cast<FramerCommand>(call.command)) {
        case FramerCommand::Active:
            framer->active = toBoolInt(a[1]);
            break;
        case FramerCommand::Object:
            // Entries past the objects name no object; negative targets are the camera.
            framer->target = toInt(a[1]);
            break;
        case FramerCommand::Speed:
            framer->frameTime = toInt(a[1]);
            break;
        case FramerCommand::Loop:
            framer->loop = toBoolFloat(a[1]);
            break;
        case FramerCommand::Start:
            startFramer(*framer);
            // Frame 0 is the pose of the start's own frame, even when a playing track's next
            // frame was not yet due.
            if (framer->active) framer->nextTime = static_cast<int32_t>(call.engine.frameTime);
            break;
        case FramerCommand::Total:
            addKeys(*framer, toInt(a[1]), toInt(a[2]));
            break;
        case FramerCommand::AddKey:
            addKey(*framer, toInt(a[1]));
            break;
        case FramerCommand::Frames:
            setKeyFrame(*framer, toIndex(a[1]), toShort(a[2]));
            break;
        case FramerCommand::Move:
            setKeyPosition(*framer, toIndex(a[1]), a[2], a[3], a[4]);
            break;
        case FramerCommand::Rotate:
            setKeyRotation(*framer, toIndex(a[1]), a[2], a[3], a[4]);
            break;
        case FramerCommand::TrimAngle:
            framer->rotationTension = a[1];
            break;
        case FramerCommand::TrimPos:
            framer->positionTension = a[1];
            break;
        case FramerCommand::FreeAngle:
            framer->freeAngle = toBoolFloat(a[1]);
            break;
        case FramerCommand::Count:
            break;
    }
}

}  // namespace commands

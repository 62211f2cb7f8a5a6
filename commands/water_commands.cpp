// Water commands: each converts its numbers and stores them, or binds, or sorts the faces of
// the bound group while it is still the group that was bound.
#include "commands/water_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/grid_surface.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "platform/clock.h"

namespace commands {

void executeWaterCommand(CommandCall& call) {
    Water* water = waterAt(call.engine, call.index);
    if (!water) return;  // dispatch has checked the entry; kept for direct callers
    Water& w = *water;
    const float* a = call.a;
    const uint32_t now = call.engine.frameTime;
    switch (static_cast<WaterCommand>(call.command)) {
        case WaterCommand::Active:
            w.active = toBoolInt(a[1]);
            break;
        case WaterCommand::Object:
            bindGroup(w, toIndex(a[1]), toIndex(a[2]));
            break;
        case WaterCommand::Speed:
            w.stepInterval = toShort(a[1]);
            w.dropInterval = toShort(a[2]);
            w.nextStepTime = platform::tickAfter(now, w.stepInterval);
            w.nextDropTime = platform::tickAfter(now, w.dropInterval);
            break;
        case WaterCommand::Wave:
            w.dropMode = toShort(a[1]);
            acceptSurfaceHeight(a[2], w.dropHeight);  // a height that is no number is refused
            w.stiffness = a[3];
            break;
        case WaterCommand::Coord:
            w.dropX = toShort(a[1]);
            w.dropY = toShort(a[2]);
            break;
        case WaterCommand::SortFaces:
            sortBoundFaces(call.engine, w);
            break;
        case WaterCommand::Count:
            break;
    }
}

}  // namespace commands

// Fluid commands: each converts its numbers and stores them, binds, or reaches the bound group
// while it is still the group that was bound; cells are addressed by row and column.
#include "commands/fluid_commands.h"

#include <cmath>

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/fluid.h"
#include "effects/grid_surface.h"
#include "engine/engine.h"
#include "platform/clock.h"

namespace commands {

void executeFluidCommand(CommandCall& call) {
    Fluid* fluid = fluidAt(call.engine, call.index);
    if (!fluid) return;  // dispatch has checked the entry; kept for direct callers
    Fluid& f = *fluid;
    const float* a = call.a;
    switch (static_cast<FluidCommand>(call.command)) {
        case FluidCommand::Active:
            f.active = toBoolFloat(a[1]);
            break;
        case FluidCommand::DefObj:
            bindGroup(f, toIndex(a[1]), toIndex(a[2]));
            break;
        case FluidCommand::Speed:
            f.stepInterval = toInt(a[1]);
            f.nextStepTime = platform::tickAfter(call.engine.frameTime, f.stepInterval);
            break;
        case FluidCommand::Duration:
            f.wavesOn = 1;
            f.waveDuration = toInt(a[1]);
            f.waveEndTime = 0;
            break;
        case FluidCommand::WaveTime:
            f.timeStep = a[1];
            break;
        case FluidCommand::WaveWeight:
            f.waveWeight = a[1];
            break;
        case FluidCommand::AddImpulse: {
            int64_t cell = fluidCellIndex(f, toIndex(a[1]), toIndex(a[2]));
            float amplitude = 0;
            // A source that is no number is refused whole.
            if (cell < 0 || !acceptSurfaceHeight(a[3], amplitude) || !std::isfinite(a[4])) break;
            FluidCell& c = f.cells[static_cast<size_t>(cell)];
            c.waveActive = 1;
            c.amplitude = amplitude;
            c.frequency = a[4];
            break;
        }
        case FluidCommand::AddPerturb: {
            int64_t cell = fluidCellIndex(f, toIndex(a[1]), toIndex(a[2]));
            MeshGroup* group = findGroup(call.engine, f.boundObject, f.boundGroup);
            float height = 0;
            if (cell >= 0 && acceptSurfaceHeight(a[3], height))
                group->vertices[static_cast<size_t>(3 * cell + 1)] = height;
            break;
        }
        case FluidCommand::SortFaces:
            sortBoundFaces(call.engine, f);
            break;
        case FluidCommand::Update:
            stepSimulation(f);
            break;
        case FluidCommand::Count:
            break;
    }
}

}  // namespace commands

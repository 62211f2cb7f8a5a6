// Status queries. The camera and key queries read engine fields; the queries about effects,
// lights, keyframe tracks and objects read their targets, which are built by their own units
// and bound here with them. Until then such a target cannot exist, and the documented result
// for a missing target is 0.
#include "commands/status_queries.h"

#include "app/engine.h"
#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"

namespace commands {

void executeStatusQuery(CommandCall& call) {
    const Engine& engine = call.engine;
    const float* a = call.a;
    switch (static_cast<StatusQuery>(call.command)) {
        // The camera is stored as the engine keeps it: translation (-x, -y, z), rotation
        // (-x, y, z); the queries return the stored values.
        case StatusQuery::CamPX:
            call.result = toInt(engine.cameraPosition[0]);
            break;
        case StatusQuery::CamPY:
            call.result = toInt(engine.cameraPosition[1]);
            break;
        case StatusQuery::CamPZ:
            call.result = toInt(engine.cameraPosition[2]);
            break;
        case StatusQuery::CamRX:
            call.result = toInt(engine.cameraRotation[0]);
            break;
        case StatusQuery::CamRY:
            call.result = toInt(engine.cameraRotation[1]);
            break;
        case StatusQuery::CamRZ:
            call.result = toInt(engine.cameraRotation[2]);
            break;
        case StatusQuery::KeyState:
            call.result = toInt(a[0]) == engine.inputState ? 1 : 0;
            break;
        case StatusQuery::Selection:
            // Picking arrives with the camera unit; with no object loaded nothing can be
            // under the window centre.
            call.result = -1;
            break;
        case StatusQuery::Framer:
        case StatusQuery::Deform:
        case StatusQuery::Particle:
        case StatusQuery::Light:
        case StatusQuery::Flare:
        case StatusQuery::Water:
        case StatusQuery::Fluid:
        case StatusQuery::Bloom:
        case StatusQuery::Glow:
        case StatusQuery::Blur:
        case StatusQuery::Shadow:
        case StatusQuery::Csg:
        case StatusQuery::TexGfx:
        case StatusQuery::Skybox:
        case StatusQuery::Object:
        case StatusQuery::ObjPX:
        case StatusQuery::ObjPY:
        case StatusQuery::ObjPZ:
        case StatusQuery::ObjRX:
        case StatusQuery::ObjRY:
        case StatusQuery::ObjRZ:
        case StatusQuery::Count:
            call.result = 0;
            break;
    }
}

}  // namespace commands

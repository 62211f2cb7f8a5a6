// Status queries. The camera and key queries read engine fields, the object queries the object
// of entry int(a0); the queries about effects, lights and keyframe tracks read their targets,
// which are built by their own units and bound here with them. Until then such a target
// cannot exist. A missing target (an empty entry, an index outside the collection) gives 0.
#include "commands/status_queries.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/flare.h"
#include "effects/fluid.h"
#include "effects/glow.h"
#include "effects/particles.h"
#include "effects/shadow.h"
#include "effects/skybox.h"
#include "effects/texture_effects.h"
#include "effects/veil.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "motion/deform.h"
#include "motion/framer.h"
#include "motion/picking.h"
#include "objects/light.h"
#include "objects/scene_object.h"

namespace commands {
namespace {
// 1 when the entry exists and is active; missing entries answer 0.
template <typename Element>
int32_t activeFlag(const Element* element) {
    return element && element->active ? 1 : 0;
}
}  // namespace

void executeStatusQuery(CommandCall& call) {
    Engine& engine = call.engine;
    const float* a = call.a;
    auto query = static_cast<StatusQuery>(call.command);
    // The camera is reported as the engine stores it: translation (-x, -y, z), rotation
    // (-x, y, z). cCamPX..cCamPZ and cCamRX..cCamRZ are consecutive, in axis order.
    if (query >= StatusQuery::CamPX && query <= StatusQuery::CamRZ) {
        int axis = static_cast<int>(query) - static_cast<int>(StatusQuery::CamPX);
        const float* stored = axis < 3 ? engine.cameraPosition : engine.cameraRotation;
        call.result = toInt(stored[axis % 3]);
        return;
    }
    // cObjPX..cObjPZ and cObjRX..cObjRZ are consecutive too: the stored position (z negated)
    // and rotation, truncated.
    if (query >= StatusQuery::Object && query <= StatusQuery::ObjRZ) {
        const SceneObject* object = objectAt(call.engine, toIndex(a[0]));
        if (!object) {
            call.result = 0;
        } else if (query == StatusQuery::Object) {
            call.result = object->active;
        } else {
            int axis = static_cast<int>(query) - static_cast<int>(StatusQuery::ObjPX);
            const float* stored = axis < 3 ? object->position : object->rotation;
            call.result = toInt(stored[axis % 3]);
        }
        return;
    }
    switch (query) {
        case StatusQuery::KeyState:
            call.result = toInt(a[0]) == engine.inputState ? 1 : 0;
            break;
        case StatusQuery::Selection:
            call.result = pickCentre(call.engine);
            break;
        // The input queues hand out each press once, oldest first; 0 when none is waiting.
        case StatusQuery::KeyPress: {
            int32_t code = 0;
            call.result = engine.keyPresses.pop(code) ? code : 0;
            break;
        }
        case StatusQuery::MouseClick: {
            MouseClick click;
            if (engine.mouseClicks.pop(click)) {
                engine.lastClickTaken = click;
                call.result = click.button;
            } else {
                call.result = 0;
            }
            break;
        }
        case StatusQuery::ClickX:
            call.result = engine.lastClickTaken.x;
            break;
        case StatusQuery::ClickY:
            call.result = engine.lastClickTaken.y;
            break;
        case StatusQuery::MouseX:
            call.result = engine.pointerX;
            break;
        case StatusQuery::MouseY:
            call.result = engine.pointerY;
            break;
        case StatusQuery::Fps:
            call.result = engine.fps;
            break;
        case StatusQuery::FrameCount:
            call.result = static_cast<int32_t>(engine.framesDrawn);
            break;
        case StatusQuery::Framer:
            call.result = activeFlag(framerAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Deform:
            call.result = activeFlag(deformAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Light: {
            const Light* light = lightAt(call.engine, toIndex(a[0]));
            call.result = light && light->enabled ? 1 : 0;
            break;
        }
        case StatusQuery::Particle:
            call.result = activeFlag(particleSystemAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Water:
            call.result = activeFlag(waterAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Fluid:
            call.result = activeFlag(fluidAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Shadow:
            call.result = activeFlag(shadowAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Csg:
            call.result = activeFlag(csgAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::TexGfx:
            call.result = activeFlag(texGfxAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Bloom:
            call.result = activeFlag(bloomOf(call.engine));
            break;
        case StatusQuery::Glow:
            call.result = activeFlag(glowOf(call.engine));
            break;
        case StatusQuery::Blur:
            call.result = activeFlag(blurOf(call.engine));
            break;
        case StatusQuery::Flare:
            call.result = activeFlag(flareAt(call.engine, toIndex(a[0])));
            break;
        case StatusQuery::Skybox:
            call.result = activeFlag(skyboxOf(call.engine));
            break;
        case StatusQuery::Sound: {
            // The length in milliseconds; 0 for an index that names no sound.
            std::shared_ptr<const Sound> sound = call.engine.sounds.at(toIndex(a[0]));
            call.result = sound ? sound->lengthMilliseconds() : 0;
            break;
        }
        case StatusQuery::CaptionW:
        case StatusQuery::CaptionH: {
            // A caption's laid-out size in texels; 0 for an index that names no caption.
            const int index = toIndex(a[0]);
            const TextureEntry* entry =
                index > 0 && index < kTextureCount ? &call.engine.textures[index] : nullptr;
            const bool width = static_cast<StatusQuery>(call.command) == StatusQuery::CaptionW;
            call.result = !entry || !entry->inUse ? 0
                          : width                 ? entry->captionWidth
                                                  : entry->captionHeight;
            break;
        }
        case StatusQuery::ViewW:
            call.result = call.engine.viewWidth;
            break;
        case StatusQuery::ViewH:
            call.result = call.engine.viewHeight;
            break;
        case StatusQuery::Veiling:
            call.result = veilMoving(engine) ? 1 : 0;
            break;
        case StatusQuery::Object:  // the object and camera queries are answered above
        case StatusQuery::ObjPX:
        case StatusQuery::ObjPY:
        case StatusQuery::ObjPZ:
        case StatusQuery::ObjRX:
        case StatusQuery::ObjRY:
        case StatusQuery::ObjRZ:
        case StatusQuery::CamPX:
        case StatusQuery::CamPY:
        case StatusQuery::CamPZ:
        case StatusQuery::CamRX:
        case StatusQuery::CamRY:
        case StatusQuery::CamRZ:
        case StatusQuery::Count:
            break;
    }
}

}  // namespace commands

#include "app/still_frames.h"

#include "effects/blur.h"
#include "effects/flare.h"
#include "effects/fluid.h"
#include "effects/particles.h"
#include "effects/texture_effects.h"
#include "effects/veil.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "motion/deform.h"
#include "motion/framer.h"
#include "platform/fixed_step.h"
#include "platform/window.h"

namespace {

// True when entry `slot` of one of the counted collections holds an active element.
template <typename Element>
bool anyActive(Engine& engine, CollectionKind kind, Element* (*at)(Engine&, int)) {
    int count = engine.collections.count(kind);
    for (int slot = 0; slot < count; ++slot) {
        const Element* element = at(engine, slot);
        if (element && element->active) return true;
    }
    return false;
}

}  // namespace

bool sceneMovesByItself(Engine& engine) {
    if (engine.fadeActive || veilMoving(engine)) return true;
    if (engine.debugOverlay != 0 || engine.radiosity) return true;
    if (const Blur* blur = blurOf(engine); blur && blur->active) return true;
    return anyActive(engine, CollectionKind::Framer, &framerAt) ||
           anyActive(engine, CollectionKind::Deform, &deformAt) ||
           anyActive(engine, CollectionKind::Water, &waterAt) ||
           anyActive(engine, CollectionKind::Fluid, &fluidAt) ||
           anyActive(engine, CollectionKind::TexGfx, &texGfxAt) ||
           anyActive(engine, CollectionKind::ParticleSystem, &particleSystemAt) ||
           anyActive(engine, CollectionKind::Flare, &flareAt);
}

bool takeFrameWanted(Engine& engine) {
    bool moving = sceneMovesByItself(engine);
    // What moved in the last drawn frame may have stopped since, on its final pose or colour
    // (a track's last key, the veil's colour, a fade's end): that is drawn once more.
    bool wanted = !engine.skipStillFrames || engine.framesDrawn == 0 ||
                  platform::fixedStepActive() || engine.recorder || engine.screenshotPending > 0 ||
                  engine.changedSinceFrame || moving || engine.movedAtLastFrame;
    if (wanted) {
        engine.changedSinceFrame = false;
        engine.movedAtLastFrame = moving;
    }
    return wanted;
}

void waitWhileStill(Engine& engine) {
    // As a drawn frame counts, without the frame: the window that ends here saw fpsFrames.
    if (engine.frameTime > engine.fpsWindowStart + 1000) {
        engine.fps = engine.fpsFrames;
        engine.fpsFrames = 0;
        engine.fpsWindowStart = engine.frameTime;
    }
    platform::waitForMessage(kStillWaitMilliseconds);
}

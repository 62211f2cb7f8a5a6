/*
 * Runs a timed colour fade whose whole state lives in the Engine. startFade fills that state, and
 * drawFade blends the quad each frame and then calls stepFade, which moves the alpha and ends the
 * fade.
 */
#include "effects/fade.h"

#include <GL/gl.h>

#include "effects/post_effects.h"
#include "engine/engine.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kFadeInterval = 10;

}  // namespace

void startFade(Engine& engine, float r, float g, float b, float alpha, float step) {
    if (engine.fadeActive) {
        stepFade(engine);
        return;
    }
    engine.fadeActive = 1;
    engine.fadeColor[0] = r;
    engine.fadeColor[1] = g;
    engine.fadeColor[2] = b;
    engine.fadeColor[3] = alpha;
    engine.fadeStep = step;
    // As if the last step were long enough ago: the first frame of the fade takes one.
    engine.fadeNextTime = platform::tickAfter(engine.frameTime, -(kFadeInterval + 1));
}

bool stepFade(Engine& engine) {
    if (!engine.fadeActive) return false;
    uint32_t now = engine.frameTime;
    // The due time is already one interval ahead, and more than another must pass: after a step at
    // 1000 it is 1010, and the next step comes at 1021 or later.
    if (static_cast<int32_t>(now - static_cast<uint32_t>(engine.fadeNextTime)) <= kFadeInterval)
        return false;
    engine.fadeNextTime = platform::tickAfter(now, kFadeInterval);
    float& alpha = engine.fadeColor[3];
    alpha += engine.fadeStep;
    // Written as a negated range so that a NaN alpha, which fails both comparisons, also ends the
    // fade.
    if (!(alpha > 0.0f && alpha < 1.0f)) engine.fadeActive = 0;
    return true;
}

void drawFade(Engine& engine) {
    if (!engine.fadeActive) return;
    if (engine.glContext) {
        ScreenPass pass;
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4fv(engine.fadeColor);
        drawScreenQuad();
    }
    stepFade(engine);
}

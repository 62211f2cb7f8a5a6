/*
 * Feeds finished frames back behind later ones, using one Blur kept in slot 0 of the engine's
 * collection table. captureBlur writes the screen texture late in a frame and drawBlurBackground
 * reads it at the start of the following ones, so nothing is drawn until a first capture exists.
 * Both steps pass the same runs() test and share frameTexture.
 */
#include "effects/blur.h"

#include <GL/gl.h>

#include "effects/post_effects.h"
#include "engine/engine.h"
#include "engine/texture_entry.h"

namespace {

bool runs(const Blur& blur) {
    return blur.active && blur.engine && blur.engine->glContext &&
           effectViewUsable(*blur.engine);
}

}  // namespace

Blur* blurOf(Engine& engine) {
    return engine.collections.get<Blur>(CollectionKind::Blur, 0);
}

bool blurRunning(Engine& engine) {
    const Blur* blur = blurOf(engine);
    return blur && runs(*blur);
}

int createBlur(Engine& engine) {
    if (blurOf(engine)) return 0;
    auto* blur = new Blur;
    blur->engine = &engine;
    engine.collections.put(CollectionKind::Blur, 0, blur, releaseBlur);
    return 1;
}

void releaseBlur(Blur* blur) {
    if (!blur) return;
    blur->active = 0;
    if (blur->engine && blur->engine->glContext)
        freeEffectTexture(*blur->engine, blur->frameTexture);
    delete blur;
}

void drawBlurBackground(Blur& blur) {
    if (!runs(blur)) return;
    const Engine& engine = *blur.engine;
    const TextureEntry* texture = effectTexture(engine, blur.frameTexture);
    // A capture made for a smaller window would show unwritten texels at the edges.
    if (!texture || texture->width < engine.viewWidth || texture->height < engine.viewHeight)
        return;
    ScreenPass pass;
    glDisable(GL_BLEND);
    glColor4fv(blur.tint);
    glBindTexture(GL_TEXTURE_2D, texture->id);
    float u = float(engine.viewWidth) / float(texture->width);
    float v = float(engine.viewHeight) / float(texture->height);
    drawScreenQuad(u, v, blur.scaleX, blur.scaleY);
}

void captureBlur(Blur& blur) {
    // With a duration of 3, two calls raise the counter to 1 and 2 and return; the third captures
    // and resets it to 0.
    if (!runs(blur)) return;
    // Counted up to `duration` at most, so the counter never overflows.
    if (++blur.frameCounter < blur.duration) return;
    Engine& engine = *blur.engine;
    int made = ensureScreenTexture(engine, blur.frameTexture);
    if (made < 0) {
        // The window cannot be covered by a texture: off until "active" again.
        blur.active = 0;
        return;
    }
    // Leaving before the reset keeps the capture due, so the next frame tries again.
    if (made > 0) return;
    ScreenPass pass;
    copyIntoTexture(*effectTexture(engine, blur.frameTexture), engine.viewWidth,
                    engine.viewHeight);
    blur.frameCounter = 0;
}

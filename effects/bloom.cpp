/*
 * Keeps one Bloom in slot 0 of the engine's collection table and turns a picture of the scene into
 * a blurred, thresholded glow added over the frame. In windowed mode prePassBloom renders and
 * builds the glow, and compositeBloom adds it in the same frame. In full-screen mode
 * compositeBloom adds the glow already held and saves the frame, and postSwapPassBloom builds the
 * next glow from that copy. Both routes go through buildBloomImage and share bloomTexture, so the
 * three steps must run in frame order.
 */
#include "effects/bloom.h"

#include <GL/gl.h>

#include <string>

#include "effects/post_effects.h"
#include "effects/scene_passes.h"
#include "engine/engine.h"
#include "engine/extensions.h"
#include "engine/texture_entry.h"

namespace {

// Tested before GL calls and before releasing textures; the engine pointer comes first because the
// context flag is read through it.
bool hasGl(const Bloom& bloom) {
    return bloom.engine && bloom.engine->glContext;
}

// Draws `source` over the viewport with `threshold` taken away and the rest doubled, texture
// coordinates 0..u, 0..v. Inside a screen pass.
void drawThresholded(const TextureEntry& source, const float threshold[4], float u, float v) {
    // With blending off, the thresholded result replaces what is in the viewport instead of mixing
    // with it.
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, source.id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, threshold);
    // The scale applies after the subtraction: with a threshold of 0.5, a channel at 0.8 gives
    // (0.8 - 0.5) x 2 = 0.6, and one at 0.4 clamps to 0.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    drawScreenQuad(u, v);
    // The texture environment outlives this call, so scale and mode are put back for later
    // textured drawing.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Threshold and blur of `source` into the bloom texture, whose size the viewport has.
void buildBloomImage(const Bloom& bloom, const TextureEntry& target, const TextureEntry& source,
                     float u, float v) {
    // `source` may be the same texture as `target`, as in the windowed pass: it is drawn before
    // the copy overwrites it, so this order must stay.
    ScreenPass pass;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawThresholded(source, bloom.thresholdColor, u, v);
    copyIntoTexture(target, target.width, target.height);
    shiftedCopyBlur(target, bloom.tapCount, bloom.tapOffset, bloom.tapAlpha);
}

// `fullscreen` is the mode the calling pass serves, so for a given setting just one of the
// pre-pass and the post-swap pass goes on.
bool runs(const Bloom& bloom, bool fullscreen) {
    return bloom.active && (bloom.fullscreen != 0) == fullscreen && hasGl(bloom) &&
           effectViewUsable(*bloom.engine);
}

}  // namespace

Bloom* bloomOf(Engine& engine) {
    return engine.collections.get<Bloom>(CollectionKind::Bloom, 0);
}

int createBloom(Engine& engine) {
    if (bloomOf(engine)) return 0;
    auto* bloom = new Bloom;
    bloom->engine = &engine;
    engine.collections.put(CollectionKind::Bloom, 0, bloom, releaseBloom);
    return 1;
}

void releaseBloom(Bloom* bloom) {
    if (!bloom) return;
    bloom->active = 0;
    // Without a context the texture release is skipped, but the struct is still deleted.
    if (hasGl(*bloom)) {
        freeEffectTexture(*bloom->engine, bloom->bloomTexture);
        freeEffectTexture(*bloom->engine, bloom->screenTexture);
    }
    delete bloom;
}

void activateBloom(Bloom& bloom, bool on) {
    bool supported = false;
    if (hasGl(bloom)) {
        // glGetString gives null when no context is current; the empty string then counts as no
        // support and the effect stays off.
        const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        std::string extensions = text ? text : "";
        supported = hasExtension(extensions, "GL_ARB_multitexture") &&
                    hasExtension(extensions, "GL_ARB_texture_env_combine");
    }
    bloom.active = on && supported;
}

void prePassBloom(Bloom& bloom) {
    if (!runs(bloom, false)) return;
    Engine& engine = *bloom.engine;
    if (!ensureSquareTexture(engine, bloom.bloomTexture, bloom.textureSize)) return;
    const TextureEntry& texture = *effectTexture(engine, bloom.bloomTexture);

    // The whole scene at texture resolution, as an off-screen pass.
    beginOffscreenView(engine, texture.width, engine.backgroundColor);
    // The flag is saved and put back rather than cleared, so a value set by a caller survives this
    // pass.
    const uint8_t offscreen = engine.offscreenPassFlag;
    engine.offscreenPassFlag = 1;
    mainPass(engine);
    additivePass(engine);
    engine.offscreenPassFlag = offscreen;
    copyIntoTexture(texture, texture.width, texture.height);
    // Still inside the off-screen view, so the threshold and blur draw at the texture's own size;
    // the scene fills the whole texture, hence coordinates up to 1.
    buildBloomImage(bloom, texture, texture, 1, 1);
    endOffscreenView(engine);
}

void compositeBloom(Bloom& bloom) {
    if (!bloom.active || !hasGl(bloom) || !effectViewUsable(*bloom.engine)) return;
    Engine& engine = *bloom.engine;
    if (bloom.fullscreen) {
        int screen = ensureScreenTexture(engine, bloom.screenTexture);
        if (screen < 0) {
            // The window cannot be covered by a texture: off until "active" again.
            bloom.active = 0;
            return;
        }
        // A positive result skips this frame but leaves the effect active, so the next frame tries
        // again.
        if (screen > 0 || !ensureSquareTexture(engine, bloom.bloomTexture, bloom.textureSize))
            return;
        // The frame without bloom, for the pass after the swap (which a frame drawn only for
        // what later frames read back does not run).
        if (!engine.undrawnFrame) {
            // The copy precedes compositeAdditive; taken after it, the glow would feed into the
            // next glow and build up.
            ScreenPass pass;
            copyIntoTexture(*effectTexture(engine, bloom.screenTexture), engine.viewWidth,
                            engine.viewHeight);
        }
    }
    if (const TextureEntry* texture = effectTexture(engine, bloom.bloomTexture))
        compositeAdditive(*texture);
}

void postSwapPassBloom(Bloom& bloom) {
    if (!runs(bloom, true)) return;
    Engine& engine = *bloom.engine;
    const TextureEntry* target = effectTexture(engine, bloom.bloomTexture);
    const TextureEntry* screen = effectTexture(engine, bloom.screenTexture);
    if (!target || !screen) return;
    // Both were sized for another window: the composite re-fits them next frame.
    if (target->width > engine.viewWidth || target->width > engine.viewHeight ||
        screen->width < engine.viewWidth || screen->height < engine.viewHeight)
        return;
    // No off-screen view is opened here: the square is drawn in a corner of the window's own
    // buffer, which is why it had to fit the view above.
    glViewport(0, 0, target->width, target->height);
    // Just the part of the screen texture the frame covers is sampled: a 1280 x 720 view in a 2048
    // x 1024 texture gives u = 0.625 and v = 0.703.
    buildBloomImage(bloom, *target, *screen, float(engine.viewWidth) / float(screen->width),
                    float(engine.viewHeight) / float(screen->height));
    glViewport(0, 0, engine.viewWidth, engine.viewHeight);
}

/*
 * Draws the objects' glow into a small square texture, blurs it and later adds it over the frame.
 * prePassGlow has to run before compositeGlow in a frame, since the texture is all that passes
 * between them; without a texture the composite draws nothing. The single Glow lives in entry 0 of
 * the engine's collection table, which is handed releaseGlow to destroy it.
 */
#include "effects/glow.h"

#include <GL/gl.h>

#include "effects/post_effects.h"
#include "engine/engine.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"
#include "engine/texture_entry.h"

namespace {

const float kBlack[4] = {0, 0, 0, 1};

bool runs(const Glow& glow) {
    return glow.active && glow.engine && glow.engine->glContext &&
           effectViewUsable(*glow.engine);
}

}  // namespace

Glow* glowOf(Engine& engine) {
    return engine.collections.get<Glow>(CollectionKind::Glow, 0);
}

int createGlow(Engine& engine) {
    if (glowOf(engine)) return 0;
    auto* glow = new Glow;
    glow->engine = &engine;
    engine.collections.put(CollectionKind::Glow, 0, glow, releaseGlow);
    return 1;
}

void releaseGlow(Glow* glow) {
    if (!glow) return;
    glow->active = 0;
    // Freeing the texture needs a GL context; without one only the object is deleted.
    if (glow->engine && glow->engine->glContext)
        freeEffectTexture(*glow->engine, glow->glowTexture);
    delete glow;
}

void prePassGlow(Glow& glow) {
    if (!runs(glow)) return;
    Engine& engine = *glow.engine;
    int32_t edge = glow.textureSize;
    // A request of 256 with a limit of 128 gives 128; a limit of 0 leaves the request unchanged.
    if (engine.maxTextureEdge > 0 && engine.maxTextureEdge < edge) edge = engine.maxTextureEdge;
    if (!ensureSquareTexture(engine, glow.glowTexture, edge)) return;
    const TextureEntry& texture = *effectTexture(engine, glow.glowTexture);

    beginOffscreenView(engine, texture.width, kBlack);
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        if (SceneObject* object = objectAt(engine, slot)) drawGlowPass(*object);
    }
    {
        ScreenPass pass;
        // The blur works from the texture, so the drawn view must be copied into it first.
        copyIntoTexture(texture, texture.width, texture.height);
        shiftedCopyBlur(texture, glow.tapCount, glow.tapOffset, glow.glowColor[3]);
    }
    endOffscreenView(engine);
}

void compositeGlow(Glow& glow) {
    if (!runs(glow)) return;
    if (const TextureEntry* texture = effectTexture(*glow.engine, glow.glowTexture))
        compositeAdditive(*texture);
}

/*
 * Advances flip-books and texture scrolling once per frame. animateTexGfxs walks the slots and
 * animate handles one effect: it checks the effect's timers against engine.frameTime, resolves the
 * target through boundObject, boundGroup and boundMaterial, each building on the one before, and
 * writes a texture index into the material or shifts the group's texCoords. Coordinates are
 * changed in place, so `scrolled` has to remember what was added to them.
 */
#include "effects/texture_effects.h"

#include <GL/gl.h>

#include <cmath>

#include "engine/engine.h"
#include "objects/scene_object.h"
#include "platform/clock.h"
#include "textures/cube_map.h"

namespace {

// Strictly after the due tick, as a signed difference so the wrap of the tick is harmless.
bool tickPassed(uint32_t now, int32_t due) {
    // A due tick of -5 and a now of 5 differ by 10, so the tick has passed although the counter
    // wrapped; equal ticks differ by 0 and have not passed.
    return static_cast<int32_t>(now - static_cast<uint32_t>(due)) > 0;
}

// Whether texture `index` repeats along s (axis 0) or t (axis 1). Asked of GL, which keeps
// the wrap mode with the texture; nothing repeats without a context.
bool repeatsAlong(Engine& engine, int index, int axis) {
    if (!engine.glContext || index < 1 || index >= kTextureCount) return false;
    const TextureEntry& entry = engine.textures[index];
    if (!entry.inUse || entry.id == 0) return false;
    GLint bound = 0, wrap = 0;
    // glGetTexParameteriv reads the bound texture, so the entry is bound for the query and the
    // earlier binding put back, or later GL calls would act on the wrong texture.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, entry.id);
    glGetTexParameteriv(GL_TEXTURE_2D, axis == 0 ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T, &wrap);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return wrap == GL_REPEAT;
}

// Whether every texture drawn with the group's coordinates repeats along the axis; false when
// none is, since a texture put there later may clamp.
bool groupRepeatsAlong(Engine& engine, const MeshGroup& group, int axis) {
    bool any = false;
    for (const MeshMaterial& material : group.materials) {
        // A lightmap with baked coordinates of its own does not use the group's.
        const int16_t lightMap = material.lightmapCoords.empty() ? material.lightMap : 0;
        for (int16_t texture : {material.baseTexture, lightMap, material.bumpTexture,
                                material.bumpShiftTexture, material.normalMap,
                                material.specularMap}) {
            if (texture == 0) continue;
            if (!repeatsAlong(engine, texture, axis)) return false;
            any = true;
        }
    }
    return any;
}

// With 0.75 already added and a step of 0.5, `scrolled` reaches 1.25; if the textures repeat, 1 is
// taken back, 0.25 stays on record and the coordinates shift by -0.5. Otherwise the sum keeps
// growing, and all its whole units come off together in the first step that finds the textures
// repeating.
void scrollGroup(TexGfx& effect, MeshGroup& group) {
    const float step[2] = {effect.scrollU, effect.scrollV};
    float taken[2] = {0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        effect.scrolled[axis] += step[axis];
        if (std::fabs(effect.scrolled[axis]) >= 1.0f &&
            groupRepeatsAlong(*effect.engine, group, axis)) {
            // Truncation rounds towards zero, so it serves both directions: -1.25 gives back -1
            // and keeps -0.25.
            taken[axis] = std::trunc(effect.scrolled[axis]);
            effect.scrolled[axis] -= taken[axis];
        }
    }
    const float shift[2] = {step[0] - taken[0], step[1] - taken[1]};
    // Rounded down to whole (u, v) pairs, so an odd last value is never paired with one past the
    // end.
    const size_t count = group.texCoords.size() / 2 * 2;
    for (size_t i = 0; i < count; i += 2) {
        group.texCoords[i] += shift[0];
        group.texCoords[i + 1] += shift[1];
    }
}

}  // namespace

TexGfx* texGfxAt(Engine& engine, int slot) {
    return engine.collections.get<TexGfx>(CollectionKind::TexGfx, slot);
}

int texGfxCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::TexGfx);
}

int createTexGfx(Engine& engine, int32_t value) {
    int slot = engine.collections.lowestEmpty(CollectionKind::TexGfx);
    if (slot < 0) return -1;
    auto* effect = new TexGfx;
    effect->engine = &engine;
    // Only the low eight bits count: 259 names object 3, and -1 names object 255.
    effect->object = value & 0xFF;
    const int32_t due = platform::tickAfter(engine.frameTime, 10);
    // The timers start together, but nothing plays yet: `active`, `cycling` and `scrolling` are
    // still 0.
    effect->nextCycleTime = effect->nextScrollTime = effect->nextRenderTime = due;
    engine.collections.put(CollectionKind::TexGfx, slot, effect, releaseTexGfx);
    return slot;
}

void releaseTexGfx(TexGfx* effect) {
    delete effect;
}

SceneObject* boundObject(const TexGfx& effect) {
    return objectAt(*effect.engine, effect.object);
}

MeshGroup* boundGroup(const TexGfx& effect) {
    SceneObject* object = boundObject(effect);
    if (!object || effect.group < 0 || static_cast<size_t>(effect.group) >= object->groups.size())
        return nullptr;
    // This points into the object's own groups, so callers look it up for each step instead of
    // keeping it.
    return &object->groups[static_cast<size_t>(effect.group)];
}

MeshMaterial* boundMaterial(const TexGfx& effect) {
    MeshGroup* group = boundGroup(effect);
    if (!group || effect.material < 0 ||
        static_cast<size_t>(effect.material) >= group->materials.size())
        return nullptr;
    return &group->materials[static_cast<size_t>(effect.material)];
}

void bindMaterial(TexGfx& effect, int32_t object, int32_t group, int32_t material) {
    effect.object = object;
    effect.group = group;
    effect.material = material;
    // The sum belongs to the old group. Carrying 0.9 over to a new one would make a step of 0.2
    // take back a unit that group never received.
    effect.scrolled[0] = effect.scrolled[1] = 0;
}

void addFlipBookFrame(TexGfx& effect, int32_t texture) {
    if (texture < 0 || texture >= kTextureCount) return;
    if (effect.textureCount >= kFlipBookFrames) return;
    // The range check above comes first, so the narrowing loses nothing. An accepted frame also
    // switches cycling on, while playback still waits for `active`.
    effect.textures[effect.textureCount++] = static_cast<int16_t>(texture);
    effect.cycling = 1;
}

void setTargetLayer(TexGfx& effect, int32_t layer) {
    // Replaced here once, so later steps see the environment layer; a cube-map layer left in place
    // would send the flip-book to the base texture through the default case of flipBookSlot.
    if (layer == kLayerCubeMap && !cubeMapsSupported(*effect.engine)) layer = kLayerEnvironment;
    effect.layer = layer;
}

int16_t* flipBookSlot(MeshMaterial& material, int32_t layer) {
    switch (layer) {
        case kLayerEnvironment:
            return &material.envMap;
        case kLayerLightmap:
            return &material.lightMap;
        case kLayerBump:
            return &material.bumpTexture;
        case kLayerNormalMap:
            return &material.normalMap;
        default:
            return &material.baseTexture;
    }
}

void animate(TexGfx& effect) {
    if (!effect.active) return;
    SceneObject* object = boundObject(effect);
    if (!object || !object->active) return;
    Engine& engine = *effect.engine;
    const uint32_t now = engine.frameTime;

    if (effect.cycling && tickPassed(now, effect.nextCycleTime)) {
        // Without frames there is nothing to show and nothing to advance.
        if (effect.textureCount > 0) {
            // An index outside the filled part of the list restarts at 0, so the read below only
            // meets frames that were added.
            if (effect.currentFrame < 0 || effect.currentFrame >= effect.textureCount)
                effect.currentFrame = 0;
            const int16_t texture = effect.textures[effect.currentFrame];
            if (MeshMaterial* material = boundMaterial(effect)) {
                *flipBookSlot(*material, effect.layer) = texture;
                if (effect.layer == kLayerBump) material->bumpShiftTexture = texture;
            }
            // The frame advances even when the material is missing, so the flip-book keeps its
            // pace and shows the current frame once the target exists.
            if (++effect.currentFrame >= effect.textureCount) effect.currentFrame = 0;
        }
        // Counted from now, not from the old due tick: with an interval of 10, a step due at 100
        // but run at 150 is next due at 160, and the steps between are dropped.
        effect.nextCycleTime = platform::tickAfter(now, effect.cycleInterval);
    }
    if (effect.scrolling && tickPassed(now, effect.nextScrollTime)) {
        if (MeshGroup* group = boundGroup(effect)) scrollGroup(effect, *group);
        effect.nextScrollTime = platform::tickAfter(now, effect.scrollInterval);
    }
}

void animateTexGfxs(Engine& engine) {
    const int count = texGfxCount(engine);
    // The count is one past the highest occupied entry, so empty slots can lie below it and are
    // skipped.
    for (int slot = 0; slot < count; ++slot)
        if (TexGfx* effect = texGfxAt(engine, slot)) animate(*effect);
}

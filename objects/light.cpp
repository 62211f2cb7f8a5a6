/*
 * Keeps each entry of the collection table's Light range in step with one fixed-function GL light.
 * Creation picks an entry and a GL light separately, so the two numbers can differ, and later
 * calls address GL through the light's own glLight. Colours, the enabled flag and the position are
 * stored in the Light whether or not a GL context exists, while the spot and attenuation values go
 * to GL alone. Switching a light or moving it also marks the engine's objects dirty.
 */
#include "objects/light.h"

#include <GL/gl.h>

#include "engine/engine.h"
#include "objects/scene_object.h"

// The header spells the number out and does not include the GL header, so the two are compared
// here.
static_assert(kGlLight0 == GL_LIGHT0, "GL_LIGHT0");
static_assert(GL_LIGHT7 == GL_LIGHT0 + kLightSlots - 1, "one GL light per entry");

namespace {

bool hasGl(const Light& light) {
    return light.engine && light.engine->glContext;
}

void setColour(Light& light, float* colour, GLenum parameter, float r, float g, float b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = 1.0f;
    if (hasGl(light)) glLightfv(static_cast<GLenum>(light.glLight), parameter, colour);
}

void handPosition(const Light& light) {
    if (hasGl(light)) glLightfv(static_cast<GLenum>(light.glLight), GL_POSITION, light.glPosition);
}

// Looks through all eight entries, since deletions can leave gaps; empty ones are skipped.
bool drivenByAnother(Engine& engine, int32_t glLight) {
    for (int slot = 0; slot < kLightSlots; ++slot) {
        const Light* light = lightAt(engine, slot);
        if (light && light->glLight == glLight) return true;
    }
    return false;
}

}  // namespace

Light* lightAt(Engine& engine, int slot) {
    return engine.collections.get<Light>(CollectionKind::Light, slot);
}

int lightCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Light);
}

// With entries 0, 1, 2 on lights 0, 1, 2 and entry 0 deleted, the count is still 3, so the next
// light sits in entry 0 but drives light 3. The creation after that also counts 3, finds light 3
// taken and falls to the loop, which gives light 0.
int32_t chooseGlLight(Engine& engine) {
    int count = lightCount(engine);
    if (count < kLightSlots && !drivenByAnother(engine, kGlLight0 + count)) {
        return kGlLight0 + count;
    }
    for (int i = 0; i < kLightSlots; ++i) {
        if (!drivenByAnother(engine, kGlLight0 + i)) return kGlLight0 + i;
    }
    // Unreachable while an entry is empty; the first light is still a valid one.
    return kGlLight0;
}

int createLight(Engine& engine, int32_t object) {
    int slot = engine.collections.lowestEmpty(CollectionKind::Light);
    if (slot < 0) return -1;
    auto* light = new Light;
    light->object = object;
    light->engine = &engine;
    // Must come before the put below: the choice counts and scans the table as it is without the
    // new light.
    light->glLight = chooseGlLight(engine);
    if (engine.glContext) {
        GLenum id = static_cast<GLenum>(light->glLight);
        glLightfv(id, GL_AMBIENT, light->ambient);
        glLightfv(id, GL_DIFFUSE, light->diffuse);
        glLightfv(id, GL_SPECULAR, light->specular);
        glLightfv(id, GL_POSITION, light->glPosition);
        // This is state of the whole GL context, not of one light; setting it again for each new
        // light changes nothing.
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        // A GL light reused after a deletion must not stay lit for a light that starts off.
        glDisable(id);
    }
    engine.collections.put(CollectionKind::Light, slot, light, releaseLight);
    return slot;
}

void releaseLight(Light* light) {
    if (!light) return;
    if (hasGl(*light)) glDisable(static_cast<GLenum>(light->glLight));
    delete light;
}

void setLightEnabled(Light& light, bool enabled) {
    light.enabled = enabled;
    if (hasGl(light)) {
        if (enabled) {
            glEnable(static_cast<GLenum>(light.glLight));
        } else {
            glDisable(static_cast<GLenum>(light.glLight));
        }
    }
    if (light.engine) markObjectsDirty(*light.engine);
}

void setLightDiffuse(Light& light, float r, float g, float b) {
    setColour(light, light.diffuse, GL_DIFFUSE, r, g, b);
}

void setLightAmbient(Light& light, float r, float g, float b) {
    setColour(light, light.ambient, GL_AMBIENT, r, g, b);
}

void setLightSpecular(Light& light, float r, float g, float b) {
    setColour(light, light.specular, GL_SPECULAR, r, g, b);
}

void setLightSpotExponent(const Light& light, float exponent) {
    if (hasGl(light)) glLightf(static_cast<GLenum>(light.glLight), GL_SPOT_EXPONENT, exponent);
}

void setLightSpotCutoff(const Light& light, float degrees) {
    if (hasGl(light)) glLightf(static_cast<GLenum>(light.glLight), GL_SPOT_CUTOFF, degrees);
}

// Sets only the constant term, a divisor: with GL's default linear and quadratic terms of 0, a
// value of 2 halves the light at every distance.
void setLightAttenuation(const Light& light, float attenuation) {
    if (hasGl(light)) {
        glLightf(static_cast<GLenum>(light.glLight), GL_CONSTANT_ATTENUATION, attenuation);
    }
}

void setLightSpotDirection(const Light& light, float x, float y, float z) {
    const float direction[3] = {x, y, z};
    if (hasGl(light)) glLightfv(static_cast<GLenum>(light.glLight), GL_SPOT_DIRECTION, direction);
}

void updateLightPosition(Light& light, float x, float y, float z) {
    if (light.object == -1) z = -z;
    // Compared after the z flip and before the overwrite, so both sides are in internal axes.
    bool changed = x != light.position[0] || y != light.position[1] || z != light.position[2];
    light.position[0] = light.glPosition[0] = x;
    light.position[1] = light.glPosition[1] = y;
    light.position[2] = light.glPosition[2] = z;
    // A w of 1 makes this a positional light; 0 would make it directional.
    light.glPosition[3] = 1.0f;
    handPosition(light);
    if (changed && light.engine) markObjectsDirty(*light.engine);
}

void updateLights(Engine& engine) {
    int count = lightCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        Light* light = lightAt(engine, slot);
        if (!light) continue;
        // A free light's stored position is already in internal axes, so it is handed over
        // directly; going through updateLightPosition would negate z again on every frame.
        if (light->object == -1) {
            handPosition(*light);
            continue;
        }
        const SceneObject* object = objectAt(engine, light->object);
        if (object && object->active && object->inView) {
            updateLightPosition(*light, object->position[0], object->position[1],
                                object->position[2]);
        }
    }
}

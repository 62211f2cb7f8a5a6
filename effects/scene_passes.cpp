// The scene passes in their fixed order. The sky box is drawn before the objects with the
// depth test off, shadows and CSG between the opaque and the translucent objects, flares and
// particles in the additive pass; each of those effects adds its call here when it exists.
#include "effects/scene_passes.h"

#include <GL/gl.h>

#include "effects/csg.h"
#include "effects/flare.h"
#include "effects/particles.h"
#include "effects/shadow.h"
#include "effects/skybox.h"
#include "engine/engine.h"
#include "objects/light.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"
#include "objects/visibility.h"

void mainPass(Engine& engine) {
    updateLights(engine);
    // A pass drawn for the depth of a few pixels leaves out what writes no depth.
    const bool depthOnly = engine.depthReadPass;
    if (Skybox* skybox = skyboxOf(engine); skybox && !depthOnly) drawSkybox(*skybox);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);

    int count = objectCount(engine);
    if (count == 0) return;
    updateCsgOperands(engine);
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (object && !object->csgOperand) drawObject(*object, 0);
    }
    if (!depthOnly) drawShadows(engine);
    drawCsgs(engine);
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (object && object->hasTranslucent) drawObject(*object, 1);
    }
}

void additivePass(Engine& engine) {
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    if (engine.alphaTestRef != 0.0f) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, engine.alphaTestRef);
    }
    // The flare and particle visibility tests read these planes.
    extractFrustum(engine);

    drawFlares(engine);

    int particles = particleSystemCount(engine);
    for (int slot = 0; slot < particles; ++slot) {
        ParticleSystem* system = particleSystemAt(engine, slot);
        if (system) drawSystem(*system);
    }

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
}

void overlayPass(Engine& engine) {
    const int count = objectCount(engine);
    bool any = false;
    for (int slot = 0; slot < count && !any; ++slot) {
        const SceneObject* object = objectAt(engine, slot);
        any = object && object->overlay && object->active;
    }
    if (!any) return;
    engine.overlayPassFlag = 1;
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    for (int slot = 0; slot < count; ++slot) {
        if (SceneObject* object = objectAt(engine, slot)) drawObject(*object, 0);
    }
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (object && object->hasTranslucent) drawObject(*object, 1);
    }
    engine.overlayPassFlag = 0;
}

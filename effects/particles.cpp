/*
 * Runs pools of particles and draws them as quads that face the camera. drawSystem sets the GL
 * state, decides once whether an update is due and sweeps the pool: once for a free emitter, or
 * once for each visible emission point of the attached object. On the screen's pass a sweep
 * rebirths dead particles and steps and draws living ones; off-screen it only draws. birth reads
 * the emitter position from the system, so drawAttached writes it before each sweep. Quads collect
 * in the system's vertex array, and flushQuads sends them at the end of the sweep.
 */
#include "effects/particles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"
#include "objects/visibility.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace {

// rand() mod n of the birth formulas never divides by zero: "life" 0 (also 65536 kept in 16
// bits) draws with 1, so every life is 1 step.
int drawLife(const ParticleSystem& system) {
    int divisor = system.maxLife != 0 ? system.maxLife : 1;
    return platform::nextRandom() % divisor + 1;
}

// One axis of the birth box: (rand() mod trunc(V + 1)) - V / 2. An extent V <= 0 (or NaN) counts
// as 0, and the divisor is computed in double and clamped, since rand() never reaches 32768.
float drawBoxOffset(float extent) {
    float v = extent > 0 ? extent : 0.0f;
    // The offsets are whole steps from -V/2: V = 10 gives 0..10 minus 5, so -5..5, while V = 2.5
    // gives 0..2 minus 1.25, so -1.25..0.75. V = 0 leaves a divisor of 1 and an offset of 0.
    double divisor = std::min(std::trunc(static_cast<double>(v) + 1.0), 32768.0);
    return static_cast<float>(platform::nextRandom() % static_cast<int>(divisor)) - v * 0.5f;
}

// The factor runs from -1 to 0.98 in steps of 0.02: a draw of 75 with spread 2 gives (1.5 - 1) * 2
// = 1.
float drawVelocity(float spread) {
    return (static_cast<float>(platform::nextRandom() % 100) / 50.0f - 1.0f) * spread;
}

// Overwrites the system's own start colour, which startFade then copies into the particle; call it
// before startFade. Particles already alive keep the colours they copied.
void drawRandomStartColour(ParticleSystem& system) {
    for (int c = 0; c < 3; ++c)
        system.startColour[c] = static_cast<float>(platform::nextRandom() % 101) / 100.0f;
    system.startColour[3] = 1.0f;
}

// Colour = the start colour, fading to the end colour over `life` steps.
void startFade(const ParticleSystem& system, Particle& p) {
    for (int c = 0; c < 4; ++c) {
        p.colour[c] = system.startColour[c];
        // Needs p.life drawn beforehand, since it is the divisor. From 1 to 0 over a life of 50
        // the step is -0.02, so with an ageStep of 1 the end colour is reached as the life runs
        // out.
        p.colourStep[c] = (system.endColour[c] - system.startColour[c]) / static_cast<float>(p.life);
    }
    // A reused slot would otherwise start with the speed its previous particle had gathered.
    for (float& a : p.accumulatedAcceleration) a = 0;
}

void addQuad(ParticleSystem& system, const Particle& p, const float right[3], const float up[3]) {
    // Corners as one immediate-mode quad would give them: (0,1) -r+u, (1,1) +r+u, (1,0) +r-u,
    // (0,0) -r-u.
    static constexpr float kCorners[4][4] = {
        {0, 1, -1, 1}, {1, 1, 1, 1}, {1, 0, 1, -1}, {0, 0, -1, -1}};
    // No bounds check here: the array has room for four vertices per particle, so quadCount must
    // be reset before each sweep and a particle added at most once in it.
    ParticleVertex* out = &system.quadVertices[static_cast<size_t>(system.quadCount) * 4];
    for (const float* corner : kCorners) {
        out->texCoord[0] = corner[0];
        out->texCoord[1] = corner[1];
        for (int c = 0; c < 4; ++c) out->colour[c] = p.colour[c];
        for (int k = 0; k < 3; ++k)
            out->position[k] = p.position[k] + corner[2] * right[k] + corner[3] * up[k];
        ++out;
    }
    ++system.quadCount;
}

void flushQuads(ParticleSystem& system) {
    Engine& engine = *system.engine;
    if (system.quadCount == 0) return;
    // Counted before the context check, so the statistics include quads when there is no GL
    // context.
    engine.trianglesDrawn += 2 * system.quadCount;
    if (!engine.glContext) return;
    const ParticleVertex* v = system.quadVertices.data();
    constexpr GLsizei stride = sizeof(ParticleVertex);
    // The object passes leave their own arrays enabled (normals among them): only ours are read.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, v->texCoord);
    glColorPointer(4, GL_FLOAT, stride, v->colour);
    glVertexPointer(3, GL_FLOAT, stride, v->position);
    glDrawArrays(GL_QUADS, 0, system.quadCount * 4);
    glPopClientAttrib();
}

// The camera's right and up axes in the current space, scaled by the particle size.
void cameraAxes(const ParticleSystem& system, float right[3], float up[3]) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (system.engine->glContext) glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The first two rows of the column-major modelview matrix are the eye's axes seen from the
    // current space, so this must run after the emitter's rotation or the object's placement is
    // applied. Corners lie at +-1 times these axes, which makes a quad two particle sizes wide.
    for (int k = 0; k < 3; ++k) {
        right[k] = system.particleSize * m[4 * k];
        up[k] = system.particleSize * m[4 * k + 1];
    }
}

// The vertex an emission point names, when the object still has it: the entry may hold
// another model by now, so the point is checked on every use.
const float* emissionVertex(const SceneObject& object, const EmissionPoint& point,
                            const MeshGroup** groupOut) {
    if (point.group < 0 || point.group >= static_cast<int>(object.groups.size())) return nullptr;
    const MeshGroup& group = object.groups[static_cast<size_t>(point.group)];
    // The smaller of the stated count and what the array really holds bounds the index, so neither
    // one being out of step leads past the end.
    int64_t available = std::min<int64_t>(group.vertexCount,
                                          static_cast<int64_t>(group.vertices.size() / 3));
    if (point.vertex < 0 || point.vertex >= available) return nullptr;
    *groupOut = &group;
    return &group.vertices[3 * static_cast<size_t>(point.vertex)];
}

void transformPoint(const float m[16], const float in[3], float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = m[k] * in[0] + m[4 + k] * in[1] + m[8 + k] * in[2] + m[12 + k];
}

// An off-screen pass (radiosity samples above all, thousands within one frame, and the views
// rendered to textures) draws the living particles as they are: no births, no steps.
void drawLiving(ParticleSystem& system, const float right[3], const float up[3]) {
    system.quadCount = 0;
    for (const Particle& p : system.particles)
        if (p.life > 0) addQuad(system, p, right, up);
    flushQuads(system);
}

void sweep(ParticleSystem& system, const float right[3], const float up[3], bool screenPass,
           bool stepDue) {
    if (screenPass)
        stepAndDraw(system, right, up, stepDue);
    else
        drawLiving(system, right, up);
}

void drawAttached(ParticleSystem& system, bool screenPass, bool stepDue) {
    Engine& engine = *system.engine;
    SceneObject* object = objectAt(engine, system.attachedObject);
    if (!object || !object->active || !object->inView) return;
    bool gl = engine.glContext;
    bool pushed = !system.worldSpace && gl;
    // From here on there must be no early return, or the glPopMatrix at the end is missed.
    if (pushed) applyPlacement(*object);
    float right[3], up[3];
    cameraAxes(system, right, up);
    for (int i = 0; i < system.emissionPointCount; ++i) {
        const MeshGroup* group = nullptr;
        const float* vertex = emissionVertex(*object, system.emissionPoints[i], &group);
        // The group is set only when a vertex is found, so the vertex has to be tested first.
        if (!vertex || !group->inView) continue;
        float point[3];
        for (int k = 0; k < 3; ++k) point[k] = vertex[k] + system.emissionOffsets[i][k];
        // In world space births take a world position and stay behind when the object moves;
        // otherwise they are kept in object coordinates and follow its placement.
        if (system.worldSpace)
            transformPoint(object->modelMatrix, point, system.emitterPosition);
        else
            std::copy(point, point + 3, system.emitterPosition);
        sweep(system, right, up, screenPass, stepDue);
    }
    if (pushed) glPopMatrix();
}

GLuint textureName(const Engine& engine, int index) {
    return index > 0 && index < kTextureCount ? engine.textures[index].id : 0;
}

}  // namespace

ParticleSystem* particleSystemAt(Engine& engine, int slot) {
    return engine.collections.get<ParticleSystem>(CollectionKind::ParticleSystem, slot);
}

int particleSystemCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::ParticleSystem);
}

int createParticleSystem(Engine& engine, int32_t object) {
    return engine.collections.create<ParticleSystem>(
        CollectionKind::ParticleSystem, [&](ParticleSystem& system) {
            system.engine = &engine;
            system.nextUpdateTime = platform::tickAfter(engine.frameTime, 10);
            resizePool(system, system.particleCount);
            system.attachedObject = object;
        });
}

void resizePool(ParticleSystem& system, int count) {
    count = std::max(count, 0);
    system.particleCount = static_cast<int16_t>(count);
    // Every particle is replaced, so living ones vanish on a resize.
    system.particles.assign(static_cast<size_t>(count), Particle{});
    system.quadVertices.assign(static_cast<size_t>(count) * 4, ParticleVertex{});
    system.quadCount = 0;
}

void birth(ParticleSystem& system, Particle& p) {
    p.life = drawLife(system);
    if (system.randomColour) drawRandomStartColour(system);
    // In single mode a dead particle only gets a new life here; its position and velocity stay, as
    // rebirthSingle does the placing.
    if (system.singleMode) return;
    startFade(system, p);
    for (int k = 0; k < 3; ++k)
        p.position[k] = drawBoxOffset(system.spawnVolume[k]) + system.emitterPosition[k];
    for (float& v : p.velocity) v = drawVelocity(system.velocitySpread);
}

void stepParticle(const ParticleSystem& system, Particle& p) {
    p.life -= system.ageStep;
    for (int k = 0; k < 3; ++k) {
        // The gathered acceleration is added before it grows, so it has no effect on the first
        // step: with -0.1 per step, three steps add 0, -0.1 and -0.2.
        p.position[k] += p.velocity[k] + system.drift[k] + p.accumulatedAcceleration[k];
        p.accumulatedAcceleration[k] += system.acceleration[k];
    }
    for (int c = 0; c < 4; ++c) p.colour[c] += p.colourStep[c];
}

bool rebirthSingle(ParticleSystem& system, int index, const float offset[3]) {
    if (index < 0 || index >= static_cast<int>(system.particles.size())) return false;
    Particle& p = system.particles[static_cast<size_t>(index)];
    for (int k = 0; k < 3; ++k) p.position[k] = system.emitterPosition[k] + offset[k];
    p.life = drawLife(system);
    if (system.randomColour) drawRandomStartColour(system);
    startFade(system, p);
    // Switches the whole system, not just this particle: from now on birth no longer places any of
    // them.
    system.singleMode = 1;
    return true;
}

void stepAndDraw(ParticleSystem& system, const float right[3], const float up[3], bool stepDue) {
    const int pool = static_cast<int>(system.particles.size());
    // Fixed before the loop, because the loop moves emitCursor. With a cursor of 0, a rate of 4
    // and a pool of 12, successive sweeps visit slots 0..4, 0..9 and then all 12; once the cursor
    // equals the pool size, the full pool is swept.
    const int64_t last = static_cast<int64_t>(system.emitCursor) + system.emitRate;
    system.quadCount = 0;
    for (int b = 0; b < pool; ++b) {
        if (system.emitCursor < pool && b > last) break;
        system.emitCursor = b + 1;
        Particle& p = system.particles[static_cast<size_t>(b)];
        if (p.life <= 0) {
            // A newborn is not drawn until the next sweep.
            birth(system, p);
            continue;
        }
        if (stepDue) stepParticle(system, p);
        // No second life check: a particle whose life ran out in this step is still drawn once and
        // reborn by a later sweep.
        addQuad(system, p, right, up);
    }
    flushQuads(system);
}

void drawSystem(ParticleSystem& system) {
    if (!system.active) return;
    Engine& engine = *system.engine;
    const bool gl = engine.glContext;
    const bool freeEmitter = system.attachedObject == -1;
    if (system.depthTest != 1) {
        // Returns before any GL state changes and before the update time moves on, so an unseen
        // free emitter stands still.
        if (freeEmitter && !pointInFrustum(engine, system.emitterPosition)) return;
        if (gl) glDisable(GL_DEPTH_TEST);
    }
    if (gl) {
        glBindTexture(GL_TEXTURE_2D, textureName(engine, system.texture));
        // An additive system sets no blend function and relies on the one in force, which is why
        // the end of this function puts GL_SRC_ALPHA, GL_ONE back.
        if (!system.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Only the screen's pass moves the particles on.
    const bool screenPass = !engine.offscreenPassFlag;
    const bool stepDue =
        screenPass && platform::tickReached(engine.frameTime, system.nextUpdateTime);
    if (freeEmitter) {
        if (gl) {
            glPushMatrix();
            glRotatef(system.emitterRotation[0], 1, 0, 0);
            glRotatef(system.emitterRotation[1], 0, 1, 0);
            glRotatef(system.emitterRotation[2], 0, 0, 1);
        }
        float right[3], up[3];
        cameraAxes(system, right, up);
        sweep(system, right, up, screenPass, stepDue);
        if (gl) glPopMatrix();
    } else {
        drawAttached(system, screenPass, stepDue);
    }
    // Counted from this frame's time, so after a long frame one step is taken and missed intervals
    // are not made up.
    if (stepDue) system.nextUpdateTime = platform::tickAfter(engine.frameTime, system.updateInterval);

    if (gl) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
        glEnable(GL_DEPTH_TEST);
    }
}

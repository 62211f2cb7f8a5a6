// Particle systems (script kind cParticle, statements of the keyword `particle`): a fixed pool
// of camera-facing textured quads per system.
//
// Dead particles are reborn at the emitter with a random lifetime, position, velocity and
// (optionally) start colour; live ones move by their velocity, a constant drift and a growing
// acceleration term, and fade linearly from the start colour to the end colour over their
// life. The emitter is a free point with its own rotation, or a list of vertices of a scene
// object (emission points) so that particles stream from a model and either follow it or stay
// behind in world space.
//
// When it runs: drawSystem is called by the additive pass (effects/scene_passes.h) for every
// system, every frame; the simulation advances inside it, at most one step per frame and
// emission point, gated by the engine's frameTime against nextUpdateTime (no catch-up).
// Particles come into play a few per sweep (emitRate + 1), which spreads out their births.
//
// Drawing: one sweep collects its quads into the system's own vertex block (sized with the
// pool, so nothing is allocated per frame) and hands them to GL in one draw, in pool order;
// the pixels are those of one immediate-mode quad per particle.
//
// Random numbers come from the render thread's generator (platform/random.h); tests seed it.
// Render thread only. GL is called only while the engine has a GL context, so the simulation
// can be exercised without a window.
#pragma once
#include <cstdint>
#include <vector>

struct Engine;

constexpr int kParticleSlots = 199;
constexpr int kEmissionPointSlots = 199;
constexpr int kMaxEmissionPoints = 198;  // "add" stops one short of the table

struct Particle {
    float position[3];
    float velocity[3];
    float accumulatedAcceleration[3];
    float colour[4];
    float colourStep[4];
    int32_t life;  // steps left; 0 = dead
};

// A vertex of the drawing block: texture coordinate, colour, position (one GL stride).
struct ParticleVertex {
    float texCoord[2];
    float colour[4];
    float position[3];
};

struct EmissionPoint {
    int16_t group;
    int16_t vertex;
};

struct ParticleSystem {
    float emitterPosition[3] = {0, 0, 0};  // script z stored negated
    float particleSize = 10.0f;            // half-size of each quad
    int16_t maxLife = 20;
    float velocitySpread = 0;
    float drift[3] = {0, 0, 0};
    float acceleration[3] = {0, 0, 0};
    float emitterRotation[3] = {0, 0, 0};  // degrees
    float spawnVolume[3] = {0, 0, 0};      // the script's "volume", doubled
    std::vector<Particle> particles;       // the pool: particleCount records
    int32_t emitCursor = 0;
    int32_t emitRate = 1;
    uint8_t worldSpace = 0;
    uint8_t randomColour = 0;
    uint8_t singleMode = 0;
    int32_t depthTest = 1;
    uint8_t additive = 1;
    int32_t ageStep = 1;
    int16_t texture = 0;
    uint8_t active = 0;
    float startColour[4] = {1, 1, 1, 1};
    float endColour[4] = {0, 0, 0, 1};
    int32_t attachedObject = -1;  // -1: a free emitter
    EmissionPoint emissionPoints[kEmissionPointSlots] = {};
    float emissionOffsets[kEmissionPointSlots][3] = {};
    int16_t emissionPointCount = 0;
    int32_t nextUpdateTime = 0;
    int16_t updateInterval = 10;
    int16_t particleCount = 50;  // never negative: "total" below 0 gives an empty pool
    Engine* engine = nullptr;

    // Drawing block of one sweep, 4 vertices per pool record; filled quads in `quadCount`.
    std::vector<ParticleVertex> quadVertices;
    int32_t quadCount = 0;
};

// The system of entry `slot`, null when the entry is empty or outside the range.
ParticleSystem* particleSystemAt(Engine& engine, int slot);
int particleSystemCount(const Engine& engine);

// `new cParticle`: a system with the defaults in the lowest empty entry, attached to `object`
// (-1: a free emitter); the entry index, or -1 when all 199 entries are occupied.
int createParticleSystem(Engine& engine, int32_t object);

// "total": a new zeroed pool of `count` records (none for count <= 0); emitCursor is kept.
void resizePool(ParticleSystem& system, int count);
// Gives dead particle `p` a new life (and, unless singleMode, a place at the emitter).
void birth(ParticleSystem& system, Particle& p);
// One step of a live particle.
void stepParticle(const ParticleSystem& system, Particle& p);
// "single": rebirth of particle `index` at emitterPosition + offset; false, nothing done, when
// the index is outside the pool.
bool rebirthSingle(ParticleSystem& system, int index, const float offset[3]);
// One sweep over the pool for the current emitterPosition: births, steps when `stepDue`, and
// the quads of the live particles (camera axes `right` and `up`, already scaled by the size)
// collected and, with a GL context, drawn.
void stepAndDraw(ParticleSystem& system, const float right[3], const float up[3], bool stepDue);
// The additive pass's call: steps and draws the system for the current frame.
void drawSystem(ParticleSystem& system);

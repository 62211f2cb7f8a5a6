// Particle systems without a GL context: births replayed against the seeded generator, the
// step, the time gate across the tick's wrap, the growth of the particles in play, the edge
// values of "life", "volume" and "total", emission points checked on every frame, the kind-4
// commands and new/delete/status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>

#include "commands/command_dispatch.h"
#include "effects/particles.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "objects/visibility.h"
#include "platform/random.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

constexpr uint8_t kParticleKind = 4;
const float kRight[3] = {1, 0, 0}, kUp[3] = {0, 1, 0};

// Each test starts from a known generator state and reaches its systems through the same commands
// a script would use. Calls to birth, stepParticle, stepAndDraw and drawSystem then go straight to
// the effect code, so a failure can be placed in one layer.
class Particles : public CommandRequests {
  protected:
    void SetUp() override {
        CommandRequests::SetUp();
        // The generator is shared state. Reseeding it here makes lives, colours and positions
        // independent of which test ran before.
        platform::seedRandom(7);
    }

    // The system is made by the "new" command, so it sits in an entry of the engine and later
    // commands find it there by number. An object of -1 leaves it a free emitter.
    ParticleSystem& newSystem(float object = -1) {
        int slot = request(kNewKind, "cParticle", object, -1);
        EXPECT_GE(slot, 0);
        return *particleSystemAt(*engine, slot);
    }
    // Addresses entry 0, so the system under test has to be the one created there. a1 to a4 follow
    // the entry number in the command's arguments, and the answer 0 is checked on each call, which
    // means the name was known.
    void particle(const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        EXPECT_EQ(request(kParticleKind, name, 0, a1, a2, a3, a4), 0) << name;
    }
    // Sweeps until the whole pool is in play and every particle has been born once.
    void fillPool(ParticleSystem& s) {
        // Two births per sweep fill the default 50 particles in 25 sweeps, so 200 leaves a wide
        // margin. The last argument is false, so these sweeps neither move nor age the particles.
        for (int i = 0; i < 200; ++i) stepAndDraw(s, kRight, kUp, false);
    }

    // An active object in entry `slot` with one group of `vertices` vertices at (i, 2i, 3i).
    SceneObject& addObject(int slot, int vertices) {
        // The object is handed to the engine's collection below together with releaseObject, so no
        // test deletes it. A returned reference must not be used once the entry is removed.
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->active = 1;
        object->inView = 1;
        MeshGroup group;
        // With these coordinates a position tells which vertex it came from: vertex 4 gives (4, 8,
        // 12), so a wrong index or a swapped axis shows at once.
        for (int i = 0; i < vertices; ++i)
            group.vertices.insert(group.vertices.end(), {float(i), float(2 * i), float(3 * i)});
        group.vertexCount = vertices;
        group.inView = 1;
        object->groups.push_back(group);
        object->groupCount = 1;
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return *object;
    }
};

TEST_F(Particles, NewSystemHasTheDefaultsAndBringsTwoParticlesIntoPlayPerSweep) {
    ParticleSystem& s = newSystem();
    EXPECT_EQ(s.particleCount, 50);
    EXPECT_EQ(s.particles.size(), 50u);
    EXPECT_EQ(s.particleSize, 10.0f);
    EXPECT_EQ(s.maxLife, 20);
    EXPECT_EQ(s.attachedObject, -1);
    EXPECT_EQ(s.depthTest, 1);
    EXPECT_EQ(s.additive, 1);
    EXPECT_EQ(s.ageStep, 1);
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.nextUpdateTime, 1010);
    for (const Particle& p : s.particles) EXPECT_EQ(p.life, 0);

    // Sweep 1 gives birth to particles 0 and 1 and draws nothing; sweep 2 draws them and gives
    // birth to 2 and 3.
    stepAndDraw(s, kRight, kUp, true);
    EXPECT_EQ(s.emitCursor, 2);
    // quadCount belongs to the latest sweep alone, while trianglesDrawn on the engine adds up over
    // sweeps: the two quads of sweep 2 make its 4 triangles.
    EXPECT_EQ(s.quadCount, 0);
    EXPECT_GT(s.particles[1].life, 0);
    EXPECT_EQ(s.particles[2].life, 0);
    stepAndDraw(s, kRight, kUp, false);
    EXPECT_EQ(s.emitCursor, 4);
    EXPECT_EQ(s.quadCount, 2);
    EXPECT_EQ(engine->trianglesDrawn, 4);
    fillPool(s);
    // The cursor stops at the size of the pool, however many more sweeps follow.
    EXPECT_EQ(s.emitCursor, 50);
}

// Each seed is used twice: once for birth, then for the same draws written out here. The order of
// the draws is part of the contract, because one extra, missing or swapped draw in birth shifts
// every value after it.
TEST_F(Particles, BirthDrawsLifeColourPositionAndVelocityInOrder) {
    ParticleSystem& s = newSystem();
    // The third coordinate is stored with its sign turned, so -30 here becomes 30 in the emitter
    // array used below.
    particle("position", 10, 20, -30);
    particle("volume", 5, 1.5f, 0);  // extents 10, 3, 0
    particle("radius", 2);
    particle("casual", 1);
    particle("rgb2", 0.5f, 0.5f, 0.5f);
    for (uint32_t seed : {1u, 2u, 12345u, 4000000000u}) {
        platform::seedRandom(seed);
        Particle p{};
        birth(s, p);
        platform::seedRandom(seed);
        // The default maximum life of 20 gives 1 to 20. The added 1 keeps a newborn from having
        // life 0, which marks a particle that is not in play.
        int life = platform::nextRandom() % 20 + 1;
        EXPECT_EQ(p.life, life) << seed;
        float colour[3];
        for (float& c : colour) c = float(platform::nextRandom() % 101) / 100.0f;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(s.startColour[c], colour[c]) << "the system keeps the last drawn colour";
            EXPECT_EQ(p.colour[c], colour[c]);
            // The fade is spread evenly over the life: from 0.9 to the end colour 0.5 in 8 steps
            // is -0.05 a step.
            EXPECT_FLOAT_EQ(p.colourStep[c], (0.5f - colour[c]) / float(life));
        }
        const float extents[3] = {10, 3, 0}, emitter[3] = {10, 20, 30};
        for (int k = 0; k < 3; ++k) {
            // An extent of 10 draws 0 to 10 and shifts it by -5, so x lies in 5 to 15 around the
            // emitter's 10. An extent of 0 still uses up a draw, since anything mod 1 is 0, and
            // leaving it out would move the velocities that follow.
            float expected = float(platform::nextRandom() % int(extents[k] + 1)) + emitter[k] -
                             extents[k] * 0.5f;
            EXPECT_EQ(p.position[k], expected) << seed << " axis " << k;
        }
        // Draws of 0 to 99 map to -1 to 0.98 and are then scaled by the radius: a draw of 75 gives
        // 0.5, times 2 is 1. The comparison is exact, so the float operations must keep this
        // order.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p.velocity[k], (float(platform::nextRandom() % 100) / 50.0f - 1) * 2)
                << seed;
    }
}

TEST_F(Particles, BirthsLieOnTheBoxLatticeWithVelocitiesFromTheSpreadSet) {
    ParticleSystem& s = newSystem();
    particle("volume", 5, 0, 0);
    particle("radius", 1);
    std::set<float> xs, velocities;
    // The sets must match in full, so every value has to turn up at least once. 6000 births give
    // 6000 draws for 11 places and 18000 for 100 velocities, ample for both.
    for (uint32_t seed : {3u, 99u, 2024u}) {
        platform::seedRandom(seed);
        for (int i = 0; i < 2000; ++i) {
            Particle p{};
            birth(s, p);
            xs.insert(p.position[0]);
            EXPECT_EQ(p.position[1], 0);
            EXPECT_EQ(p.position[2], 0);
            for (float v : p.velocity) velocities.insert(v);
        }
    }
    std::set<float> lattice;
    for (int k = -5; k <= 5; ++k) lattice.insert(float(k));
    EXPECT_EQ(xs, lattice) << "x from rand() mod 11, shifted by -5";
    std::set<float> spread;
    // Built with the same float expression as a birth uses, since set comparison is exact and k/50
    // mostly has no exact float value.
    for (int k = 0; k < 100; ++k) spread.insert(float(k) / 50.0f - 1.0f);
    EXPECT_EQ(velocities, spread) << "-1 .. 0.98 in steps of 1/50";
}

// The growth from "accel" is added after the move, so y advances by 0, 0.5, 1 and 1.5 and reaches
// 0, 0.5, 1.5 and 3. Growing first would give 0.5 already on step 1.
TEST_F(Particles, StepMovesByVelocityDriftAndTheAccelerationBeforeItsGrowth) {
    ParticleSystem& s = newSystem();
    particle("direct", 1, 0, 0);
    particle("accel", 0, 0.5f, 0);
    particle("life", 1000);
    Particle p{};
    birth(s, p);
    // Set by hand so that the particle's own velocity shows on z, apart from the drift on x and
    // the acceleration on y.
    p.velocity[2] = -2;
    int life = p.life;
    const float step[4] = {p.colourStep[0], p.colourStep[1], p.colourStep[2], p.colourStep[3]};
    for (int k = 1; k <= 4; ++k) {
        stepParticle(s, p);
        EXPECT_EQ(p.life, life - k);
        EXPECT_EQ(p.position[0], float(k));
        EXPECT_EQ(p.position[1], 0.5f * float(k * (k - 1) / 2)) << "the growth counts next step";
        EXPECT_EQ(p.position[2], -2.0f * float(k));
        EXPECT_FLOAT_EQ(p.colour[0], 1 + float(k) * step[0]);
        EXPECT_EQ(p.colour[3], 1.0f);
    }
    // The fade reaches the end colour as the life runs out.
    EXPECT_FLOAT_EQ(step[0] * float(life), -1.0f);
}

TEST_F(Particles, LifeAndVolumeEdgeValuesNeverDivideByZeroOrOverflow) {
    struct Case {
        float life;
        float volume;
        int lowestLife, highestLife;
        bool atEmitterX;
    } const cases[] = {
        {0, 0, 1, 1, true},         // rand() mod 0 would trap: every life is 1
        {65536, 0, 1, 1, true},     // 16 bits keep 0
        {-5, 0, 1, 5, true},        // rand() mod -5 lies in 0..4
        {20, -0.3f, 1, 20, true},   // trunc(V + 1) would be 0
        {20, -7, 1, 20, true},      // a negative extent counts as none
        {20, NAN, 1, 20, true},
        {20, 1e30f, 1, 20, false},  // trunc(V + 1) beyond every integer
        {20, INFINITY, 1, 20, false},
    };
    // Each case gets its own system, so no setting carries over from the case before.
    for (const Case& c : cases) {
        ParticleSystem& s = newSystem();
        particle("life", c.life);
        particle("volume", c.volume, 0, 0);
        particle("position", 3, 0, 0);
        for (int i = 0; i < 40; ++i) {
            Particle p{};
            birth(s, p);
            EXPECT_GE(p.life, c.lowestLife) << c.life;
            EXPECT_LE(p.life, c.highestLife) << c.life;
            // Where the extent comes out as none, each birth must land exactly on the emitter. For
            // the huge extents no place can be named, so the test asks just that the result is a
            // number.
            if (c.atEmitterX) {
                EXPECT_EQ(p.position[0], 3.0f) << c.volume;
            }
            EXPECT_FALSE(std::isnan(p.position[0])) << c.volume;
        }
        // Frees entry 0, so the next case's system lands there again, where particle() sends its
        // commands.
        request(kDeleteKind, "cParticle", 0);
    }
}

TEST_F(Particles, TotalReplacesThePoolKeepsTheCursorAndNeverGoesNegative) {
    ParticleSystem& s = newSystem();
    particle("total", 4);
    fillPool(s);
    EXPECT_EQ(s.emitCursor, 4);
    // 98304 is 65536 + 32768, so its low 16 bits read as a signed number give -32768. All three
    // totals must end as an empty pool that can still be swept.
    for (float total : {-5.0f, 0.0f, 98304.0f /* -32768 in 16 bits */}) {
        particle("total", total);
        EXPECT_EQ(s.particleCount, 0) << total;
        EXPECT_TRUE(s.particles.empty());
        stepAndDraw(s, kRight, kUp, true);
        EXPECT_EQ(s.quadCount, 0);
    }
    // Set by hand so the check below does not rest on what the sweeps over empty pools left in the
    // cursor.
    s.emitCursor = 4;
    particle("total", 10);
    EXPECT_EQ(s.particleCount, 10);
    for (const Particle& p : s.particles) EXPECT_EQ(p.life, 0);
    stepAndDraw(s, kRight, kUp, false);
    EXPECT_EQ(s.emitCursor, 6) << "a larger pool fills on from the old cursor";
}

// The starts cover a plain tick, one that passes from 0x7FFFFFFF to 0x80000000 within the
// interval, and one that wraps to 0. From 0xFFFFFFF8 the next update is due at tick 2, so a plain
// "now >= next" would fail there.
TEST_F(Particles, TimeGateStepsOncePerIntervalAcrossTheTickWrap) {
    ParticleSystem& s = newSystem();
    particle("active", 1);
    particle("speed", 10);
    particle("life", 1000);
    // A free emitter with the depth test on is drawn whatever the frustum says.
    for (uint32_t start : {1000u, 0x7FFFFFF8u, 0xFFFFFFF8u}) {
        engine->frameTime = start;
        s.nextUpdateTime = int32_t(start);
        // Puts the pool back to unborn, so each start sees the same births and particle 0 has a
        // fresh life.
        s.emitCursor = 0;
        for (Particle& p : s.particles) p.life = 0;
        drawSystem(s);  // births of 0 and 1; the gate was open, so the next step is at +10
        EXPECT_EQ(s.nextUpdateTime, int32_t(start + 10)) << start;
        int life = s.particles[0].life;
        // The loop ends on "!=" because t wraps too: with "<" the last start would run no frame at
        // all, as 0xFFFFFFF9 is greater than 2.
        for (uint32_t t = start + 1; t != start + 10; ++t) {
            engine->frameTime = t;
            drawSystem(s);
        }
        EXPECT_EQ(s.particles[0].life, life) << "births go on, steps wait: " << start;
        // Nine waiting frames bring in two particles each, so the cursor goes from 2 to 20 while
        // no life changes.
        EXPECT_GT(s.emitCursor, 10);
        engine->frameTime = start + 10;
        drawSystem(s);
        EXPECT_EQ(s.particles[0].life, life - 1) << start;
        // Same tick again: the previous call already moved the next update to start + 20, so this
        // one draws without stepping.
        drawSystem(s);
        EXPECT_EQ(s.particles[0].life, life - 1) << "one step per interval: " << start;
    }
}

TEST_F(Particles, ImmortalParticlesNeverReturnAndSingleModeRevivesInPlace) {
    ParticleSystem& s = newSystem();
    particle("total", 6);
    particle("dead", 0.5f);  // bool(float): still ageing
    EXPECT_EQ(s.ageStep, 1);
    // An age step of 0 keeps the life where it is, so the particles move on but are not born
    // again.
    particle("dead", 0);
    particle("direct", 0, 1, 0);
    fillPool(s);
    // Ten steps at a drift of 1 put each particle at y = 10. A rebirth on the way would have set
    // it back to the emitter and left it lower.
    for (int i = 0; i < 10; ++i) stepAndDraw(s, kRight, kUp, true);
    for (const Particle& p : s.particles) {
        EXPECT_GT(p.life, 0);
        EXPECT_GT(p.position[1], 5.0f) << "never moved back to the emitter";
    }
    particle("rgb1", 0.25f, 0.5f, 0.75f);
    EXPECT_EQ(s.particles[3].colour[1], 0.5f) << "immortal particles take rgb1 at once";

    // "single": particle 2 at the emitter plus the offset; afterwards the dead revive in place.
    particle("dead", 1);
    particle("position", 1, 1, 1);
    // The arguments are the particle's index and then the offset: x is 1 + 10 = 11, and z is the
    // emitter's stored -1 plus 0.
    particle("single", 2, 10, 0, 0);
    EXPECT_EQ(s.singleMode, 1);
    EXPECT_EQ(s.particles[2].position[0], 11.0f);
    EXPECT_EQ(s.particles[2].position[2], -1.0f);
    Particle& p = s.particles[4];
    // Killed by hand so the next sweep has to revive it. That sweep takes no step, so a changed
    // position could come just from the revival.
    p.life = 0;
    const float place = p.position[1], velocity = p.velocity[1];
    stepAndDraw(s, kRight, kUp, false);
    EXPECT_GT(p.life, 0);
    EXPECT_EQ(p.position[1], place);
    EXPECT_EQ(p.velocity[1], velocity);
    // With 6 particles the valid indices are 0 to 5. These must be answered like any other command
    // without touching memory outside the pool.
    for (float index : {-1.0f, 6.0f, 1e9f, NAN}) particle("single", index, 5, 5, 5);
}

TEST_F(Particles, CommandsStoreTheirConvertedArguments) {
    ParticleSystem& s = newSystem();
    particle("volume", 1, 2, 3);
    // Volumes come in as half extents and are stored doubled.
    EXPECT_EQ(s.spawnVolume[0], 2);
    EXPECT_EQ(s.spawnVolume[2], 6);
    particle("position", 1, 2, 3);
    EXPECT_EQ(s.emitterPosition[2], -3);
    particle("rotation", 1, 2, 3);
    EXPECT_EQ(s.emitterRotation[2], 3);
    particle("test", 0);
    EXPECT_EQ(s.depthTest, 0);
    particle("test", 2);
    EXPECT_EQ(s.depthTest, 0) << "other values leave it";
    particle("blend", 0.5f);
    // The fraction is cut off before the test for zero, so 0.5 means off here, whereas "casual"
    // and "dead" test the float itself and take 0.5 as on.
    EXPECT_EQ(s.additive, 0) << "bool(int)";
    particle("active", 0.5f);
    EXPECT_EQ(s.active, 0) << "bool(int)";
    particle("casual", 0.5f);
    EXPECT_EQ(s.randomColour, 1) << "bool(float)";
    particle("space", 1);
    // The flag is the reverse of the argument: 0 selects world space.
    EXPECT_EQ(s.worldSpace, 0);
    particle("space", 0);
    EXPECT_EQ(s.worldSpace, 1);
    particle("speed", 25.7f);
    EXPECT_EQ(s.updateInterval, 25);
    particle("texture", 3);
    EXPECT_EQ(s.texture, 3);
    particle("size", 2.5f);
    EXPECT_EQ(s.particleSize, 2.5f);
    particle("rgb1", 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(s.startColour[2], 0.3f);
    EXPECT_EQ(s.startColour[3], 1.0f);
    particle("offset", 3, 1.9f, 70000, -2);
    EXPECT_EQ(s.emissionOffsets[3][0], 1.0f);
    // 70000 - 65536 = 4464. The fraction goes as well, which is why 1.9 is stored as 1.
    EXPECT_EQ(s.emissionOffsets[3][1], 4464.0f) << "kept in 16 bits";
    particle("offset", 199, 5, 5, 5);
    particle("offset", -1, 5, 5, 5);
    // The arguments are object, group and vertex. Points 0 to 197 are stored and the last two
    // calls change nothing, though they still answer 0.
    for (int i = 0; i < 200; ++i) particle("add", 4, 0, float(i));
    EXPECT_EQ(s.emissionPointCount, 198) << "the 199th add is ignored";
    EXPECT_EQ(s.attachedObject, 4);
    EXPECT_EQ(s.emissionPoints[197].vertex, 197);

    const float arguments[5] = {0, 1, 0, 0, 0};
    int32_t result = 0;
    // Called directly because particle() expects the answer 0, and an unknown name answers 1.
    EXPECT_EQ(executeCommand(*engine, kParticleKind, "sparkle", arguments, result), 1);
}

TEST_F(Particles, NewDeleteStatusAndEntryReuse) {
    EXPECT_EQ(request(kStatusKind, "cParticle", 0), 0) << "empty entry";
    EXPECT_EQ(request(kNewKind, "cParticle", -1, -1), 0);
    EXPECT_EQ(request(kNewKind, "cParticle", 3.7f, -1), 1);
    EXPECT_EQ(particleSystemAt(*engine, 1)->attachedObject, 3);
    EXPECT_EQ(request(kNewKind, "cParticle", -1, -1), 2);
    request(kParticleKind, "active", 1, 1);
    EXPECT_EQ(request(kStatusKind, "cParticle", 1), 1);
    EXPECT_EQ(request(kDeleteKind, "cParticle", 1), 1);
    // The count is the highest used entry plus one, not the number of systems: a hole at entry 1
    // leaves it at 3, and deleting entry 2 brings it down to 2.
    EXPECT_EQ(particleSystemCount(*engine), 3);
    EXPECT_EQ(request(kStatusKind, "cParticle", 1), 0);
    EXPECT_EQ(request(kParticleKind, "active", 1, 1), 0) << "ignored on an empty entry";
    EXPECT_EQ(request(kNewKind, "cParticle", -1, -1), 1) << "the lowest empty entry";
    EXPECT_EQ(particleSystemAt(*engine, 1)->active, 0) << "a fresh system";
    EXPECT_EQ(request(kDeleteKind, "cParticle", 2), 1);
    EXPECT_EQ(particleSystemCount(*engine), 2);
    // Deleting answers 1 even for a number far beyond the table.
    EXPECT_EQ(request(kDeleteKind, "cParticle", 1e9f), 1);
    // Entries 0 and 1 are taken, so this fills the rest in order. The request after it finds no
    // room and answers -1.
    for (int i = 2; i < kParticleSlots; ++i) EXPECT_EQ(request(kNewKind, "cParticle", -1, -1), i);
    EXPECT_EQ(request(kNewKind, "cParticle", -1, -1), -1);
}

TEST_F(Particles, EachEmissionPointRunsASweepAndStalePointsAreSkipped) {
    addObject(2, 5);
    ParticleSystem& s = newSystem();
    particle("active", 1);
    particle("life", 1000);
    particle("total", 2);
    particle("add", 2, 0, 1);
    particle("add", 2, 0, 3);
    particle("add", 2, 0, 4);
    // Offsets belong to a point by its index: point 2 is vertex 4 at y = 8, and 8 + 10 gives the
    // 18 checked below.
    particle("offset", 2, 0, 10, 0);
    drawSystem(s);  // three sweeps: both particles are born at the first point, then drawn twice
    EXPECT_EQ(s.particles[0].position[0], 1.0f);
    EXPECT_EQ(s.particles[0].position[1], 2.0f);
    EXPECT_EQ(s.emitterPosition[1], 18.0f) << "the last point, offset";
    // Sweep 1 gives birth and draws nothing, sweeps 2 and 3 draw two quads each: 4 quads, 8
    // triangles.
    EXPECT_EQ(engine->trianglesDrawn, 8);
    int life = s.particles[0].life;
    ASSERT_GT(life, 7) << "the seed gives a life that outlasts the test";
    engine->frameTime = 2000;
    drawSystem(s);
    // The time gate is decided once per draw and holds for all its sweeps, so three points age a
    // particle by 3 in one update.
    EXPECT_EQ(s.particles[0].life, life - 3) << "one step per point and update";

    // The entry now holds a smaller model: points past its vertices are skipped, every frame.
    engine->collections.remove(CollectionKind::SceneObject, 2);
    addObject(2, 4);
    engine->trianglesDrawn = 0;
    engine->frameTime = 3000;
    drawSystem(s);
    // Vertices 0 to 3 remain, so the points on 1 and 3 still run and the one on 4 drops out: two
    // more steps, 3 + 2 = 5.
    EXPECT_EQ(s.particles[0].life, life - 5);
    EXPECT_EQ(engine->trianglesDrawn, 8);
    particle("add", 2, 1, 0);    // no group 1
    particle("add", 2, -1, 0);   // no group -1
    particle("add", 2, 0, -3);   // no vertex -3
    engine->frameTime = 4000;
    drawSystem(s);
    // None of the three added points adds a sweep, so this update again takes two steps.
    EXPECT_EQ(s.particles[0].life, life - 7);

    // World space: the point goes through the object's model matrix.
    SceneObject& moved = *objectAt(*engine, 2);
    moved.position[0] = 100;
    // The matrix has to be rebuilt after position is written, because the emitter is placed
    // through the matrix. The last usable point is vertex 3, so x becomes 3 + 100 = 103.
    updateTransform(moved);
    particle("space", 0);
    drawSystem(s);
    EXPECT_EQ(s.emitterPosition[0], 103.0f);
    // Inactive, out of view or missing objects emit nothing.
    engine->trianglesDrawn = 0;
    moved.inView = 0;
    drawSystem(s);
    engine->collections.remove(CollectionKind::SceneObject, 2);
    drawSystem(s);
    EXPECT_EQ(engine->trianglesDrawn, 0);
}

TEST_F(Particles, FreeEmitterWithoutDepthTestStopsWhileOutOfView) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With identity matrices the view volume is the cube from -1 to 1, so an emitter at x = 5 is
    // outside and one at the origin inside.
    frustumFromMatrices(identity, identity, engine->frustumPlanes);
    ParticleSystem& s = newSystem();
    particle("active", 1);
    particle("test", 0);
    particle("position", 5, 0, 0);
    drawSystem(s);
    EXPECT_EQ(s.emitCursor, 0) << "no step, no birth";
    particle("position", 0, 0, 0);
    drawSystem(s);
    EXPECT_EQ(s.emitCursor, 2);
    particle("test", 1);
    particle("position", 5, 0, 0);
    drawSystem(s);
    EXPECT_EQ(s.emitCursor, 4) << "depth-tested systems are drawn wherever they are";
}

}  // namespace

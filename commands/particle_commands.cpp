// Particle commands: each converts its numbers as its keyword's table says and stores them in
// the system; "total", "single" and "add" go through the system's own operations.
#include "commands/particle_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/particles.h"
#include "engine/engine.h"

namespace commands {
namespace {

// Alpha is not taken from the script: arguments 0.5, 0.2, 0 are stored as {0.5, 0.2, 0, 1}.
void setColour(float colour[4], const float* a) {
    colour[0] = a[1];
    colour[1] = a[2];
    colour[2] = a[3];
    colour[3] = 1.0f;
}

void setVector(float vector[3], const float* a) {
    for (int k = 0; k < 3; ++k) vector[k] = a[k + 1];
}

}  // namespace

void executeParticleCommand(CommandCall& call) {
    ParticleSystem* system = particleSystemAt(call.engine, call.index);
    if (!system) return;  // dispatch has checked the entry; kept for direct callers
    ParticleSystem& s = *system;
    const float* a = call.a;
    switch (static_cast<ParticleCommand>(call.command)) {
        case ParticleCommand::Active:
            s.active = toBoolInt(a[1]);
            break;
        case ParticleCommand::Total:
            resizePool(s, toShort(a[1]));
            break;
        case ParticleCommand::Rgb1:
            // Stored first because the loop below copies from startColour. With a non-zero
            // ageStep, living particles keep their current colour here.
            setColour(s.startColour, a);
            // Immortal particles never start a new fade: they take the new colour at once.
            if (s.ageStep == 0)
                for (Particle& p : s.particles)
                    for (int c = 0; c < 4; ++c) p.colour[c] = s.startColour[c];
            break;
        case ParticleCommand::Rgb2:
            setColour(s.endColour, a);
            break;
        case ParticleCommand::Size:
            s.particleSize = a[1];
            break;
        case ParticleCommand::Test: {
            int32_t value = toInt(a[1]);
            // Stricter than a boolean: a value such as 2 or -1 leaves the earlier setting in
            // force, whereas Blend turns whatever it gets into a flag.
            if (value == 0 || value == 1) s.depthTest = value;
            break;
        }
        case ParticleCommand::Blend:
            s.additive = toBoolInt(a[1]);
            break;
        case ParticleCommand::Texture:
            s.texture = toShort(a[1]);
            break;
        case ParticleCommand::Life:
            s.maxLife = toShort(a[1]);
            break;
        case ParticleCommand::Dead:
            // Rgb1 tests this value, so order matters: once it is 0, a new start colour repaints
            // living particles at once; a colour sent while it was still 1 did not.
            s.ageStep = toBoolFloat(a[1]) ? 1 : 0;
            break;
        case ParticleCommand::Direct:
            setVector(s.drift, a);
            break;
        case ParticleCommand::Accel:
            setVector(s.acceleration, a);
            break;
        case ParticleCommand::Radius:
            s.velocitySpread = a[1];
            break;
        case ParticleCommand::Speed:
            s.updateInterval = toShort(a[1]);
            break;
        case ParticleCommand::Volume:
            // spawnVolume holds twice what the script gave: 1, 2, 3 become 2, 4, 6.
            for (int k = 0; k < 3; ++k) s.spawnVolume[k] = 2 * a[k + 1];
            break;
        case ParticleCommand::Casual:
            s.randomColour = toBoolFloat(a[1]);
            break;
        case ParticleCommand::Single: {
            // a[1] is the index passed to rebirthSingle, so the offset starts at a[2] and
            // setVector, which starts at a[1], cannot fill it.
            const float offset[3] = {a[2], a[3], a[4]};
            rebirthSingle(s, toIndex(a[1]), offset);
            break;
        }
        case ParticleCommand::Space:
            // Inverted: a true argument clears worldSpace, a false one sets it.
            s.worldSpace = !toBoolFloat(a[1]);
            break;
        case ParticleCommand::Add:
            // Stored as given: the draw checks object, group and vertex on every frame.
            if (s.emissionPointCount < kMaxEmissionPoints) {
                // The system has one attachedObject, so each accepted add also moves the earlier
                // points to the object named last. When the list is full, the object stays
                // unchanged too.
                s.attachedObject = toIndex(a[1]);
                EmissionPoint& point = s.emissionPoints[s.emissionPointCount];
                point.group = toShort(a[2]);
                point.vertex = toShort(a[3]);
                // Offset does not look at emissionPointCount and may already have written this
                // row, so it is cleared here. An offset must therefore follow the add of its point
                // to survive.
                for (float& o : s.emissionOffsets[s.emissionPointCount]) o = 0;
                ++s.emissionPointCount;
            }
            break;
        case ParticleCommand::Offset: {
            int32_t point = toIndex(a[1]);
            if (point >= 0 && point <= kMaxEmissionPoints)
                for (int k = 0; k < 3; ++k) s.emissionOffsets[point][k] = toShort(a[k + 2]);
            break;
        }
        case ParticleCommand::Position:
            s.emitterPosition[0] = a[1];
            s.emitterPosition[1] = a[2];
            // Only z changes sign: 1, 2, 3 is stored as 1, 2, -3. Rotation keeps all its signs.
            s.emitterPosition[2] = negate(a[3]);
            break;
        case ParticleCommand::Rotation:
            setVector(s.emitterRotation, a);
            break;
        case ParticleCommand::Count:
            break;
    }
}

}  // namespace commands

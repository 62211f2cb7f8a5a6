// Flare commands. Values that would break the flare are ignored: texture indices outside the
// table, fade speeds of 0 or less, a 200th texture or attach point, offsets of points past
// the last one the flare can hold.
#include "commands/flare_commands.h"

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/flare.h"
#include "engine/engine.h"
#include "engine/texture_entry.h"

namespace commands {

void executeFlareCommand(CommandCall& call) {
    Flare* flare = flareAt(call.engine, call.index);
    if (!flare) return;  // dispatch has checked the entry; kept for direct callers
    const float* a = call.a;
    switch (static_cast<FlareCommand>(call.command)) {
        case FlareCommand::Active:
            flare->active = toBoolInt(a[1]);
            break;
        case FlareCommand::Test:
            setFlareOcclusionTest(*flare, toInt(a[1]));
            break;
        case FlareCommand::Speed:
            setFlareFadeSpeed(*flare, toShort(a[1]));
            break;
        case FlareCommand::Color:
            for (int i = 0; i < 4; ++i) flare->colour[i] = a[1 + i];
            break;
        case FlareCommand::Size:
            flare->size = a[1];
            break;
        case FlareCommand::Texture: {
            int texture = toIndex(a[1]);
            // The count is tested before the append below, so a full list keeps its textures and
            // the new one is dropped. The range test also lets an index of 0 through.
            if (texture < 0 || texture >= kTextureCount || flare->textureCount >= kFlareTextures)
                break;
            flare->textures[flare->textureCount++] = static_cast<int16_t>(texture);
            // The flip-book goes back to its first texture whenever one is added, even if it was
            // part way through.
            flare->currentFrame = 0;
            break;
        }
        case FlareCommand::Change:
            flare->frameInterval = toShort(a[1]);
            break;
        case FlareCommand::Position:
            flare->position[0] = a[1];
            flare->position[1] = a[2];
            // The third coordinate goes through negate before it is stored, unlike the attach
            // offsets below, which keep the sign they were given.
            flare->position[2] = negate(a[3]);
            break;
        case FlareCommand::Add: {
            if (flare->attachCount >= kFlarePoints) break;
            int point = flare->attachCount++;
            // There is one object for the whole flare, so the last Add decides it for the points
            // added earlier too.
            flare->object = toIndex(a[1]);
            flare->attachPoints[point][0] = toShort(a[2]);
            flare->attachPoints[point][1] = toShort(a[3]);
            // A new point starts with no offset. An Offset sent for this slot before its Add is
            // therefore lost: send Add first, then Offset.
            for (float& offset : flare->attachOffsets[point]) offset = 0;
            break;
        }
        case FlareCommand::Offset: {
            int point = toIndex(a[1]);
            // The limit is the capacity, not attachCount, so a slot that has not been added yet is
            // accepted.
            if (point < 0 || point >= kFlarePoints) break;
            for (int axis = 0; axis < 3; ++axis)
                flare->attachOffsets[point][axis] = static_cast<float>(toShort(a[2 + axis]));
            break;
        }
        case FlareCommand::Lens:
            // The four lens values are replaced together; a script that changes one has to send
            // the other three again.
            flare->lensIntensity = a[1];
            flare->glare = a[2];
            flare->discSegments = toShort(a[3]);
            flare->solidCentre = toBoolFloat(a[4]);
            break;
        case FlareCommand::Set:
            flare->lensStyle = toShort(a[1]);
            break;
        case FlareCommand::Count:
            break;
    }
}

}  // namespace commands

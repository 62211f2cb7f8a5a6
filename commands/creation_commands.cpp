// Loading, creation and deletion.
//
// `load` decides what a base name is by the first file that exists in the data folder, in a
// fixed order of extensions: models first, then images, then programs, then a text file laid
// out as a caption texture, then sounds. A name with no such file (or a text refused as a
// caption) is an unrecognised command and stops the program; its report says which files were
// looked for, or why the text found cannot be laid out.
//
// `delete` empties one entry of a collection through the entry's own release function, so it
// needs no knowledge of the element types: each class registers what its release involves
// (an object's mesh and programs, a light's GL light) when it is put into the table. The
// count is recomputed by the table; the result is always 1, also for an empty entry or an
// index outside the collection (which is left alone).
//
// `new` creates lights, particle systems, water and fluid surfaces, shadows, CSG operations,
// texture effects, animators, the single post effects (1 when made, 0 when one exists) and
// the radiosity baker (which answers 1, replacing any baker there was)
// here; the other classes arrive with their own units, and until then `new` yields -1 for
// them (nothing created).
#include "commands/creation_commands.h"

#include <iterator>
#include <string>

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "commands/scene_commands.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/caption.h"
#include "effects/csg.h"
#include "effects/flare.h"
#include "effects/fluid.h"
#include "effects/glow.h"
#include "effects/particles.h"
#include "effects/programs.h"
#include "effects/radiosity.h"
#include "effects/shadow.h"
#include "effects/skybox.h"
#include "effects/texture_effects.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "motion/deform.h"
#include "motion/framer.h"
#include "objects/light.h"
#include "objects/scene_object.h"
#include "platform/data_files.h"
#include "textures/texture_table.h"

namespace commands {
namespace {

constexpr int kGlRepeat = 0x2901;

enum class FileKind { Model, Image, Program, Caption, Markup, Sound };

struct LoadCandidate {
    const char* extension;
    FileKind kind;
};

// The order in which a base name is tried; the first existing file decides.
constexpr LoadCandidate kLoadOrder[] = {
    {"gfx", FileKind::Model},
    {"3ds", FileKind::Model},
    {"obj", FileKind::Model},
    // the formats read through Assimp came later, after the engine's own
    {"glb", FileKind::Model},
    {"gltf", FileKind::Model},
    {"fbx", FileKind::Model},
    {"dae", FileKind::Model},
    {"ply", FileKind::Model},
    {"stl", FileKind::Model},
    {"png", FileKind::Image},
    {"jpg", FileKind::Image},
    {"vp", FileKind::Program},
    {"fp", FileKind::Program},
    {"txt", FileKind::Caption},
    {"markup", FileKind::Markup},
    // Sounds come last: a name shared with a model, an image, a program or a caption is that.
    {"ogg", FileKind::Sound},
    {"opus", FileKind::Sound},
    {"flac", FileKind::Sound},
    {"wav", FileKind::Sound},
    {"mp3", FileKind::Sound},
};

// ORDER DeleteCommand, up to Framer: the collection each deletable kind constant names.
constexpr CollectionKind kDeleteTargets[] = {
    CollectionKind::SceneObject, CollectionKind::Shadow, CollectionKind::Blur,
    CollectionKind::Glow,        CollectionKind::Bloom,  CollectionKind::Csg,
    CollectionKind::Light,       CollectionKind::Flare,  CollectionKind::Water,
    CollectionKind::Fluid,       CollectionKind::TexGfx, CollectionKind::ParticleSystem,
    CollectionKind::Skybox,      CollectionKind::Deform, CollectionKind::Framer,
};
static_assert(sizeof(kDeleteTargets) / sizeof(kDeleteTargets[0]) ==
                  static_cast<int>(DeleteCommand::Radio),
              "one collection per deletable kind constant before cRadio");

// "no crate.gfx, .3ds, ... or .mp3 in the data folder": what a name without a file was tried as.
std::string missingFiles(const std::string& base) {
    constexpr int kCount = sizeof(kLoadOrder) / sizeof(kLoadOrder[0]);
    std::string text = "no " + base;
    for (int i = 0; i < kCount; ++i) {
        text += i == 0 ? "." : i == kCount - 1 ? " or ." : ", .";
        text += kLoadOrder[i].extension;
    }
    return text + " in the data folder";
}

}  // namespace

void executeLoad(CommandCall& call) {
    Engine& engine = call.engine;
    const std::string base = call.name;
    for (const LoadCandidate& candidate : kLoadOrder) {
        const std::string found =
            platform::findDataFile(engine.dataFolder, base + "." + candidate.extension);
        if (found.empty()) continue;
        switch (candidate.kind) {
            case FileKind::Image:
                call.result = loadTexture(engine, base, kGlRepeat);
                break;
            case FileKind::Model:
                call.result = createObject(engine, base);
                break;
            case FileKind::Program:
                call.result = loadProgram(engine, base);
                break;
            case FileKind::Caption:
            case FileKind::Markup: {
                // load ("name", 1): upside down, for a flare. A refused text answers as a
                // missing file does.
                auto orientation = toInt(call.a[0]) == 1 ? CaptionOrientation::UpsideDown
                                                         : CaptionOrientation::Upright;
                auto source = candidate.kind == FileKind::Markup ? CaptionSource::Markup
                                                                 : CaptionSource::Text;
                call.recognised = loadCaption(engine, base, source, orientation, call.result,
                                              &engine.unrecognisedBecause);
                break;
            }
            case FileKind::Sound:
                call.result = engine.sounds.load(found);
                break;
        }
        return;
    }
    call.recognised = false;
    engine.unrecognisedBecause = missingFiles(base);
}

void executeCaption(CommandCall& call) {
    Engine& engine = call.engine;
    const std::string kind = call.name;
    if (kind != "text" && kind != "markup") {
        call.recognised = false;
        return;
    }
    static const std::string kNothing;
    const std::string& request = engine.requestText ? *engine.requestText : kNothing;
    const float styleLength = call.a[0];
    if (!(styleLength >= 0 && styleLength <= float(request.size()))) {
        call.result = -1;
        return;
    }
    captionFromText(engine, request, kind == "markup" ? CaptionSource::Markup : CaptionSource::Text,
                    std::size_t(styleLength), call.result);
}

std::string loadFileWarning(const std::string& folder, const char* name) {
    const std::string base = name;
    for (const LoadCandidate& candidate : kLoadOrder) {
        if (!platform::findDataFile(folder, base + "." + candidate.extension).empty()) return "";
    }
    return "load '" + base + "': " + missingFiles(base) +
           "; unless the file is there when the script runs, it stops there with "
           "\"unrecognized command\"";
}

void executeNew(CommandCall& call) {
    switch (static_cast<NewCommand>(call.command)) {
        case NewCommand::Light:
            call.result = createLight(call.engine, toIndex(call.a[0]));
            break;
        case NewCommand::Particle:
            call.result = createParticleSystem(call.engine, toIndex(call.a[0]));
            break;
        case NewCommand::Water:
            call.result = createWater(call.engine, toIndex(call.a[0]));
            break;
        case NewCommand::Fluid:
            call.result = createFluid(call.engine, toIndex(call.a[0]));
            break;
        case NewCommand::Shadow:
            call.result = createShadow(call.engine, toIndex(call.a[0]), toShortIndex(call.a[1]));
            break;
        case NewCommand::Csg:
            call.result = createCsg(call.engine, toShortIndex(call.a[0]), toIndex(call.a[1]));
            break;
        case NewCommand::Framer:
            call.result = createFramer(call.engine, toInt(call.a[0]));
            break;
        case NewCommand::Deform:
            call.result = createDeform(call.engine, toShort(call.a[0]));
            break;
        case NewCommand::Flare:
            call.result = createFlare(call.engine, toIndex(call.a[0]));
            break;
        case NewCommand::Skybox:
            call.result = createSkybox(call.engine);
            break;
        case NewCommand::TexGfx:
            call.result = createTexGfx(call.engine, toInt(call.a[0]));
            break;
        case NewCommand::Bloom:
            call.result = createBloom(call.engine);
            break;
        case NewCommand::Glow:
            call.result = createGlow(call.engine);
            break;
        case NewCommand::Blur:
            call.result = createBlur(call.engine);
            break;
        case NewCommand::Radio:
            call.result = createRadiosity(call.engine);
            break;
        default:
            call.result = -1;
            break;
    }
}

void executeDelete(CommandCall& call) {
    Engine& engine = call.engine;
    auto command = static_cast<DeleteCommand>(call.command);
    call.result = 1;
    if (command == DeleteCommand::All) {
        cleanupScene(engine);
        return;
    }
    if (command == DeleteCommand::Radio) {
        releaseRadiosity(engine);
        return;
    }
    if (command == DeleteCommand::Sound) {
        // The music stops when its sound goes.
        std::shared_ptr<const Sound> sound = engine.sounds.at(toIndex(call.a[0]));
        if (engine.music.isPlaying(sound.get())) engine.music.stop();
        engine.sounds.remove(toIndex(call.a[0]));
        return;
    }
    CollectionKind collection = kDeleteTargets[static_cast<int>(command)];
    int index = rangeOf(collection).counted ? toIndex(call.a[0]) : 0;
    // Animators answer 0 for an index outside their entries: nothing was deleted.
    bool animator = command == DeleteCommand::Framer || command == DeleteCommand::Deform;
    if (animator && (index < 0 || index >= rangeOf(collection).size)) {
        call.result = 0;
        return;
    }
    engine.collections.remove(collection, index);
}

}  // namespace commands

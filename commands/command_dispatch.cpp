/*
 * Routes a script request through a constant table whose row for the request's kind says which
 * target must exist, which keywords to search and what becomes of a name that matches none.
 * executeCommand works through that row in a fixed order, target, then name, then handler, and
 * returns at the first step that settles the request. The caption kind has a row of its own that
 * lookup finds but the listed table leaves out. Dispatch itself keeps no state between requests;
 * it writes only the engine's unrecognisedBecause and changedSinceFrame, and the handlers do the
 * rest.
 */
#include "commands/command_dispatch.h"

#include <cstring>

#include "commands/command_arguments.h"
#include "commands/creation_commands.h"
#include "commands/csg_commands.h"
#include "commands/deform_commands.h"
#include "commands/flare_commands.h"
#include "commands/fluid_commands.h"
#include "commands/framer_commands.h"
#include "commands/light_commands.h"
#include "commands/object_commands.h"
#include "commands/particle_commands.h"
#include "commands/post_effect_commands.h"
#include "commands/radiosity_commands.h"
#include "commands/scene_commands.h"
#include "commands/shadow_commands.h"
#include "commands/skybox_commands.h"
#include "commands/status_queries.h"
#include "commands/texgfx_commands.h"
#include "commands/water_commands.h"
#include "engine/engine.h"

namespace commands {
namespace {

// The handlers of kinds 1..16 arrive with their targets; until then nothing can occupy those
// entries, so their requests are ignored by the empty-target rule before reaching a handler.
constexpr KindVocabulary kVocabularies[] = {
    {0, listOf(kSceneKeywords), TargetRule::None, CollectionKind::Unused,
     UnmatchedName::Unrecognised, &executeSceneCommand},
    {1, listOf(kObjectKeywords), TargetRule::Indexed, CollectionKind::SceneObject,
     UnmatchedName::Unrecognised, &executeObjectCommand},
    {2, listOf(kTexGfxKeywords), TargetRule::Indexed, CollectionKind::TexGfx,
     UnmatchedName::Accepted, &executeTexGfxCommand},
    {3, listOf(kWaterKeywords), TargetRule::Indexed, CollectionKind::Water,
     UnmatchedName::Unrecognised, &executeWaterCommand},
    {4, listOf(kParticleKeywords), TargetRule::Indexed, CollectionKind::ParticleSystem,
     UnmatchedName::Unrecognised, &executeParticleCommand},
    {5, listOf(kFlareKeywords), TargetRule::Indexed, CollectionKind::Flare,
     UnmatchedName::Unrecognised, &executeFlareCommand},
    {6, listOf(kLightKeywords), TargetRule::Indexed, CollectionKind::Light,
     UnmatchedName::Unrecognised, &executeLightCommand},
    {7, listOf(kSkyboxKeywords), TargetRule::Single, CollectionKind::Skybox,
     UnmatchedName::PassedOn, &executeSkyboxCommand},
    {8, listOf(kFramerKeywords), TargetRule::Indexed, CollectionKind::Framer,
     UnmatchedName::Unrecognised, &executeFramerCommand},
    {9, listOf(kDeformKeywords), TargetRule::Indexed, CollectionKind::Deform,
     UnmatchedName::Unrecognised, &executeDeformCommand},
    {10, listOf(kRadioKeywords), TargetRule::Radiosity, CollectionKind::Unused,
     UnmatchedName::Unrecognised, &executeRadioCommand},
    {11, listOf(kBloomKeywords), TargetRule::Single, CollectionKind::Bloom,
     UnmatchedName::Unrecognised, &executeBloomCommand},
    {12, listOf(kBlurKeywords), TargetRule::Single, CollectionKind::Blur,
     UnmatchedName::Unrecognised, &executeBlurCommand},
    {13, listOf(kShadowKeywords), TargetRule::Indexed, CollectionKind::Shadow,
     UnmatchedName::Unrecognised, &executeShadowCommand},
    {14, listOf(kCsgKeywords), TargetRule::Indexed, CollectionKind::Csg,
     UnmatchedName::Unrecognised, &executeCsgCommand},
    {15, listOf(kFluidKeywords), TargetRule::Indexed, CollectionKind::Fluid,
     UnmatchedName::Unrecognised, &executeFluidCommand},
    {16, listOf(kGlowKeywords), TargetRule::Single, CollectionKind::Glow,
     UnmatchedName::Unrecognised, &executeGlowCommand},
    {50, KeywordList{nullptr, 0}, TargetRule::None, CollectionKind::Unused, UnmatchedName::PassedOn,
     &executeLoad},
    {51, listOf(kDeleteKeywords), TargetRule::None, CollectionKind::Unused,
     UnmatchedName::Unrecognised, &executeDelete},
    {52, listOf(kNewKeywords), TargetRule::None, CollectionKind::Unused,
     UnmatchedName::Unrecognised, &executeNew},
    {53, listOf(kStatusKeywords), TargetRule::None, CollectionKind::Unused,
     UnmatchedName::Unrecognised, &executeStatusQuery},
};

// Lua's caption{}: a request of no class of either language (its text travels beside the slot),
// so outside the list that the tools and the reference walk.
constexpr KindVocabulary kCaptionVocabulary = {54,
                                               KeywordList{nullptr, 0},
                                               TargetRule::None,
                                               CollectionKind::Unused,
                                               UnmatchedName::PassedOn,
                                               &executeCaption};

// The order of the list decides, not the position in the name: a list with "size" before "resize"
// would give the command of "size" for the name "resize". A keyword that contains another must
// therefore come earlier. Matching is case-sensitive, name must not be null, and an empty list
// gives -1.
int findKeyword(const KeywordList& keywords, const char* name) {
    for (int i = 0; i < keywords.size; ++i) {
        if (std::strstr(name, keywords.entries[i].text)) return keywords.entries[i].command;
    }
    return -1;
}

// Step 3 of a request: false when its target does not exist. Out-of-range indices count as
// empty entries, so no index from a script ever addresses memory outside a collection.
bool targetExists(const Engine& engine, const KindVocabulary& vocabulary, int index) {
    switch (vocabulary.target) {
        case TargetRule::None:
            return true;
        case TargetRule::Indexed:
            return engine.collections.occupied(vocabulary.collection, index);
        case TargetRule::Single:
            return engine.collections.occupied(vocabulary.collection, 0);
        case TargetRule::Radiosity:
            return engine.radiosity != nullptr;
    }
    // Reached only for a value outside the enumerators, which then counts as a missing target.
    return false;
}

}  // namespace

// Searches by the kind field because kinds are not positions in the table: they jump from 16 to
// 50. Kind 17 gives null and 54 the caption row. The pointer refers to static data and stays valid
// for the whole run.
const KindVocabulary* vocabularyOf(uint8_t kind) {
    for (const KindVocabulary& vocabulary : kVocabularies) {
        if (vocabulary.kind == kind) return &vocabulary;
    }
    return kind == kCaptionVocabulary.kind ? &kCaptionVocabulary : nullptr;
}

VocabularyList allVocabularies() {
    // The size follows from the array, so a new row is picked up without a count to maintain.
    return {kVocabularies, static_cast<int>(sizeof(kVocabularies) / sizeof(kVocabularies[0]))};
}

// Looks at the name alone, without checking a target or running anything. Kinds 50 and 54 have
// empty lists, so they give -1 for every name.
int matchKeyword(uint8_t kind, const char* name) {
    const KindVocabulary* vocabulary = vocabularyOf(kind);
    return vocabulary ? findKeyword(vocabulary->keywords, name) : -1;
}

int executeCommand(Engine& engine, uint8_t kind, const char* name, const float arguments[5],
                   int32_t& result) {
    // Both are reset before the first return, so a request that ends early cannot leave the
    // outcome of the previous one behind.
    result = 0;
    engine.unrecognisedBecause.clear();
    const KindVocabulary* vocabulary = vocabularyOf(kind);
    // An unknown kind is ignored like an empty target, not reported as unrecognised.
    if (!vocabulary) return 0;

    // Only indexed kinds read the first number as an entry: 2.9 selects entry 2, and NaN becomes
    // kNoEntry. For the other kinds that number is left for the handler and the index is 0.
    int index = vocabulary->target == TargetRule::Indexed ? toIndex(arguments[0]) : 0;
    if (!targetExists(engine, *vocabulary, index)) return 0;

    int command = findKeyword(vocabulary->keywords, name);
    // PassedOn matches neither test and falls through, so the handler runs with command -1 and
    // reads the name itself.
    if (command < 0) {
        if (vocabulary->unmatched == UnmatchedName::Unrecognised) return 1;
        if (vocabulary->unmatched == UnmatchedName::Accepted) return 0;
    }
    if (!vocabulary->handler) return 0;

    // The call starts as recognised with result 0, so a handler that sets neither reports plain
    // success. It holds the caller's name and numbers by pointer, so a handler must not keep those
    // pointers after it returns.
    CommandCall call{engine, command, index, name, arguments, 0, true};
    // Every request but a status query may change the picture: the next frame is drawn.
    if (vocabulary->handler != &executeStatusQuery) engine.changedSinceFrame = true;
    // The redraw flag is already set here, so a handler that then clears recognised still causes a
    // new frame. Requests that returned earlier leave the flag as it was.
    vocabulary->handler(call);
    // Returning before the copy keeps result at 0 for an unrecognised name, whatever the handler
    // stored in the call.
    if (!call.recognised) return 1;
    result = call.result;
    return 0;
}

}  // namespace commands

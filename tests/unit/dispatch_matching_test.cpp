// Command dispatch: ordered substring matching, target resolution and the special cases of
// the kinds, seen through executeCommand and the keyword matching it uses.
#include <gtest/gtest.h>

#include "commands/command_dispatch.h"
#include "commands/command_names.h"
#include "engine/engine.h"
#include "support/temp_folder.h"

using namespace commands;

namespace {

// Sends kind numbers and command names to the dispatch and checks which keyword matches, what
// status comes back and what happens to the collections. The matching tests compare matchKeyword
// and vocabularyOf with tables and need no engine. The DispatchTest fixture goes through
// executeCommand, which returns 0 for an accepted request and 1 for a name it does not recognise,
// and leaves the answer in result. Plain ints stand in for collection elements, so the tests can
// see whether the target or the name is looked at first.
struct MatchCase {
    uint8_t kind;
    const char* name;
    int expected;  // command, -1 when nothing matches
};

TEST(DispatchMatching, FirstContainedKeywordInListOrderWins) {
    // A keyword matches anywhere inside the name, so "restart" runs Start and "bgcolor" runs
    // Color. The order of the list is therefore part of the behaviour: the keyword that catches
    // "color" is also contained in "fogcolor", which reaches FogColor only because that entry
    // stands earlier. Reordering a vocabulary can change what existing scripts do.
    const MatchCase cases[] = {
        {0, "bgcolor", static_cast<int>(SceneCommand::Color)},
        {0, "color", static_cast<int>(SceneCommand::Color)},
        {0, "fogcolor", static_cast<int>(SceneCommand::FogColor)},
        {0, "fogrange", static_cast<int>(SceneCommand::FogRange)},
        {0, "lmsize", static_cast<int>(SceneCommand::Size)},
        {0, "vprog", static_cast<int>(SceneCommand::Shader)},
        {0, "fprog", static_cast<int>(SceneCommand::Shader)},
        {0, "vpparm", static_cast<int>(SceneCommand::ShaderParam)},
        {0, "shadparm", static_cast<int>(SceneCommand::ShaderParam)},
        {0, "key_dn", static_cast<int>(SceneCommand::KeyDown)},
        {0, "restart", static_cast<int>(SceneCommand::Start)},
        {0, "Start", -1},  // case-sensitive
        {0, "", -1},
        {10, "lmsize", static_cast<int>(RadioCommand::LmSize)},
        {10, "lowshadow", static_cast<int>(RadioCommand::DarkLevel)},
        {1, "deftex", static_cast<int>(ObjectCommand::DefTex)},
        {1, "x_array", static_cast<int>(ObjectCommand::XArray)},
        {1, "transp", static_cast<int>(ObjectCommand::Transp)},
        {8, "totalkeys", static_cast<int>(FramerCommand::Total)},
        {8, "position", static_cast<int>(FramerCommand::Move)},
        {8, "rotation", static_cast<int>(FramerCommand::Rotate)},
        {4, "rgb2", static_cast<int>(ParticleCommand::Rgb2)},
        {5, "offset", static_cast<int>(FlareCommand::Offset)},  // before "set"
        {53, "cTextgfx", static_cast<int>(StatusQuery::TexGfx)},
        {53, "cTexgfx", -1},
        {53, "cObjPX", static_cast<int>(StatusQuery::ObjPX)},
        {53, "cCamRZ", static_cast<int>(StatusQuery::CamRZ)},
        {53, "keypress", static_cast<int>(StatusQuery::KeyPress)},
        {53, "mouseclick", static_cast<int>(StatusQuery::MouseClick)},
        {53, "clicky", static_cast<int>(StatusQuery::ClickY)},
        {53, "mousex", static_cast<int>(StatusQuery::MouseX)},
        {53, "mousey", static_cast<int>(StatusQuery::MouseY)},
        {53, "fps", static_cast<int>(StatusQuery::Fps)},
        {53, "framecount", static_cast<int>(StatusQuery::FrameCount)},
        {52, "cRad", static_cast<int>(NewCommand::Radio)},
        {52, "cRadio", static_cast<int>(NewCommand::Radio)},
        {52, "cObject", -1},
        {51, "cRadio", static_cast<int>(DeleteCommand::Radio)},
        {51, "cRad", -1},
        {51, "cTexgfx", static_cast<int>(DeleteCommand::TexGfx)},
        {20, "start", -1},  // no vocabulary
        {50, "anything", -1},
    };
    for (const MatchCase& c : cases) {
        // The kind is cast to int for the message because a stream prints a uint8_t as a
        // character.
        EXPECT_EQ(matchKeyword(c.kind, c.name), c.expected)
            << "kind " << int(c.kind) << " name " << c.name;
    }
}

TEST(DispatchMatching, EveryKindOfTheLanguageHasAVocabularyAndNoOther) {
    // The counter is an int on purpose: a uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int kind = 0; kind < 256; ++kind) {
        // 54: the caption request a Lua scene's caption{...} sends.
        bool expected = kind <= 16 || (kind >= 50 && kind <= 54);
        EXPECT_EQ(vocabularyOf(static_cast<uint8_t>(kind)) != nullptr, expected) << kind;
    }
}

class DispatchTest : public ::testing::Test {
  protected:
    // Sets result to a marker before the call, so a later check for 0 proves that the command
    // wrote it. Arguments not given are 0, which for indexed kinds means entry 0.
    int execute(uint8_t kind, const char* name, float a0 = 0, float a1 = 0, float a2 = 0) {
        const float arguments[5] = {a0, a1, a2, 0, 0};
        result = 12345;
        return executeCommand(engine, kind, name, arguments, result);
    }
    static void releaseInt(int* element) { delete element; }
    // Marks an entry as occupied with an int in place of a real element. That is enough only for
    // requests that stop at the name check or at the release, since nothing may read the int as an
    // object.
    void occupy(CollectionKind kind, int index) {
        engine.collections.put(kind, index, new int(0), &releaseInt);
    }

    Engine engine;
    int32_t result = 0;
};

TEST_F(DispatchTest, KindWithoutVocabularyIsAcceptedWithResultZero) {
    EXPECT_EQ(execute(20, "whatever"), 0);
    EXPECT_EQ(result, 0);
    // "start" is a valid name for kind 0, but a kind without a vocabulary never gets as far as
    // comparing names.
    EXPECT_EQ(execute(99, "start"), 0);
    EXPECT_EQ(execute(49, "start"), 0);
}

TEST_F(DispatchTest, UnknownSceneNameIsNotRecognised) {
    EXPECT_EQ(execute(0, "bogus"), 1);
    EXPECT_EQ(result, 0);
}

TEST_F(DispatchTest, EmptyOrMissingTargetsAreIgnoredEvenWithMisspeltNames) {
    const uint8_t indexedKinds[] = {1, 2, 3, 4, 5, 6, 8, 9, 13, 14, 15};
    // "blnd" is no keyword, yet the status is 0: the target is resolved first, and an empty one
    // ends the request before the name is checked. OccupiedEntryChecksTheName sends the same name
    // to an occupied entry and gets 1.
    for (uint8_t kind : indexedKinds) {
        EXPECT_EQ(execute(kind, "blnd", 7), 0) << "kind " << int(kind);
        EXPECT_EQ(result, 0);
    }
    // These kinds have a single instance and take no index; a new Engine has none of them.
    const uint8_t singleKinds[] = {7, 10, 11, 12, 16};
    for (uint8_t kind : singleKinds) {
        EXPECT_EQ(execute(kind, "actve"), 0) << "kind " << int(kind);
    }
}

TEST_F(DispatchTest, IndicesOutsideACollectionCountAsEmpty) {
    occupy(CollectionKind::SceneObject, 0);
    // Entry 0 is occupied: huge numbers must not wrap onto it.
    const float indices[] = {-1.0f, 199.0f, 1e30f, -1e30f, 4294967296.0f};
    // The misspelt name is the detector: an index that reached the occupied entry 0 would have its
    // name checked and return 1. 4294967296 is 2^32, whose low 32 bits are 0, so a wrapping
    // conversion would land exactly there.
    for (float index : indices) {
        EXPECT_EQ(execute(1, "misspelt", index), 0) << index;
    }
    EXPECT_EQ(execute(6, "misspelt", 8), 0) << "lights stop at 7";
}

TEST_F(DispatchTest, OccupiedEntryChecksTheName) {
    occupy(CollectionKind::SceneObject, 7);
    EXPECT_EQ(execute(1, "blnd", 7), 1);
    // Rounding would give 8, an empty entry, and the status would be 0.
    EXPECT_EQ(execute(1, "blnd", 7.9f), 1) << "the index is truncated toward zero";
    EXPECT_EQ(execute(1, "blnd", 6), 0);
}

TEST_F(DispatchTest, TexGfxAcceptsNamesWithoutKeywords) {
    occupy(CollectionKind::TexGfx, 2);
    // The entry is occupied, so for a scene object this name would return 1; kind 2 accepts it all
    // the same.
    EXPECT_EQ(execute(2, "sparkle", 2), 0);
    EXPECT_EQ(result, 0);
}

TEST_F(DispatchTest, StatusKnowsCTextgfxButNotCTexgfx) {
    // The spelling differs by kind: status queries use cTextgfx, while the delete vocabulary has
    // cTexgfx. Making them uniform would change which scripts are accepted.
    EXPECT_EQ(execute(53, "cTexgfx", 0), 1);
    EXPECT_EQ(execute(53, "cTextgfx", 0), 0);
    EXPECT_EQ(result, 0) << "no texture effect exists";
}

TEST_F(DispatchTest, LoadOfANameWithNoFileIsNotRecognised) {
    TempFolder data("dispatch-load");
    engine.dataFolder = data.path();
    EXPECT_EQ(execute(50, "missing"), 1);
    // A file with the right base name now exists, but its extension is not among those that are
    // tried, so the answer stays 1.
    data.write("model.doc", "not a candidate extension");
    EXPECT_EQ(execute(50, "model"), 1);
    EXPECT_EQ(execute(50, "../model"), 1) << "names never leave the data folder";
}

TEST_F(DispatchTest, LoadPrefersAModelOverAnImageOfTheSameName) {
    TempFolder data("dispatch-load-order");
    engine.dataFolder = data.path();
    // One vertex is enough for the model to load. The png holds no image data, so the accepted
    // status has to come from the model.
    data.write("rock.obj", "v 0 0 0\n");
    data.write("rock.png", "not really a png");
    EXPECT_EQ(execute(50, "rock"), 0);
    EXPECT_EQ(result, 0) << "the object entry";
    EXPECT_EQ(engine.collections.count(CollectionKind::SceneObject), 1);
    for (const TextureEntry& entry : engine.textures) EXPECT_EQ(entry.inUse, 0);
}

// The release callback receives only the element, so the count has to live outside the test, and
// the test resets it before use.
int released = 0;
void countRelease(int* element) {
    ++released;
    delete element;
}

TEST_F(DispatchTest, DeleteEmptiesTheEntryRecountsAndAlwaysAnswersOne) {
    released = 0;
    for (int i = 0; i < 3; ++i) {
        engine.collections.put(CollectionKind::Shadow, i, new int(i), &countRelease);
    }
    engine.collections.put(CollectionKind::Blur, 0, new int(9), &countRelease);

    // Deleting from the middle leaves the count at 3, because it is one past the highest occupied
    // index and entry 2 is still there. Deleting entry 2 then drops it to 1, as entry 1 is already
    // empty.
    EXPECT_EQ(execute(51, "cShadow", 1), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(engine.collections.count(CollectionKind::Shadow), 3);
    EXPECT_EQ(execute(51, "cShadow", 2), 0);
    EXPECT_EQ(engine.collections.count(CollectionKind::Shadow), 1);
    EXPECT_EQ(execute(51, "cShadow", 2), 0);
    EXPECT_EQ(result, 1) << "deleting an empty entry still answers 1";
    EXPECT_EQ(execute(51, "cShadow", 500), 0);
    EXPECT_EQ(execute(51, "cShadow", -3), 0);
    EXPECT_EQ(result, 1);
    // Only entries 1 and 2 have been released; the repeated delete and the two indices out of
    // range released nothing.
    EXPECT_EQ(released, 2);

    EXPECT_EQ(execute(51, "cBlur", 42), 0) << "a single instance ignores the index";
    EXPECT_FALSE(engine.collections.occupied(CollectionKind::Blur, 0));
    EXPECT_EQ(execute(51, "all"), 0);
    EXPECT_EQ(result, 1);
    // The two shadows from before, the blur and shadow 0: each element is released once.
    EXPECT_EQ(released, 4);
    EXPECT_EQ(engine.collections.count(CollectionKind::Shadow), 0);
}

TEST_F(DispatchTest, NewOfANameThatIsNoClassIsNotRecognisedAndCreatesNothing) {
    // cObject is known to the delete and status kinds but not to this one; scene objects come from
    // loading a model.
    for (const char* name : {"cNothing", "cObject"}) {
        EXPECT_EQ(execute(52, name, 0, 0), 1) << name;
        EXPECT_EQ(engine.radiosity, nullptr) << name;
        EXPECT_EQ(engine.collections.count(CollectionKind::Light), 0) << name;
    }
}

}  // namespace

namespace {
// Each status keyword, written as the script spells it, runs its own query: no earlier
// keyword catches it (what --check --verbose warns about).
TEST(DispatchMatching, EveryStatusKeywordRunsItsOwnQuery) {
    const KeywordList keywords = vocabularyOf(53)->keywords;
    for (int i = 0; i < keywords.size; ++i) {
        const char* name = keywords.entries[i].text;
        // As the first contained keyword wins, an entry that is part of a later one would hide it,
        // and the command returned here would be the earlier one's. Walking the list itself covers
        // keywords added later without a change to this test.
        EXPECT_EQ(matchKeyword(53, name), keywords.entries[i].command) << name;
        bool stopsScript = false;
        EXPECT_EQ(commands::commandNameWarning(53, name, stopsScript), "") << name;
        EXPECT_FALSE(stopsScript) << name;
    }
}
}  // namespace

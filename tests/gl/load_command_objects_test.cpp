// The script's `load`, `delete` and `status` requests on a started engine: which file a base
// name becomes (the extension order), the entries and counts of scene objects, and the object
// status queries.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effects/programs.h"
#include "objects/scene_object.h"
#include "platform/report.h"
#include "started_engine.h"
#include "textures/texture_table.h"

namespace {

// Request kinds, passed as the first argument of run().
constexpr uint8_t kLoad = 50, kDelete = 51, kStatus = 53;

// One triangle without texture coordinates or material, so loading it asks for no material images.
const char* const kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
// Minimal ARB assembly programs that pass the position and the colour through unchanged.
const char* const kVertexProgram = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
const char* const kFragmentProgram = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";

const char* const kCubeFaceSuffixes[6] = {"_right", "_left", "_top", "_bottom", "_back", "_front"};

// Adds the load request and two counters to the started engine. Tests write files into `data`
// first, then ask for them by base name.
class LoadCommand : public StartedEngine {
  protected:
    int objects() const { return objectCount(*engine); }
    // Returns the request's result: the index of the entry taken, or -1 when the object table is
    // full.
    int32_t load(const char* name) { return run(kLoad, name, {-1}); }
    int texturesInUse() const {
        int count = 0;
        for (const TextureEntry& entry : engine->textures) count += entry.inUse;
        return count;
    }
    // A copy of the corpus cube whose material names "TEST.PNG", as "<name>.3ds".
    void writeCrate(const std::string& name) {
        // This form of copy_file throws when the target exists, so a test can use each name only
        // once.
        std::filesystem::copy_file(
            std::string(VELORIN_CORPUS_DIR) + "/3ds/cube_with_diffuse_texture.3DS",
            data.file(name + ".3ds"));
    }
};

enum class Became { Object, Texture, Program, Caption };

// One name, the files that compete for it, and the kind that must win. The files may differ from
// `base` in letter case, as "SHOUT.OBJ" does from "shout".
struct PrecedenceCase {
    const char* base;
    std::vector<std::string> files;  // written into the data folder
    Became expected;
};

// All cases run on one engine and one data folder, and files of earlier cases stay there. A new
// case therefore needs a base name that no other case uses, and object counts are compared with
// the count just before the load.
TEST_F(LoadCommand, TheFirstExistingExtensionDecidesWhatANameBecomes) {
    const PrecedenceCase cases[] = {
        {"both", {"both.obj", "both.png"}, Became::Object},
        {"panel", {"panel.png", "panel.gfx"}, Became::Object},
        {"cube", {"cube.3ds", "cube.jpg", "cube.vp"}, Became::Object},
        {"picture", {"picture.png", "picture.vp", "picture.fp"}, Became::Texture},
        {"photo", {"photo.jpg", "photo.fp"}, Became::Texture},
        {"shade", {"shade.vp", "shade.fp"}, Became::Program},
        {"tint", {"tint.fp"}, Became::Program},
        {"shout", {"SHOUT.OBJ"}, Became::Object},
        {"Mixed", {"mixed.png"}, Became::Texture},
        // A text file comes last: any other kind of the name wins.
        {"sign", {"sign.obj", "sign.txt"}, Became::Object},
        {"poster", {"poster.jpg", "poster.txt"}, Became::Texture},
        {"script", {"script.fp", "script.txt"}, Became::Program},
        {"title", {"title.txt"}, Became::Caption},
        {"Shouted", {"SHOUTED.TXT"}, Became::Caption},
    };
    for (const PrecedenceCase& c : cases) {
        SCOPED_TRACE(c.base);
        for (const std::string& file : c.files) {
            // The extension keeps its letter case, which is why some upper-case spellings are
            // listed below. "OBJ", "gfx" and "3ds" fall through to the last branch.
            std::string extension = file.substr(file.rfind('.') + 1);
            if (extension == "png" || extension == "jpg") {
                writeUniformImage(data, file, {200, 100, 50});
            } else if (extension == "vp" || extension == "VP") {
                data.write(file, kVertexProgram);
            } else if (extension == "fp") {
                data.write(file, kFragmentProgram);
            } else if (extension == "txt" || extension == "TXT") {
                data.write(file, "a caption");
            } else {
                data.write(file, kTriangleObj);  // the 3ds reader rejects it; the object stays
            }
        }
        int before = objects();
        // Looked up before the load, so that the texture and caption cases can show that their
        // entry came from this load.
        int texture = findTexture(*engine, c.base);
        int32_t result = load(c.base);
        switch (c.expected) {
            case Became::Object:
                // Nothing is deleted in this test, so the used entries have no holes and the
                // lowest empty one equals the count so far.
                EXPECT_EQ(result, before);
                EXPECT_EQ(objects(), before + 1);
                ASSERT_NE(objectAt(*engine, result), nullptr);
                EXPECT_EQ(objectAt(*engine, result)->name, c.base);
                EXPECT_EQ(findTexture(*engine, c.base), -1) << "the image beside it is not loaded";
                break;
            case Became::Texture: {
                EXPECT_EQ(texture, -1);
                EXPECT_EQ(result, findTexture(*engine, c.base));
                // A name that is not recognised gives 0, so only an index above 0 proves that a
                // texture was loaded.
                ASSERT_GT(result, 0);
                EXPECT_EQ(objects(), before);
                // Scripts' textures repeat.
                glBindTexture(GL_TEXTURE_2D, engine->textures[result].id);
                GLint wrap = 0;
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
                EXPECT_EQ(wrap, GL_REPEAT);
                break;
            }
            case Became::Program:
                // Index 0 is accepted for a program, unlike for a texture; the two checks below
                // rule out the other kinds.
                EXPECT_GE(result, 0);
                EXPECT_EQ(objects(), before);
                EXPECT_EQ(findTexture(*engine, c.base), -1);
                break;
            case Became::Caption:
                EXPECT_EQ(texture, -1);
                ASSERT_GT(result, 0);
                EXPECT_EQ(result, findTexture(*engine, c.base));
                EXPECT_EQ(engine->textures[result].components, 4) << "white letters, alpha";
                EXPECT_EQ(objects(), before);
                break;
        }
    }
}

// run() here returns 1 and hands the result back separately. Starting `result` at 77 shows that
// the 0 is really written. "mesh.OBJX" checks that an extension has to match as a whole, not just
// at its start.
TEST_F(LoadCommand, ANameWithNoneOfTheKnownFilesIsNotRecognised) {
    data.write("notes.doc", "not a model");
    data.write("mesh.OBJX", kTriangleObj);
    // Texts a caption refuses answer as a missing file does.
    data.write("huge.txt", std::string(64 * 1024 + 1, 'x'));
    // The byte E9 is an accented e in Latin-1, but standing alone at the end of the text it is not
    // valid UTF-8.
    data.write("latin.txt", "caf\xE9");
    for (const char* name : {"nothing", "notes", "mesh", "../outside", "", "huge", "latin"}) {
        int32_t result = 77;
        EXPECT_EQ(run(kLoad, name, {-1}, result), 1) << name;
        EXPECT_EQ(result, 0) << name;
    }
    EXPECT_EQ(objects(), 0);
}

// The count is the highest used entry plus one, not the number of objects. With entries 0, 1 and 2
// in use, deleting 1 leaves it at 3, and deleting 2 once 1 is filled again lowers it to 2.
TEST_F(LoadCommand, ObjectsTakeTheLowestEmptyEntryAndTheCountFollowsTheHighest) {
    data.write("tri.obj", kTriangleObj);
    EXPECT_EQ(load("tri"), 0);
    EXPECT_EQ(load("tri"), 1);
    EXPECT_EQ(load("tri"), 2);
    EXPECT_EQ(objects(), 3);

    EXPECT_EQ(run(kDelete, "cObject", {1}), 1);
    EXPECT_EQ(objectAt(*engine, 1), nullptr);
    EXPECT_EQ(objects(), 3) << "a hole below the highest entry keeps the count";
    EXPECT_EQ(load("tri"), 1) << "the next load fills the hole";
    EXPECT_EQ(objects(), 3);

    EXPECT_EQ(run(kDelete, "cObject", {2}), 1);
    EXPECT_EQ(objects(), 2);
    // Empty entries and indices outside the collection: result 1, nothing else changes.
    for (float index : {2.0f, 199.0f, -1.0f, 5000.0f}) {
        EXPECT_EQ(run(kDelete, "cObject", {index}), 1) << index;
    }
    EXPECT_EQ(objects(), 2);
    // Entry 1 is still in use above the new hole at 0, so the count stays at 2 with a single
    // object left.
    run(kDelete, "cObject", {0});
    EXPECT_EQ(objects(), 2);
    run(kDelete, "cObject", {1});
    EXPECT_EQ(objects(), 0) << "deleting the only object leaves the count at 0";
}

// The entry is taken even though reading the model fails, so the script gets a valid index to an
// object with no groups that is not active.
TEST_F(LoadCommand, AModelThatCannotBeReadStillTakesItsEntry) {
    data.write("broken.3ds", "this is not a 3ds file");
    int32_t slot = load("broken");
    ASSERT_EQ(slot, 0);
    const SceneObject* object = objectAt(*engine, slot);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->groupCount, 0);
    EXPECT_EQ(object->active, 0);
    EXPECT_EQ(objects(), 1);
}

TEST_F(LoadCommand, FullObjectTableAnswersMinusOne) {
    data.write("tri.obj", kTriangleObj);
    // Fills entries 0 to 198 directly, past the load request, with a name that no file has. That
    // is the whole table.
    for (int i = 0; i < 199; ++i) ASSERT_EQ(createObject(*engine, "nofile"), i);
    EXPECT_EQ(load("tri"), -1);
    EXPECT_EQ(objects(), 199);
    // Shows that the refusal is not permanent: the freed entry 5 is the only empty one, so the
    // next load must take it.
    run(kDelete, "cObject", {5});
    EXPECT_EQ(load("tri"), 5);
}

TEST_F(LoadCommand, DeleteAllEmptiesEveryObjectEntry) {
    data.write("tri.obj", kTriangleObj);
    load("tri");
    load("tri");
    EXPECT_EQ(run(kDelete, "all", {-1}), 1);
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(objectAt(*engine, 0), nullptr);
    // A new load starts at entry 0 again, so no entry is left reserved after "delete all".
    EXPECT_EQ(load("tri"), 0);
}

// Truncation is towards zero, not down: -3.9 reads as -3, -0.5 as 0 and -90.2 as -90. Object 0
// keeps its loaded state, so an answer taken from the wrong entry shows up.
TEST_F(LoadCommand, ObjectStatusReportsActiveAndTheStoredPlacementTruncated) {
    data.write("tri.obj", kTriangleObj);
    load("tri");
    load("tri");
    SceneObject* object = objectAt(*engine, 1);
    ASSERT_NE(object, nullptr);
    // A loaded object starts inactive; the script has to switch it on.
    EXPECT_EQ(run(kStatus, "cObject", {1}), 0);
    object->active = 1;
    // What `object 1 position (2.7, -3.9, 5)` stores: z negated.
    object->position[0] = 2.7f;
    object->position[1] = -3.9f;
    object->position[2] = -5.0f;
    object->rotation[0] = 45.9f;
    object->rotation[1] = -0.5f;
    object->rotation[2] = -90.2f;
    struct Case {
        const char* name;
        float index;
        int32_t expected;
    };
    // The index is truncated as well: 1.9 asks for object 1 and gives its -5. Empty entries (7)
    // and indices outside the table (-1 and 199) answer 0, which a script cannot tell from a real
    // 0.
    const Case cases[] = {
        {"cObject", 1, 1},    {"cObjPX", 1, 2}, {"cObjPY", 1, -3},  {"cObjPZ", 1, -5},
        {"cObjRX", 1, 45},    {"cObjRY", 1, 0}, {"cObjRZ", 1, -90}, {"cObject", 0, 0},
        {"cObjPZ", 0, 0},     {"cObjPX", 7, 0}, {"cObjPX", -1, 0},  {"cObjRZ", 199, 0},
        {"cObjPZ", 1.9f, -5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(kStatus, c.name, {c.index}), c.expected) << c.name << " (" << c.index << ")";
    }
}

TEST_F(LoadCommand, ModelMaterialsTakeTheirLayersAndTheObjectItsCubeMap) {
    // The material names "TEST.PNG": the base name is "TEST", found as test.png.
    const std::string corpus = std::string(VELORIN_CORPUS_DIR) + "/3ds/";
    std::filesystem::copy_file(corpus + "cube_with_diffuse_texture.3DS", data.file("crate.3ds"));
    std::filesystem::copy_file(corpus + "test.png", data.file("test.png"));
    // The layer images are named after the material's base name, "TEST" plus a suffix.
    // "test_specular.png" is lower case on purpose: the file is found whatever its case, while the
    // entry keeps the material's spelling.
    writeUniformImage(data, "TEST_LITE.png", {10, 20, 30});
    writeUniformImage(data, "TEST_ENV.png", {10, 20, 30});
    writeUniformImage(data, "test_specular.png", {10, 20, 30});
    writeUniformImage(data, "TEST_BUMP.png", {10, 20, 30});
    // The cube map faces go by the model's name, "crate", not by the material's, because the cube
    // map belongs to the object.
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
        writeUniformImage(data, std::string("crate_CUBEMAP") + face + ".png", {1, 2, 3});
    }
    int32_t slot = load("crate");
    const SceneObject* object = objectAt(*engine, slot);
    ASSERT_NE(object, nullptr);
    ASSERT_FALSE(object->groups.empty());
    ASSERT_FALSE(object->groups[0].materials.empty());
    const MeshMaterial& material = object->groups[0].materials[0];

    // Layer index 0 means no texture. The ASSERT inside leaves only this lambda, so the remaining
    // layers are still checked after a failure. Material layers clamp at their edges, whereas
    // textures a script loads by name repeat.
    auto expectLayer = [&](int index, const char* name, GLint wrap) {
        ASSERT_GT(index, 0) << name;
        const TextureEntry& entry = engine->textures[index];
        EXPECT_EQ(std::string(entry.name), name);
        glBindTexture(GL_TEXTURE_2D, entry.id);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, wrap) << name;
    };
    expectLayer(material.baseTexture, "TEST", GL_CLAMP_TO_EDGE);
    expectLayer(material.lightMap, "TEST_LITE", GL_CLAMP_TO_EDGE);
    expectLayer(material.envMap, "TEST_ENV", GL_CLAMP_TO_EDGE);
    // No "_NORMAL" image was written, so the specular image fills the normal map as well, and both
    // fields hold the same index.
    expectLayer(material.normalMap, "TEST_SPECULAR", GL_CLAMP_TO_EDGE);
    EXPECT_EQ(material.specularMap, material.normalMap);
    EXPECT_EQ(material.bumpTexture, 0) << "a specular map rules the emboss pair out";
    EXPECT_EQ(object->hasNormalMap, 1);
    // Translucency follows the base image: four components, meaning an alpha channel, make the
    // material translucent.
    EXPECT_EQ(material.translucent, engine->textures[material.baseTexture].components == 4);

    ASSERT_GT(object->cubeMap, 0);
    // The entry is named after its own index, so an entry 7 would be "CUBEMAP7", and cube maps of
    // different objects do not share a name.
    EXPECT_EQ(std::string(engine->textures[object->cubeMap].name),
              "CUBEMAP" + std::to_string(object->cubeMap));
    EXPECT_EQ(engine->defaultCubeMap, 0) << "an object's own cube map is not the default";
}

// Sets the three filter settings to known values first, then checks that a load which finds no
// cube map faces writes none of them.
TEST_F(LoadCommand, AModelWithoutCubeMapFacesLeavesTheFilteringAlone) {
    data.write("tri.obj", kTriangleObj);
    engine->textureFilter = 6;
    engine->anisotropic = 0;
    engine->forceTrilinear = 1;
    load("tri");
    EXPECT_EQ(objectAt(*engine, 0)->cubeMap, 0);
    EXPECT_EQ(engine->textureFilter, 6);
    EXPECT_EQ(engine->anisotropic, 0);
    EXPECT_EQ(engine->forceTrilinear, 1);
}

TEST_F(LoadCommand, DeletingAModelFreesItsCubeMapSoLoadCyclesNeverFillTheTable) {
    data.write("orb.obj", kTriangleObj);
    for (const char* face : kCubeFaceSuffixes) {
        writeUniformImage(data, std::string("orb_CUBEMAP") + face + ".png", {1, 2, 3});
    }
    writeUniformImage(data, "plain.png", {200, 100, 50});
    // Taken before any cube map exists, so each later comparison shows what the loads left behind.
    const int before = texturesInUse();

    ASSERT_EQ(load("orb"), 0);
    const int cubeMap = objectAt(*engine, 0)->cubeMap;
    ASSERT_GT(cubeMap, 0);
    // The GL name is copied before the delete, because the table entry may no longer hold it
    // afterwards.
    const GLuint id = engine->textures[cubeMap].id;
    run(kDelete, "cObject", {0});
    EXPECT_FALSE(engine->textures[cubeMap].inUse);
    EXPECT_FALSE(glIsTexture(id)) << "the GL cube map is deleted with the object";

    // More cycles than the table has entries.
    for (int cycle = 1; cycle < 260; ++cycle) {
        // The object entry is free again after each delete, so each cycle gets index 0. A cube map
        // left behind would cost one texture entry per cycle, until none was left for the cube map
        // check below.
        ASSERT_EQ(load("orb"), 0);
        ASSERT_GT(objectAt(*engine, 0)->cubeMap, 0) << "cycle " << cycle;
        run(kDelete, "cObject", {0});
    }
    EXPECT_EQ(texturesInUse(), before);
    EXPECT_GT(load("plain"), 0) << "a plain texture still finds an entry";

    // "delete all" gives the cube maps back as well.
    load("orb");
    load("orb");
    run(kDelete, "all", {-1});
    // The one entry above the baseline is "plain": "delete all" is sent for objects here and
    // leaves a texture loaded by name in place.
    EXPECT_EQ(texturesInUse(), before + 1);
}

// The texts are fragments looked for anywhere in the output, so a suffix such as "_LITE" covers
// the file name whatever precedes it.
struct VerboseCase {
    const char* model;
    std::vector<std::string> goodImages, brokenImages;  // beside the model
    std::vector<std::string> reported, notReported;     // texts in the --verbose output
};

TEST_F(LoadCommand, VerboseIsQuietAboutAbsentOptionalImagesButNotAboutBrokenOnes) {
    std::filesystem::copy_file(std::string(VELORIN_CORPUS_DIR) + "/3ds/test.png",
                               data.file("test.png"));
    // The cases share one data folder, so their order matters. "plain" has to come first, because
    // the broken "TEST_ENV.png" of the second case stays and would also be reported for later
    // models. "partial" expects no "_top" because the search ends at the first absent face,
    // "_left".
    const VerboseCase cases[] = {
        {"plain", {}, {}, {}, {"_CUBEMAP", "_LITE", "_ENV", "_NORMAL", "_SPECULAR", "_BUMP"}},
        {"broken",
         {},
         {"broken_CUBEMAP_right.png", "TEST_ENV.png"},
         {"broken_CUBEMAP_right.png", "TEST_ENV.png"},
         {"_LITE", "_BUMP"}},
        // A set that stops part way is a slip worth a line.
        {"partial", {"partial_CUBEMAP_right.png"}, {}, {"partial_CUBEMAP_left"}, {"_top"}},
    };
    // This setting is not tied to the engine of this test, so it must be switched off again at the
    // end.
    platform::setVerbose(true);
    for (const VerboseCase& c : cases) {
        SCOPED_TRACE(c.model);
        writeCrate(c.model);
        for (const std::string& file : c.goodImages) writeUniformImage(data, file, {9, 9, 9});
        // The file exists under an image name but cannot be decoded, which sets it apart from an
        // absent one.
        for (const std::string& file : c.brokenImages) data.write(file, "not an image");
        ::testing::internal::CaptureStderr();
        // Only the load runs while stderr is captured, so messages from writing the files cannot
        // reach the checks.
        int32_t slot = load(c.model);
        std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_GE(slot, 0);
        // Goes on to the next case instead of using ASSERT, which would return from the test with
        // verbose output still on.
        if (slot < 0) continue;
        // Holds in all three cases: no faces, an unreadable first face and an incomplete set each
        // leave the object without a cube map.
        EXPECT_EQ(objectAt(*engine, slot)->cubeMap, 0);
        for (const std::string& text : c.reported) {
            EXPECT_NE(output.find(text), std::string::npos) << text << " in:\n" << output;
        }
        for (const std::string& text : c.notReported) {
            EXPECT_EQ(output.find(text), std::string::npos) << text << " in:\n" << output;
        }
    }
    platform::setVerbose(false);
}

}  // namespace

// The radiosity baker without a GL context: the lightmap packing over a table of face counts
// and sizes against the direct layout it extends; the `radio`, `new cRad` and `delete
// cRadio` commands; and the calc / finalise / texreset / delete sequences with a recording
// texture layer, down to the files they leave in the data folder.
#include "effects/radiosity.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "commands/command_dispatch.h"
#include "commands/scene_commands.h"
#include "effects/fluid.h"
#include "effects/radiosity_bake.h"
#include "effects/radiosity_packing.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "objects/model_files.h"
#include "objects/scene_object.h"
#include "support/box_mesh.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

using namespace commands;

namespace {

// Command kinds handed to executeCommand; the name string passed with a kind picks the command
// inside it.
constexpr uint8_t kRadioKind = 10, kDeleteKind = 51, kNewKind = 52;

// The layout with the starting cell count only, written out as directly as it reads.
std::vector<int32_t> directLayout(int faceCount, int size) {
    std::vector<int32_t> corners;
    corners.reserve(static_cast<size_t>(faceCount) * 12);
    auto corner = [&](int x, int y) { corners.insert(corners.end(), {x, y, 0, size}); };
    int cells = startingCellCount(faceCount);
    // Whole-number division, so a remainder stays unused at the far edge: 256 in 3 cells gives
    // cells of 85.
    int a = size / cells;
    int cx = 0, b = a + 1, d = 1;
    for (int face = 0; face < faceCount; ++face) {
        if (face % 2 == 0) {
            corner(cx, b);
            corner(cx + a + 1, b);
            corner(cx, b - a - 1);
            cx = cx + 1;
        } else {
            corner(cx + a, d);
            corner(cx, d);
            corner(cx + a, b);
            // A pair advances x by a + 1, one step after the even face and a after the odd one.
            // With cells of 85 the pairs start at 0 and 86, and the next start would be 172.
            cx = cx + a;
            // The row ends when another cell would pass the edge. For 256 and cells of 85, 172 +
            // 85 = 257 is past it, so a row holds two pairs although the cell count is 3, and 12
            // faces take three rows with b at 86, 171 and 256.
            if (size < cx + a) {
                cx = 0;
                b = b + a;
                d = d + a;
            }
        }
    }
    return corners;
}

// Both ends of the range count as inside, so a coordinate equal to the size passes. The two fixed
// numbers of each corner are checked as well, and an empty list passes.
bool insideLightmap(const std::vector<int32_t>& corners, int size) {
    for (size_t i = 0; i < corners.size(); i += 4)
        if (corners[i] < 0 || corners[i] > size || corners[i + 1] < 0 || corners[i + 1] > size ||
            corners[i + 2] != 0 || corners[i + 3] != size)
            return false;
    return true;
}

// Sweeps 15 sizes by 3000 face counts. Where the direct layout fits, the packing must equal it
// number for number, so lightmaps that already worked keep their coordinates; elsewhere the
// packing may choose its own cells but has to stay inside, even when it reports that the faces do
// not fit.
TEST(LightmapPacking, KeepsTheDirectLayoutWhereItFitsAndOtherwiseStaysInside) {
    const int sizes[] = {32, 33, 48, 64, 100, 127, 128, 200, 255, 256, 333, 512, 700, 1000, 1024};
    int raised = 0, full = 0;
    // One vector serves the whole sweep, so the size check below also shows that a call replaces
    // the earlier corners instead of adding to them.
    std::vector<int32_t> corners;
    for (int size : sizes) {
        for (int faces = 1; faces <= 3000; ++faces) {
            bool fits = packLightmapCorners(faces, size, corners);
            ASSERT_EQ(corners.size(), static_cast<size_t>(faces) * 12);
            ASSERT_TRUE(insideLightmap(corners, size)) << faces << " faces, size " << size;
            std::vector<int32_t> direct = directLayout(faces, size);
            if (insideLightmap(direct, size)) {
                ASSERT_TRUE(fits);
                ASSERT_EQ(corners, direct) << faces << " faces, size " << size;
            } else {
                // The bool counts as 0 or 1, so the two totals split the cases the direct layout
                // cannot hold into those solved by other cells and those reported as full.
                raised += fits;
                full += !fits;
            }
        }
    }
    // Guards the sweep itself: without a case in either group, that branch would pass untested.
    EXPECT_GT(raised, 0);
    // Only where one-pixel cells cannot hold the faces (thousands of faces in 32 pixels).
    EXPECT_GT(full, 0);
    EXPECT_FALSE(packLightmapCorners(3000, 32, corners));
    EXPECT_TRUE(packLightmapCorners(3000, 1024, corners));
}

TEST(LightmapPacking, FaceCountsTheDirectLayoutRunsPastAreRaisedToFit) {
    std::vector<int32_t> corners;
    // 5 faces in 32: two cells of 16 leave one pair per row, three rows: y would reach 49.
    EXPECT_FALSE(insideLightmap(directLayout(5, 32), 32));
    EXPECT_TRUE(packLightmapCorners(5, 32, corners));
    EXPECT_TRUE(insideLightmap(corners, 32));
    // A cube in 256: 3 cells of 85, exactly the direct layout.
    ASSERT_TRUE(packLightmapCorners(12, 256, corners));
    EXPECT_EQ(startingCellCount(12), 3);
    // The first 24 numbers are one pair of faces. With a = 85 and b = 86 the even face gives (0,
    // 86), (86, 86), (0, 0); x then steps to 1 and the odd face gives (86, 1), (1, 1), (86, 86).
    EXPECT_EQ(std::vector<int32_t>(corners.begin(), corners.begin() + 24),
              (std::vector<int32_t>{0,  86, 0, 256, 86, 86, 0, 256, 0,  0,  0, 256,  //
                                    86, 1,  0, 256, 1,  1,  0, 256, 86, 86, 0, 256}));
}

TEST(LightmapPacking, InsetPullsEvenAndOddFacesInwards) {
    std::vector<int32_t> corners = directLayout(2, 256);
    // Works in place, with an offset that depends on the corner. In the even face (129, 129)
    // becomes (127, 128) and (0, 0) becomes (1, 2), two pixels along one axis and one along the
    // other; the corners of the odd face move by one pixel on both axes.
    insetLightmapCorners(corners);
    // Two cells of 128: (0, 129) (129, 129) (0, 0) and (129, 1) (1, 1) (129, 129).
    EXPECT_EQ(corners,
              (std::vector<int32_t>{1,   128, 0, 256, 127, 128, 0, 256, 1,   2,   0, 256,  //
                                    128, 2,   0, 256, 2,   2,   0, 256, 128, 128, 0, 256}));
}

TEST(LightmapPacking, SampleCountsAndNames) {
    // The counts follow 4 to the power of the depth, less one: 4 - 1 = 3, 16 - 1 = 15 and 4096 - 1
    // = 4095. The depth is held between 1 and 6 first, which bounds the work a command can ask
    // for.
    EXPECT_EQ(samplesPerFace(1), 3);
    EXPECT_EQ(samplesPerFace(2), 15);
    EXPECT_EQ(samplesPerFace(0), 3) << "depths below 1 count as 1";
    EXPECT_EQ(samplesPerFace(-5), 3);
    EXPECT_EQ(samplesPerFace(6), 4095);
    EXPECT_EQ(samplesPerFace(40), 4095) << "capped at 6";
    // Group and material number stand side by side without a separator, so 1 and 12 read as 112.
    EXPECT_EQ(lightmapName("hall", 1, 12), "hall_112_lite");
    // 300 characters plus the 8 of "_00_lite": a long object name is not cut.
    EXPECT_EQ(lightmapName(std::string(300, 'x'), 0, 0).size(), 308u);
}

// Each channel is its sum divided by the pixel count. An average above the dark level turns on the
// scaling for the whole sample, so a colour keeps its proportions: 1000 and 4 over 4 pixels
// average 250 and 1, red passes level 1, and the result is 1000 held to 255 and 4.
TEST(RadiositySamples, AverageScalesAboveTheDarkLevelAndClamps) {
    struct Case {
        uint64_t sums[3];
        uint64_t pixels;
        int darkLevel;
        float litPower;
        uint8_t expected[3];
    };
    const Case cases[] = {
        {{40, 40, 40}, 4, 1, 4.0f, {40, 40, 40}},  // every average (10) scaled
        {{4, 0, 0}, 4, 1, 4.0f, {1, 0, 0}},        // at the dark level: unscaled
        {{8, 0, 0}, 4, 1, 4.0f, {8, 0, 0}},        // red above it: all scaled
        {{1000, 4, 0}, 4, 1, 4.0f, {255, 4, 0}},   // clamped
        {{1020, 1020, 1020}, 4, 300, 4.0f, {255, 255, 255}},
        {{10, 10, 10}, 0, 1, 4.0f, {0, 0, 0}},  // no pixels: black, not NaN
        {{400, 0, 0}, 4, 1, -1.0f, {0, 0, 0}},  // negative power clamps to 0
    };
    for (const Case& c : cases) {
        uint8_t out[3];
        averageSample(c.sums, c.pixels, c.darkLevel, c.litPower, out);
        // Compared as int so that a failure prints numbers rather than characters.
        EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>(c.expected, c.expected + 3));
    }
    const uint64_t sums[3] = {256, 0, 0};
    uint8_t out[3];
    averageSample(sums, 16, 1, 4.0f, out);
    EXPECT_EQ(out[0], 64) << "16 scaled by 4";
}

TEST(RadiositySamples, ProgressLineCountsAndEstimates) {
    // The last argument is the elapsed time in milliseconds. 1234 samples in 2000 ms leave 7346,
    // which at the same pace take about 11.9 s, shown as 12.
    EXPECT_EQ(progressLine(1234, 8580, 2000), "radiosity: 1234/8580 samples, 12 s left");
    // With no sample finished there is no pace to divide by, so the estimate is left out.
    EXPECT_EQ(progressLine(0, 100, 0), "radiosity: 0/100 samples");
}

// What the baker asked of the texture layer.
struct TextureCalls {
    std::vector<int> created;
    std::vector<int> released;
    // Starts well above the base textures 1 to 3, so an index in the lists tells a baked lightmap
    // from a base texture at once.
    int next = 100;
    size_t capacity = 1000;  // textures alive at once, as a full table stops them
};
// At namespace scope because the two recording functions are plain functions without a context
// argument. SetUp resets it, so indices start at 100 in each test.
TextureCalls calls;

int recordCreate(Engine&, const uint8_t*, int, int) {
    // The difference of the two lists is the number of textures alive; at capacity the answer is
    // 0, the index that stands for no texture.
    if (calls.created.size() - calls.released.size() >= calls.capacity) return 0;
    calls.created.push_back(calls.next);
    return calls.next++;
}
void recordRelease(Engine&, int index) {
    calls.released.push_back(index);
}

// Drives the baker through executeCommand as a script would, with texture creation and release
// recorded instead of performed and the data folder pointing at a temporary one. Tests then
// compare three things: the material slots, the order of texture calls and the files left behind.
class RadiosityRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        calls = TextureCalls{};
        engine.dataFolder = data.path();
        // Base textures with registered names, as loaded textures have.
        for (int i = 1; i <= 3; ++i) {
            // The names matter to the cache tests: a rewritten cache stores the base texture by
            // name, and "stone1" is what they read back.
            engine.textures[i].inUse = 1;
            std::snprintf(engine.textures[i].name, kTextureNameSize, "stone%d", i);
        }
    }

    // A lit box in `slot` named `name` with base texture `base`.
    SceneObject* addLitBox(int slot, const std::string& name, int16_t base) {
        SceneObject* object = addBoxObject(engine, slot, {0, 0, 0}, {1, 1, 1});
        object->unlit = 0;
        object->name = name;
        object->groups[0].materials[0].baseTexture = base;
        return object;
    }
    static MeshMaterial& materialOf(SceneObject* object) { return object->groups[0].materials[0]; }

    // Requires the command to be recognised (status 0) and returns its answer. Arguments not given
    // are 0 and those past the fifth are dropped.
    int32_t run(uint8_t kind, const char* name, std::vector<float> numbers = {}) {
        float a[5] = {0, 0, 0, 0, 0};
        for (size_t i = 0; i < numbers.size() && i < 5; ++i) a[i] = numbers[i];
        // A value no test expects, so a command that leaves the answer unset shows up.
        int32_t result = -7;
        EXPECT_EQ(executeCommand(engine, kind, name, a, result), 0) << name;
        return result;
    }
    // The recording functions have to be in place before the first calc, since the tests have no
    // GL context to create textures in. The returned reference ends with the baker, on delete or
    // when another one replaces it.
    RadiosityBaker& newBaker() {
        EXPECT_EQ(run(kNewKind, "cRad"), 1);
        engine.radiosity->textures = {&recordCreate, &recordRelease};
        return *engine.radiosity;
    }
    bool exists(const std::string& file) const { return std::filesystem::exists(data.file(file)); }
    // Counts directory entries of any kind, so a leftover temporary file or a folder is noticed as
    // well.
    size_t filesInData() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(data.path()),
                                                 std::filesystem::directory_iterator()));
    }

    // Declared before the engine on purpose to keep: members are destroyed in reverse order, so
    // the folder object outlives the engine and whatever the engine does while it is torn down.
    TempFolder data{"radiosity"};
    Engine engine;
};

TEST_F(RadiosityRecord, NewAnswersOneAndDeleteTakesOnlyTheLongName) {
    SceneObject* box = addLitBox(0, "box", 1);
    EXPECT_EQ(run(kRadioKind, "lmangle", {30}), 0) << "no baker: ignored";
    EXPECT_EQ(box->bakeAngle, 0);
    RadiosityBaker& baker = newBaker();
    // Creating the baker stamps its starting values on objects that already exist.
    EXPECT_EQ(box->bakeAngle, 120);
    EXPECT_EQ(box->subdivision, 1);
    float a[5] = {};
    int32_t result = 0;
    // Called directly because run() insists on status 0, while an unknown name answers status 1.
    EXPECT_EQ(executeCommand(engine, kDeleteKind, "cRad", a, result), 1) << "not a delete name";
    EXPECT_EQ(engine.radiosity, &baker);
    EXPECT_EQ(run(kDeleteKind, "cRadio"), 1);
    EXPECT_EQ(engine.radiosity, nullptr);
    EXPECT_EQ(run(kDeleteKind, "cRadio"), 1) << "no baker: still 1";
}

TEST_F(RadiosityRecord, CommandsSetTheBakerAndTheObjects) {
    SceneObject* first = addLitBox(0, "a", 1);
    SceneObject* second = addLitBox(2, "b", 2);
    RadiosityBaker& baker = newBaker();
    // The fraction is cut off, not rounded: 90.7 becomes 90, in the baker and in both objects.
    run(kRadioKind, "lmangle", {90.7f});
    EXPECT_EQ(baker.bakeAngle, 90);
    EXPECT_EQ(first->bakeAngle, 90);
    EXPECT_EQ(second->bakeAngle, 90);
    // The variant with an object number changes that object alone; the baker keeps 90, which the
    // object created later confirms.
    run(kRadioKind, "lmoangle", {2, 30});
    EXPECT_EQ(second->bakeAngle, 30);
    run(kRadioKind, "lmoangle", {1, 45});  // empty entry
    // A NaN object number has to be turned away before it is used as an index.
    run(kRadioKind, "lmoangle", {std::nanf(""), 45});
    EXPECT_EQ(first->bakeAngle, 90);
    run(kRadioKind, "polydiv", {3});
    EXPECT_EQ(first->subdivision, 3);
    EXPECT_EQ(second->subdivision, 3);
    run(kRadioKind, "polyodiv", {0, 2});
    EXPECT_EQ(first->subdivision, 2);
    run(kRadioKind, "litpower", {2.5f});
    EXPECT_EQ(baker.litPower, 2.5f);
    // Two command names write the same field.
    run(kRadioKind, "lowshadow", {7});
    EXPECT_EQ(baker.darkLevel, 7);
    run(kRadioKind, "darklevel", {3});
    EXPECT_EQ(baker.darkLevel, 3);
    // The number is cut to an integer before it becomes a flag, so 0.5 means off.
    run(kRadioKind, "savemode", {0.5f});
    EXPECT_EQ(baker.saveMode, 0) << "bool(int)";
    int id = createObject(engine, "later");
    EXPECT_EQ(objectAt(engine, id)->bakeAngle, 90) << "a new object takes the baker's values";
    EXPECT_EQ(objectAt(engine, id)->subdivision, 3);
    float a[5] = {};
    int32_t result = 0;
    EXPECT_EQ(executeCommand(engine, kRadioKind, "nonsense", a, result), 1);
}

TEST_F(RadiosityRecord, SizesOutsideEightTo4096AreIgnored) {
    RadiosityBaker& baker = newBaker();
    // The huge values and NaN have no int equivalent, and converting them is undefined in C++, so
    // they probe a range check made on the float itself.
    const float refused[] = {0, 7, -64, 4097, 1e10f, -1e10f, std::nanf("")};
    for (const char* command : {"lmsize", "scrsize"}) {
        for (float size : refused) run(kRadioKind, command, {size});
    }
    EXPECT_EQ(baker.lightmapSize, 256);
    EXPECT_EQ(baker.sampleViewSize, 64);
    // Both limits are part of the range.
    run(kRadioKind, "lmsize", {8});
    run(kRadioKind, "scrsize", {4096});
    EXPECT_EQ(baker.lightmapSize, 8);
    EXPECT_EQ(baker.sampleViewSize, 4096);
    run(kRadioKind, "lmsize", {30});
    EXPECT_EQ(baker.lightmapSize, 30) << "not a multiple of 4: read back without padding";
}

// The record of baked materials is filled by calc. Without one, ending a baker has nothing to put
// back, so a model that was loaded with a lightmap keeps its slots and corners whichever way the
// baker ends.
TEST_F(RadiosityRecord, FinalisingWithoutACalcChangesAndWritesNothing) {
    SceneObject* box = addLitBox(0, "box", 1);
    materialOf(box).lightMap = 2;
    // 12 faces of 12 numbers each.
    materialOf(box).lightmapCoords.assign(12 * 12, 5);  // loaded baked
    const std::vector<int32_t> corners = materialOf(box).lightmapCoords;
    for (const char* ending : {"delete", "replace", "cleanup"}) {
        newBaker();
        if (std::string(ending) == "delete") run(kDeleteKind, "cRadio");
        // Creating a second baker ends the first, which runs the same finalising as a delete.
        if (std::string(ending) == "replace") newBaker();
        if (std::string(ending) == "cleanup") releaseContents(engine);
        // Releasing the engine's contents takes the box with it, so its pointer must not be read
        // afterwards.
        if (std::string(ending) == "cleanup") break;
        EXPECT_EQ(materialOf(box).baseTexture, 1) << ending;
        EXPECT_EQ(materialOf(box).lightMap, 2) << ending;
        EXPECT_EQ(materialOf(box).lightmapCoords, corners) << ending;
    }
    EXPECT_TRUE(calls.created.empty());
    EXPECT_TRUE(calls.released.empty());
    EXPECT_EQ(filesInData(), 0u);
}

// Follows the texture indices through two bakes. The first calc creates 100 (black) and 101
// (baked) and releases 100; the second finds 101 in place, creates 102 and releases 101. Had the
// second calc treated 101 as the base texture, texture 1 would be lost from the material.
TEST_F(RadiosityRecord, ARepeatedCalcReusesTheLightmapAndNeverFreesTheBase) {
    SceneObject* box = addLitBox(0, "box", 1);
    RadiosityBaker& baker = newBaker();
    run(kRadioKind, "calc");
    ASSERT_EQ(baker.record.size(), 1u);
    EXPECT_EQ(materialOf(box).lightMap, 1) << "the base waits in the lightmap slot";
    EXPECT_EQ(materialOf(box).baseTexture, 101) << "black, then the baked one";
    run(kRadioKind, "lmsize", {64});
    run(kRadioKind, "calc");
    ASSERT_EQ(baker.record.size(), 1u);
    EXPECT_EQ(materialOf(box).lightMap, 1);
    EXPECT_EQ(materialOf(box).baseTexture, 102);
    EXPECT_EQ(baker.record[0].size, 64);
    EXPECT_EQ(calls.released, (std::vector<int>{100, 101}));
    // Finalising swaps the slots: the base returns to baseTexture and the last lightmap goes to
    // lightMap, where it stays in use and is therefore not released.
    run(kDeleteKind, "cRadio");
    EXPECT_EQ(materialOf(box).baseTexture, 1);
    EXPECT_EQ(materialOf(box).lightMap, 102);
    EXPECT_EQ(calls.released, (std::vector<int>{100, 101})) << "the base is never released";
    EXPECT_TRUE(exists("box_00_lite.png"));
    EXPECT_TRUE(exists("box.gfx"));
}

// Each cycle makes two black lightmaps and two baked ones while two may be alive at once. That
// works only if the lightmaps of the previous baker go before the black ones are made, and each
// black one goes before its baked successor.
TEST_F(RadiosityRecord, BakingAgainWithANewBakerFreesThePreviousLightmapFirst) {
    SceneObject* box = addLitBox(0, "box", 1);
    materialOf(addLitBox(1, "loaded", 2)).lightMap = 3;  // a lightmap loaded with its model
    materialOf(objectAt(engine, 1)).lightmapCoords.assign(12 * 12, 5);
    // Room for exactly the two lightmaps: a new one can only be made once the old one is freed.
    calls.capacity = 2;
    for (int cycle = 0; cycle < 300; ++cycle) {
        newBaker();
        run(kRadioKind, "lmsize", {16});
        run(kRadioKind, "savemode", {0});
        testing::internal::CaptureStderr();
        run(kRadioKind, "calc");
        run(kDeleteKind, "cRadio");
        // A texture that could not be created would be reported here, so silence means that every
        // request found room.
        ASSERT_EQ(testing::internal::GetCapturedStderr(), "") << "cycle " << cycle;
        // Fewer releases would mean a leak, more would mean something was released twice or was
        // not the baker's.
        ASSERT_EQ(calls.created.size() - calls.released.size(), 2u) << "cycle " << cycle;
        // Baked lightmaps are created in object order, so the last but one of the list belongs to
        // the first box.
        ASSERT_EQ(materialOf(box).lightMap, calls.created.end()[-2]) << "cycle " << cycle;
    }
    EXPECT_EQ(materialOf(box).baseTexture, 1);
    EXPECT_EQ(std::count(calls.released.begin(), calls.released.end(), 3), 0)
        << "a lightmap the model was loaded with may be shared: it is never freed";
}

// Black lightmaps 100 to 102 are made for the three objects first, then the baked 103 to 105.
// Between calc and delete one object is destroyed and its slot reused, one is put to sleep and one
// changes its lighting flag; the record has to recognise the object itself, not just the slot
// number.
TEST_F(RadiosityRecord, ObjectsChangedAfterTheCalcAreSkipped) {
    SceneObject* deleted = addLitBox(0, "gone", 1);
    SceneObject* deactivated = addLitBox(1, "asleep", 2);
    SceneObject* kept = addLitBox(2, "kept", 3);
    newBaker();
    run(kRadioKind, "calc");
    (void)deleted;
    destroyObject(engine, 0);
    // Same slot as the destroyed object. Matching by slot alone would give the newcomer base
    // texture 1 and write files under its name.
    SceneObject* newcomer = addLitBox(0, "newcomer", 3);
    // Inactive is not gone: its material is still restored and its lightmap still written.
    deactivated->active = 0;
    kept->unlit = 1;  // relit after the bake: its bake stays valid
    run(kDeleteKind, "cRadio");
    EXPECT_EQ(materialOf(newcomer).baseTexture, 3);
    EXPECT_EQ(materialOf(newcomer).lightMap, 0);
    EXPECT_TRUE(materialOf(newcomer).lightmapCoords.empty());
    EXPECT_EQ(materialOf(deactivated).baseTexture, 2);
    EXPECT_EQ(materialOf(kept).baseTexture, 3);
    EXPECT_EQ(materialOf(kept).lightMap, 105) << "the uploaded lightmap of the third object";
    EXPECT_FALSE(exists("gone_00_lite.png"));
    EXPECT_FALSE(exists("newcomer.gfx"));
    EXPECT_TRUE(exists("asleep_00_lite.png"));
    EXPECT_TRUE(exists("kept_00_lite.png"));
    EXPECT_TRUE(exists("kept.gfx"));
    EXPECT_NE(std::find(calls.released.begin(), calls.released.end(), 103), calls.released.end())
        << "the deleted object's lightmap is released";
}

// After texreset the materials look unbaked, with the base back in its slot, no lightmap and no
// corners. The restoring has to come first, as freed textures would otherwise still be referenced
// by the materials.
TEST_F(RadiosityRecord, TexresetRestoresBakedMaterialsBeforeFreeingLightmaps) {
    SceneObject* box = addLitBox(0, "box", 1);
    SceneObject* twin = addLitBox(1, "other", 2);
    materialOf(twin).lightMap = 3;  // a lightmap it shares with no bake
    newBaker();
    run(kRadioKind, "calc");
    run(kRadioKind, "texreset");
    EXPECT_EQ(materialOf(box).baseTexture, 1);
    EXPECT_EQ(materialOf(box).lightMap, 0);
    EXPECT_TRUE(materialOf(box).lightmapCoords.empty());
    EXPECT_EQ(materialOf(twin).baseTexture, 2);
    EXPECT_EQ(std::count(calls.released.begin(), calls.released.end(), 1), 0);
    EXPECT_EQ(std::count(calls.released.begin(), calls.released.end(), 2), 0);
    // A copy to compare with after the delete; a record left over from before would show up as
    // further releases.
    const std::vector<int> released = calls.released;
    run(kDeleteKind, "cRadio");
    EXPECT_EQ(calls.released, released) << "nothing left for finalising";
    EXPECT_EQ(materialOf(box).baseTexture, 1);
    EXPECT_EQ(filesInData(), 0u);
}

// Both objects ask for the same lightmap and cache file. The first in the record gets them; the
// second is baked and restored like any other but writes nothing, so the files on disk belong to
// one object and match each other.
TEST_F(RadiosityRecord, CollidingNamesKeepTheFirstFile) {
    SceneObject* first = addLitBox(0, "twin", 1);
    SceneObject* second = addLitBox(1, "twin", 2);
    newBaker();
    run(kRadioKind, "calc");
    EXPECT_TRUE(engine.radiosity->record[0].writesFile);
    EXPECT_FALSE(engine.radiosity->record[1].writesFile);
    run(kDeleteKind, "cRadio");
    EXPECT_EQ(materialOf(first).baseTexture, 1);
    EXPECT_EQ(materialOf(second).baseTexture, 2);
    EXPECT_EQ(filesInData(), 2u) << "one lightmap and one cache";
    SceneObject reread;
    ModelReadOptions options;
    ASSERT_EQ(readModelCache(reread, data.file("twin.gfx"), options), 1);
    EXPECT_EQ(reread.groups[0].materials[0].textureName, "stone1") << "the first object's";
}

// During the bake the corners are the packed ones; finalising pulls them inwards, and the cache
// must hold that final form together with the name of the base texture rather than that of the
// lightmap.
TEST_F(RadiosityRecord, TheRewrittenCacheKeepsItsBaseNameAndInsetCorners) {
    SceneObject* box = addLitBox(0, "crate", 1);
    newBaker();
    run(kRadioKind, "calc");
    // Copied before the delete, which changes the corners in place.
    std::vector<int32_t> packed = materialOf(box).lightmapCoords;
    run(kDeleteKind, "cRadio");
    insetLightmapCorners(packed);
    EXPECT_EQ(materialOf(box).lightmapCoords, packed);
    SceneObject reread;
    ModelReadOptions options;
    ASSERT_EQ(readModelCache(reread, data.file("crate.gfx"), options), 1);
    const MeshMaterial& material = reread.groups[0].materials[0];
    EXPECT_EQ(material.textureName, "stone1");
    EXPECT_EQ(material.lightmapCoords, packed);
    EXPECT_EQ(material.faces, materialOf(box).faces);
}

// Saves must hold the vertices as loaded, even after scaling, water or fluid moved them. Each case
// loads, changes and bakes three times over the same files, because a changed shape written to the
// cache would be loaded next time and changed again: a scale of 2 would grow to 8.
TEST_F(RadiosityRecord, ABakeSavesTheGeometryAsLoadedWhateverChangedItSince) {
    {
        // The block closes both streams, so the text is on disk before a model is loaded.
        std::ofstream crate(data.file("crate.obj"));
        // The bits of the number choose the signs of x, y and z: corner 5 is binary 101 and gives
        // 1 -1 1. Face indices in this format start at 1, hence the + 1 below.
        for (int corner = 0; corner < 8; ++corner)
            crate << "v " << (corner & 1 ? 1 : -1) << " " << (corner & 2 ? 1 : -1) << " "
                  << (corner & 4 ? 1 : -1) << "\n";
        for (int f = 0; f < 12; ++f)
            crate << "f " << kBoxFaces[3 * f] + 1 << " " << kBoxFaces[3 * f + 1] + 1 << " "
                  << kBoxFaces[3 * f + 2] + 1 << "\n";
        std::ofstream pool(data.file("pool.obj"));
        // A flat 3 by 3 grid at height 0, point 5 lying at x 2 and z -1, joined by eight
        // triangles; water and fluid need inner points they can move.
        for (int i = 0; i < 9; ++i) pool << "v " << i % 3 << " 0 " << -(i / 3) << "\n";
        pool << "f 1 2 5\nf 1 5 4\nf 2 3 6\nf 2 6 5\nf 4 5 8\nf 4 8 7\nf 5 6 9\nf 5 9 8\n";
    }
    constexpr uint8_t kObjectKind = 1, kWaterKind = 3, kFluidKind = 15;
    // Time has to advance before each step, as the simulations run on the engine's clock.
    auto steps = [&](int count) {
        for (int i = 0; i < count; ++i) {
            engine.frameTime += 10;
            stepWaters(engine);
            stepFluids(engine);
        }
    };
    struct Case {
        const char* what;
        const char* model;
        std::function<void(float slot)> change;
    };
    const Case cases[] = {
        {"scale", "crate", [&](float slot) { run(kObjectKind, "scale", {slot, 2}); }},
        {"water", "pool",
         [&](float slot) {
             // The answer of the new command is the number by which the later commands address
             // this water.
             int water = run(kNewKind, "cWater", {slot, -1});
             run(kWaterKind, "wave", {float(water), 2, 5, 0.05f});
             run(kWaterKind, "coord", {float(water), 1, 1});
             run(kWaterKind, "active", {float(water), 1});
             steps(5);
             // Removed before the bake: the effect is gone, but the moved vertices remain in the
             // object.
             run(kDeleteKind, "cWater", {float(water)});
         }},
        {"fluid", "pool",
         [&](float slot) {
             int fluid = run(kNewKind, "cFluide", {slot, -1});
             run(kFluidKind, "addimpulse", {float(fluid), 1, 1, 3, 40});
             run(kFluidKind, "active", {float(fluid), 1});
             steps(5);
             run(kDeleteKind, "cFluide", {float(fluid)});
         }},
    };
    for (const Case& c : cases) {
        std::vector<float> loaded;
        for (int bake = 0; bake < 3; ++bake) {
            // Loaded without textures: there is no GL context to upload them.
            const int slot = 0;
            // The collection takes over the object and frees it through releaseObject, so
            // destroyObject at the end of the loop replaces a delete here.
            auto* object = new SceneObject;
            object->engine = &engine;
            engine.collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
            loadModel(*object, c.model, TextureSource{});
            ASSERT_EQ(object->groupCount, 1) << c.what;
            // The first load sets the reference; later loads, after a bake has rewritten the
            // cache, must still equal it.
            if (bake == 0) loaded = object->groups[0].vertices;
            EXPECT_EQ(object->groups[0].vertices, loaded) << c.what << ", load " << bake;
            run(kObjectKind, "lighted", {float(slot), 1});
            run(kObjectKind, "active", {float(slot), 1});
            c.change(float(slot));
            // Without a real change the comparison after the bake would prove nothing.
            ASSERT_NE(object->groups[0].vertices, loaded) << c.what << " changes the geometry";
            newBaker();
            run(kRadioKind, "calc");
            run(kDeleteKind, "cRadio");
            SceneObject reread;
            ModelReadOptions options;
            ASSERT_EQ(readModelCache(reread, data.file(std::string(c.model) + ".gfx"), options), 1);
            EXPECT_EQ(reread.groups[0].vertices, loaded) << c.what << ", bake " << bake;
            // Corners in the file show that this bake wrote it; an untouched cache could also have
            // the right vertices.
            EXPECT_FALSE(reread.groups[0].materials[0].lightmapCoords.empty()) << c.what;
            destroyObject(engine, slot);
        }
        // Water and fluid use the same model, so the next case must not start from this one's
        // cache.
        std::filesystem::remove(data.file(std::string(c.model) + ".gfx"));
    }
}

TEST_F(RadiosityRecord, SaveModeOffWritesNoFiles) {
    addLitBox(0, "box", 1);
    newBaker();
    run(kRadioKind, "savemode", {0});
    run(kRadioKind, "calc");
    run(kDeleteKind, "cRadio");
    EXPECT_EQ(filesInData(), 0u);
}

// The lightmap is written before the cache that refers to it, and its failure stops the cache too.
// Otherwise the old cache would be replaced by one naming a lightmap that was not saved.
TEST_F(RadiosityRecord, ALightmapThatCannotBeWrittenKeepsTheOldFilesAndTheCache) {
    addLitBox(0, "box", 1);
    // A file cannot be renamed over a directory, which makes the write fail even for root.
    std::filesystem::create_directory(data.file("box_00_lite.png"));  // cannot be replaced
    { std::ofstream(data.file("box.gfx")) << "old cache"; }
    newBaker();
    run(kRadioKind, "calc");
    testing::internal::CaptureStderr();
    run(kDeleteKind, "cRadio");
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_directory(data.file("box_00_lite.png")));
    std::ifstream cache(data.file("box.gfx"));
    std::string contents((std::istreambuf_iterator<char>(cache)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "old cache") << "a cache never points at a lightmap that is not there";
    EXPECT_NE(messages.find("box_00_lite.png"), std::string::npos) << messages;
    EXPECT_NE(messages.find("box.gfx"), std::string::npos) << messages;
    // The directory and the old cache.
    EXPECT_EQ(filesInData(), 2u) << "no temporary file is left";
}

// While alive, no file grows past `bytes`: writes fail with EFBIG as on a full disk, for root
// too. Standard error goes to a pipe meanwhile (a pipe has no size limit); `messages` reads it.
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) : limit_(bytes) {
        if (pipe(pipe_) == 0) {
            // Flushed first so that text buffered earlier goes to the real standard error and not
            // into the pipe.
            std::fflush(stderr);
            // A second descriptor for the real standard error, the one end() restores from.
            // Nothing reads the pipe until then, so the messages have to fit into its buffer or
            // the writer would block.
            savedStderr_ = dup(STDERR_FILENO);
            dup2(pipe_[1], STDERR_FILENO);
        }
    }
    ~FullDisk() { end(); }
    std::string messages() {
        // The write end must be closed before reading, otherwise read() would wait for more text
        // instead of reporting the end.
        end();
        std::string text;
        char buffer[4096];
        ssize_t got;
        while (pipe_[0] >= 0 && (got = read(pipe_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
        return text;
    }

  private:
    // May run twice, from messages() and from the destructor, and acts once. The flush comes while
    // standard error is still the pipe, so late messages are caught; only then is the old
    // descriptor put back and the size limit lifted.
    void end() {
        if (ended_) return;
        ended_ = true;
        std::fflush(stderr);
        if (savedStderr_ >= 0) {
            dup2(savedStderr_, STDERR_FILENO);
            close(savedStderr_);
            close(pipe_[1]);
        }
        limit_.end();
    }
    FileSizeLimit limit_;
    int pipe_[2] = {-1, -1};
    int savedStderr_ = -1;
    bool ended_ = false;
};

// A missing file reads as an empty string, so comparing with the expected text fails as it should.
std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs `body` in a forked child that, when this process is root, first gives up root's rights
// (root writes into read-only folders). Standard error of the child is returned in `messages`;
// the answer is the child's exit status, or -1 when it could not run.
int runWithoutRoot(const std::function<int()>& body, std::string& messages) {
    int output[2];
    if (pipe(output) != 0) return -1;
    // The child inherits a copy of the buffer; text left in it would be printed by both processes.
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(output[0]);
        dup2(output[1], STDERR_FILENO);
        constexpr uid_t kNobody = 65534;
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Status 100 tells this failure from a result of `body`.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
        // The child works on a copy of memory: what `body` changes, including failed expectations,
        // stays there. Only the exit status and the text in the pipe come back.
        const int status = body();
        std::fflush(stderr);
        // _exit skips destructors and exit handlers, so the child does not tear down the fixture
        // or the test program a second time. It does not flush either, hence the call before it.
        _exit(status);
    }
    // With the parent's own write end open, the loop below would never see the end of the text.
    close(output[1]);
    char buffer[4096];
    ssize_t got;
    // Read to the end before waiting: a child blocked on a full pipe would never exit.
    while ((got = read(output[0], buffer, sizeof buffer)) > 0)
        messages.append(buffer, static_cast<size_t>(got));
    close(output[0]);
    int status = 0;
    // A child killed by a signal has no exit status and counts as not run.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(RadiosityRecord, AReadOnlyDataFolderKeepsItsFiles) {
    addLitBox(0, "box", 1);
    { std::ofstream(data.file("box.gfx")) << "old cache"; }
    newBaker();
    run(kRadioKind, "calc");
    namespace fs = std::filesystem;
    // Readable and enterable for everyone, because the child may run as another user and still has
    // to reach the files; writing is off even for the owner.
    fs::permissions(data.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    std::string messages;
    const int status = runWithoutRoot(
        [&] {
            run(kDeleteKind, "cRadio");
            return 0;
        },
        messages);
    // Restored before the first ASSERT, which would leave the test early and the folder locked
    // against removal.
    fs::permissions(data.path(), fs::perms::owner_all);
    // The delete took place in the child's memory, so this process still has its baker with a full
    // record. With saving off, ending it later writes nothing.
    engine.radiosity->saveMode = 0;  // finalised in the child; the files are its
    ASSERT_EQ(status, 0) << messages;
    EXPECT_EQ(filesInData(), 1u);
    EXPECT_EQ(contentsOf(data.file("box.gfx")), "old cache");
    EXPECT_NE(messages.find("cannot be written"), std::string::npos) << messages;
}

// Both old files must survive whole, which rules out writing over them directly: a failed write
// may only cost the temporary file.
TEST_F(RadiosityRecord, AFullDiskKeepsTheOldFilesWhole) {
    SceneObject* box = addLitBox(0, "box", 1);
    { std::ofstream(data.file("box_00_lite.png")) << "old lightmap"; }
    { std::ofstream(data.file("box.gfx")) << "old cache"; }
    newBaker();
    run(kRadioKind, "calc");
    std::string messages;
    {
        FullDisk full(16);  // below a PNG header
        run(kDeleteKind, "cRadio");
        // Ends the limit and restores standard error, so a failing check below can print normally.
        messages = full.messages();
    }
    EXPECT_EQ(contentsOf(data.file("box_00_lite.png")), "old lightmap");
    EXPECT_EQ(contentsOf(data.file("box.gfx")), "old cache");
    EXPECT_EQ(filesInData(), 2u) << "no temporary file is left";
    EXPECT_NE(messages.find("box_00_lite.png: cannot be written"), std::string::npos) << messages;
    EXPECT_NE(messages.find("box.gfx: not rewritten"), std::string::npos) << messages;

    // The cache on its own: a write that fails half way leaves the old one whole.
    std::string path = data.file("box.gfx");
    {
        FullDisk full(16);
        EXPECT_EQ(writeModelCache(*box, path), 0);
    }
    EXPECT_EQ(contentsOf(data.file("box.gfx")), "old cache");
    EXPECT_EQ(filesInData(), 2u);
}

// A material without faces is left alone, and the one after it keeps its own index 1 in the record
// and in the file name instead of moving up to 0.
TEST_F(RadiosityRecord, MaterialsWithoutFacesGetNoLightmap) {
    SceneObject* cloud = addLitBox(0, "cloud", 1);
    // A copy, so clearing its faces leaves the box's material as it is.
    MeshMaterial points = materialOf(cloud);
    points.faces.clear();
    points.faceCount = 0;
    cloud->groups[0].materials.insert(cloud->groups[0].materials.begin(), points);
    // The count is a separate field and does not follow the vector.
    cloud->groups[0].materialCount = 2;
    RadiosityBaker& baker = newBaker();
    run(kRadioKind, "lmsize", {4096});
    run(kRadioKind, "calc");
    ASSERT_EQ(baker.record.size(), 1u) << "only the material with faces";
    EXPECT_EQ(baker.record[0].material, 1);
    EXPECT_EQ(calls.created.size(), 2u) << "its black lightmap and the baked one";
    EXPECT_EQ(cloud->groups[0].materials[0].baseTexture, 1);
    run(kDeleteKind, "cRadio");
    EXPECT_FALSE(exists("cloud_00_lite.png"));
    EXPECT_TRUE(exists("cloud_01_lite.png"));
}

// The record stops at the limit. Index kLightmapLimit is the first material beyond it and must
// look as if no bake had happened, with its own base texture and no corners.
TEST_F(RadiosityRecord, MaterialsBeyondTheLimitKeepTheirTextures) {
    SceneObject* big = addLitBox(0, "big", 1);
    MeshGroup group = big->groups[0];
    group.materials.assign(kLightmapLimit + 3, group.materials[0]);
    group.materialCount = kLightmapLimit + 3;
    big->groups[0] = group;
    RadiosityBaker& baker = newBaker();
    run(kRadioKind, "savemode", {0});
    // The smallest size accepted keeps a bake of this many lightmaps short.
    run(kRadioKind, "lmsize", {8});
    run(kRadioKind, "calc");
    EXPECT_EQ(baker.record.size(), static_cast<size_t>(kLightmapLimit));
    EXPECT_EQ(big->groups[0].materials[kLightmapLimit].baseTexture, 1);
    EXPECT_TRUE(big->groups[0].materials[kLightmapLimit].lightmapCoords.empty());
}

}  // namespace

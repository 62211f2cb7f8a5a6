// Radiosity bakes under Xvfb, in scenes where every sample view is uniform so that every
// lightmap texel is known exactly: the background alone, or one unlit surface filling the
// view of a wall and of a floor. Also: lightmaps larger than the window and of odd sizes,
// memoised views, the weighting quad in front of a near surface, who frees "lambert", a quit
// during a bake, and a baked model loaded again with its lightmap.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "effects/particles.h"
#include "effects/radiosity.h"
#include "engine/engine.h"
#include "gl/render_fixture.h"
#include "objects/scene_object.h"
#include "platform/clock.h"
#include "platform/fixed_step.h"
#include "platform/process.h"
#include "platform/window.h"
#include "support/box_mesh.h"
#include "textures/texture_table.h"

namespace {

// Kind numbers passed as the first argument of run(). The baker is created under kNewKind as
// "cRad" but deleted under kDeleteKind as "cRadio", so the two names are not interchangeable.
constexpr uint8_t kParticleKind = 4, kRadioKind = 10, kDeleteKind = 51, kNewKind = 52;
constexpr int kGlClampToEdge = 0x812F;

// Tests follow one order: build the scene in numbered slots, create the baker, set its options,
// run "calc", read engine->radiosity, then delete the baker. The options come before "calc"
// because the bake is what uses them, and results are read before the delete because they belong
// to the baker. The helpers look at record.at(0), so the object under test has to be the first one
// baked.
class RadiosityBake : public RenderScene {
  protected:
    // Converts 0..255 components to the 0..1 floats the engine holds. Only the engine's field is
    // written; the GL clear colour stays as it was, so a test that depends on it must call
    // glClearColor as well.
    void setBackground(Rgb colour) {
        engine->backgroundColor[0] = colour.r / 255.0f;
        engine->backgroundColor[1] = colour.g / 255.0f;
        engine->backgroundColor[2] = colour.b / 255.0f;
    }
    // Clearing unlit makes the quad a target for the bake, whereas emitters keep the flag and only
    // give light. The name matters when saving is on: "quad" leads to quad_00_lite.png and
    // quad.gfx.
    SceneObject* litQuad(int slot, const char* name) {
        SceneObject* quad = addQuad(slot, {1, 1, 1, 1}, 0);
        quad->unlit = 0;
        quad->name = name;
        return quad;
    }
    // A large unlit square of `colour` at `distance` in front of the lit quad's face, facing it.
    SceneObject* emitter(int slot, Rgb colour, float distance, const float normal[3]) {
        SceneObject* surface =
            addQuad(slot, {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1}, 0, 1000);
        // Only the position is set, measured from the world origin where the lit quad stands.
        // Callers still have to turn the surface towards the quad and then call updateTransform,
        // or the new placement is not carried into its transform.
        for (int axis = 0; axis < 3; ++axis) surface->position[axis] = normal[axis] * distance;
        return surface;
    }
    // The texels of the first baked lightmap, counted by colour: the expected one, black, other.
    // Bakes at twice the light into a 64-texel lightmap seen through 16-pixel views: the light
    // of the emitter at 10 (40, 60, 20, doubled) covers at least a fifth of it, and no texel is
    // anything but that or black.
    void expectLitBake() {
        // Needs a finished scene with the emitter's transform updated. It creates and deletes its
        // own baker, so a caller can use it repeatedly, once per scene.
        run(kNewKind, "cRad");
        run(kRadioKind, "savemode", {0});
        run(kRadioKind, "litpower", {2});
        run(kRadioKind, "lmsize", {64});
        run(kRadioKind, "scrsize", {16});
        run(kRadioKind, "calc");
        int matching = 0, black = 0, other = 0;
        countTexels({80, 120, 40}, matching, black, other);
        EXPECT_EQ(other, 0);
        // The minimum is 4096 / 5 = 819 texels. It is needed because black texels are accepted: a
        // bake that saw nothing would give other == 0 and pass without it.
        EXPECT_GT(matching, 64 * 64 / 5);
        run(kDeleteKind, "cRadio");
    }

    // Overwrites all three counters, so callers need not reset them between bakes. The expected
    // colour is tried first, which means that a texel near both it and black counts as matching. A
    // tolerance of 0 demands equality.
    void countTexels(Rgb expected, int& matching, int& black, int& other, int tolerance = 0) {
        const BakedMaterial& entry = engine->radiosity->record.at(0);
        matching = black = other = 0;
        // Pixels are packed as three bytes each; the i + 2 bound keeps the last read inside the
        // vector even if it is empty or its length is not a multiple of 3.
        for (size_t i = 0; i + 2 < entry.pixels.size(); i += 3) {
            Rgb texel{entry.pixels[i], entry.pixels[i + 1], entry.pixels[i + 2]};
            if (near(texel, expected, tolerance))
                ++matching;
            else if (texel.r == 0 && texel.g == 0 && texel.b == 0)
                ++black;
            else
                ++other;
        }
    }
    Rgb texel(int x, int y) {
        const BakedMaterial& entry = engine->radiosity->record.at(0);
        // Rows are entry.size texels wide with no padding. For a 1024 lightmap, texel (100, 900)
        // starts at byte (900 * 1024 + 100) * 3 = 2765100. There is no range check, so x and y
        // must be below the lightmap size.
        const uint8_t* p = &entry.pixels[(static_cast<size_t>(y) * entry.size + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(RadiosityBake, TheBackgroundAloneGivesItsColourScaledInEveryPaintedTexel) {
    struct Case {
        int lightmapSize, viewSize;
    };
    // 1024 is taller than the window; 30 and 10 are not multiples of 4.
    for (Case c : {Case{1024, 16}, Case{30, 10}}) {
        SceneObject* box = addBoxObject(*engine, 0, {0, 0, -10}, {1, 1, 1});
        box->unlit = 0;
        box->name = "box";
        // viewTest and fogOn are given nonzero values so that the checks after "calc" can tell
        // whether the bake leaves both as it found them.
        box->viewTest = 1;
        engine->fogOn = 1;
        setBackground({64, 32, 8});
        run(kNewKind, "cRad");
        run(kRadioKind, "savemode", {0});
        run(kRadioKind, "lmsize", {float(c.lightmapSize)});
        run(kRadioKind, "scrsize", {float(c.viewSize)});
        run(kRadioKind, "calc");
        int matching = 0, black = 0, other = 0;
        // With litpower and darklevel left alone the light is multiplied by 4: 64 * 4 = 256 is
        // clamped to 255, 32 gives 128 and 8 gives 32. The three channels thus cover both the
        // clamp and the plain scaling.
        countTexels({255, 128, 32}, matching, black, other);
        EXPECT_EQ(other, 0) << c.lightmapSize;
        EXPECT_GT(matching, c.lightmapSize * c.lightmapSize / 3) << c.lightmapSize;
        // countTexels accepts black, so a lightmap left unpainted beyond the window's height could
        // still pass the counts. This looks at one texel in row 900 directly.
        if (c.lightmapSize == 1024) {
            EXPECT_TRUE(sameColour(texel(100, 900), {255, 128, 32}, 0)) << "above the window";
        }
        EXPECT_EQ(box->viewTest, 1);
        EXPECT_EQ(engine->fogOn, 1);
        // A box has 12 triangles, two per side, and each takes 3 samples when "polydiv" is not
        // set.
        EXPECT_EQ(engine->radiosity->lastSamples, 12 * 3);
        run(kDeleteKind, "cRadio");
        // Slot 0 is emptied so that the next case can add its own box there and bake only that
        // one.
        engine->collections.remove(CollectionKind::SceneObject, 0);
    }
}

TEST_F(RadiosityBake, ASurfaceFillingTheViewOfAWallOrAFloorGivesItsColour) {
    struct Case {
        const char* what;
        float rotationX;  // of the lit quad, whose face looks along +z before turning
        float normal[3];
    };
    for (Case c : {Case{"wall", 0, {0, 0, 1}}, Case{"floor", -90, {0, 1, 0}},
                   Case{"ceiling", 90, {0, -1, 0}}}) {
        SceneObject* quad = litQuad(0, "quad");
        // Turning +z by -90 degrees about x gives +y, so the floor's face looks up; +90 gives -y
        // for the ceiling. Each result equals the case's normal, which places the emitter on the
        // side the face looks at.
        quad->rotation[0] = c.rotationX;
        updateTransform(*quad);
        SceneObject* light = emitter(1, {40, 60, 20}, 10, c.normal);
        // Turned to face the lit quad.
        light->rotation[0] = c.normal[1] != 0 ? 90.0f * c.normal[1] : 0.0f;
        // The emitter also looks along +z before turning. For the wall it is turned half round to
        // look along -z; for the floor the x rotation of 90 makes it look down, and for the
        // ceiling -90 makes it look up.
        light->rotation[1] = c.normal[2] != 0 ? 180.0f : 0.0f;
        updateTransform(*light);
        SCOPED_TRACE(c.what);
        expectLitBake();
        engine->collections.remove(CollectionKind::SceneObject, 0);
        engine->collections.remove(CollectionKind::SceneObject, 1);
    }
}

TEST_F(RadiosityBake, SharedCornersAreRenderedOnce) {
    litQuad(0, "quad");
    setBackground({10, 20, 30});
    run(kNewKind, "cRad");
    run(kRadioKind, "savemode", {0});
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "lmsize", {32});
    run(kRadioKind, "polydiv", {2});
    run(kRadioKind, "calc");
    // Two faces with 15 samples each. Samples count every request for a point's light, while
    // lastViews counts the views really rendered, so the gap between them is what the memory of
    // earlier views saves.
    EXPECT_EQ(engine->radiosity->lastSamples, 2 * 15);
    // Two faces of 6 points each, sharing the 3 points of their common edge.
    EXPECT_EQ(engine->radiosity->lastViews, 9);
    // A copy, since the second "calc" writes to the record again. Equal pixels show that a
    // repeated bake on the same baker does not add to or otherwise build on the first result.
    const std::vector<uint8_t> first = engine->radiosity->record.at(0).pixels;
    run(kRadioKind, "calc");
    EXPECT_EQ(engine->radiosity->record.at(0).pixels, first);
}

TEST_F(RadiosityBake, TheWeightingCoversANearSurfaceAndOnlyItsOwnLambertIsFreed) {
    // Black with alpha 128 everywhere: every view keeps 127/255 of its colour.
    std::vector<uint8_t> weighting;
    // Must be written before the baker is created, because the texture index is checked straight
    // after "cRad".
    for (int i = 0; i < 64 * 64; ++i) weighting.insert(weighting.end(), {0, 0, 0, 128});
    writeImage(data, "lambert.png", 64, 64, 4, weighting);
    SceneObject* quad = litQuad(0, "quad");
    (void)quad;
    const float normal[3] = {0, 0, 1};
    // At 1.2 the emitter is close to the sampled surface. If the weighting quad were hidden behind
    // it, the texels would keep the full 200, 100, 50 and be counted as other.
    SceneObject* light = emitter(1, {200, 100, 50}, 1.2f, normal);  // nearer than the quad's depth
    light->rotation[1] = 180;
    updateTransform(*light);
    run(kNewKind, "cRad");
    int lambert = engine->radiosity->lambertTexture;
    // Stops the test here if no texture was loaded, since the index is used below and entry 0 is
    // the reserved one.
    ASSERT_GT(lambert, 0);
    run(kRadioKind, "savemode", {0});
    run(kRadioKind, "darklevel", {255});
    run(kRadioKind, "lmsize", {32});
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "calc");
    int matching = 0, black = 0, other = 0;
    // With darklevel at 255 the weighting is the only factor left: 200 * 127 / 255 = 99.6, 100
    // gives 49.8 and 50 gives 24.9. The tolerance of 2 allows for rounding on the way through
    // blending and reading back.
    countTexels({100, 50, 25}, matching, black, other, 2);
    EXPECT_EQ(other, 0);
    EXPECT_GT(matching, 32 * 32 / 5);
    run(kDeleteKind, "cRadio");
    EXPECT_EQ(engine->textures[lambert].inUse, 0) << "the baker's own lambert is freed";
    EXPECT_EQ(engine->textures[0].inUse, 1) << "entry 0 stays reserved";

    // This time the texture is in the table before the baker exists. The new baker has to take up
    // the same index instead of loading a second copy, and its deletion must leave the entry in
    // use.
    int mine = loadTexture(*engine, "lambert", kGlClampToEdge);
    run(kNewKind, "cRad");
    EXPECT_EQ(engine->radiosity->lambertTexture, mine);
    run(kDeleteKind, "cRadio");
    EXPECT_EQ(engine->textures[mine].inUse, 1) << "the script's lambert stays the script's";
}

TEST_F(RadiosityBake, AfterACalcBakedObjectsShowOnlyTheirLightmapsOnTheSceneColour) {
    SceneObject* quad = litQuad(0, "quad");
    setBackground({64, 32, 8});
    glClearColor(64 / 255.0f, 32 / 255.0f, 8 / 255.0f, 0);  // as "scene color" leaves it
    run(kNewKind, "cRad");
    run(kRadioKind, "savemode", {0});
    run(kRadioKind, "lmsize", {64});
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "calc");
    float clear[4] = {};
    // GL returns the clear colour as floats, so adding 0.5 before the cast rounds to the nearest
    // byte; plain truncation could turn 64 into 63 and fail the exact comparison.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_TRUE(sameColour({int(clear[0] * 255 + 0.5f), int(clear[1] * 255 + 0.5f),
                            int(clear[2] * 255 + 0.5f)},
                           {64, 32, 8}, 0))
        << "the clear colour is the scene's again";

    // Every texel the faces use is the background scaled by 4: the whole quad shows it.
    quad->position[2] = -10;
    updateTransform(*quad);
    drawFrame();
    // The 16 points lie on both sides of either diagonal, so both triangles of the quad are looked
    // at, near the middle as well as further out.
    for (float x : {-1.8f, -0.5f, 0.5f, 1.8f})
        for (float y : {-1.8f, -0.5f, 0.5f, 1.8f})
            EXPECT_TRUE(sameColour(colourAt({x, y, -10}), {255, 128, 32}, 8)) << x << ", " << y;
    run(kDeleteKind, "cRadio");
}

TEST_F(RadiosityBake, MatrixScaledObjectsAreSampledWhereTheyAreDrawn) {
    // The quad's vertices lie at z = 1 and "matrix" stretches z by 3: the surface is drawn at
    // z = 3. A black screen stands at z = 2, the coloured emitter at z = 10, both facing it.
    SceneObject* quad = litQuad(0, "quad");
    // Vertices are packed x, y, z, so every third float from index 2 is a z. If samples were taken
    // at the unscaled z = 1, the black screen at z = 2 would fill their views and the matching
    // count would fall short of its minimum; from z = 3 the screen is behind them.
    for (size_t i = 2; i < quad->groups[0].vertices.size(); i += 3) quad->groups[0].vertices[i] = 1;
    quad->drawScaleEnabled = 1;
    quad->drawScale[0] = quad->drawScale[1] = 1;
    quad->drawScale[2] = 3;
    // The vertices and the scale were changed directly, so bounds and transform are both worked
    // out again before the bake relies on them.
    computeBounds(*quad);
    updateTransform(*quad);
    const float normal[3] = {0, 0, 1};
    for (auto [slot, colour, distance] : {std::tuple{1, Rgb{40, 60, 20}, 10.0f},
                                          std::tuple{2, Rgb{0, 0, 0}, 2.0f}}) {
        SceneObject* surface = emitter(slot, colour, distance, normal);
        surface->rotation[1] = 180;
        updateTransform(*surface);
    }
    expectLitBake();
}

uint32_t fakeTick = 0;
// Moves time by 100 ms at each reading, so the bake sees time pass however fast it really runs.
uint32_t steppingClock() {
    return fakeTick += 100;
}

TEST_F(RadiosityBake, AQuitEndsTheBakeAfterTheCurrentSampleAndSavesNothing) {
    // "savemode" is left at its default, under which a completed bake does write its files;
    // otherwise their absence at the end would prove nothing.
    litQuad(0, "quad");
    run(kNewKind, "cRad");
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "lmsize", {32});
    platform::setWallClockForTesting(&steppingClock);
    // The quit is already waiting when "calc" starts, and the one sample counted below is the one
    // in progress when it is noticed.
    platform::postQuit();
    run(kRadioKind, "calc");
    platform::setWallClockForTesting(nullptr);
    // Takes any request still pending so that it cannot end a later test's bake. The wall clock is
    // put back for the same reason: both are shared by the whole process.
    platform::takeQuitRequest();
    EXPECT_EQ(engine->radiosity->lastSamples, 1);
    EXPECT_EQ(engine->running, 0);
    EXPECT_FALSE(engine->radiosity->record.at(0).complete);
    run(kDeleteKind, "cRadio");
    EXPECT_FALSE(std::filesystem::exists(data.file("quad_00_lite.png")));
    EXPECT_FALSE(std::filesystem::exists(data.file("quad.gfx")));
}

// A clock that moves 250 ms at every reading and notes the window title it is read under.
uint32_t slowTick = 0;
std::vector<std::string> titlesSeen;
platform::PlatformWindow* titledWindow = nullptr;
// The bake reads the clock while it works, which makes the clock a way to look at the title in the
// middle of a bake. titledWindow must be set before this is installed. Four readings make one
// second.
uint32_t slowClock() {
    titlesSeen.push_back(platform::windowTitle(titledWindow));
    return slowTick += 250;
}

TEST_F(RadiosityBake, ProgressIsReportedAboutOnceASecondOnStderrAndInTheTitle) {
    litQuad(0, "quad");
    run(kNewKind, "cRad");
    run(kRadioKind, "savemode", {0});
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "lmsize", {32});
    // The edges of each face are split into 4, giving 15 points per face. The 5 on the common edge
    // are shared: 15 + 15 - 5 = 25 views.
    run(kRadioKind, "polydiv", {3});  // 2 faces x 63 samples, 25 distinct views
    platform::setWindowTitle(engine->window, "scene");
    titledWindow = engine->window;
    titlesSeen.clear();
    slowTick = 0;
    platform::setWallClockForTesting(&slowClock);
    testing::internal::CaptureStderr();
    run(kRadioKind, "calc");
    std::string messages = testing::internal::GetCapturedStderr();
    // Every reading adds 250, so this is the time the bake believes it took, free of the machine's
    // speed.
    const uint32_t elapsed = slowTick;
    platform::setWallClockForTesting(nullptr);

    std::istringstream lines(messages);
    std::string line, last;
    int progress = 0, previousDone = 0;
    const std::regex progressLine(R"(radiosity: (\d+)/126 samples, \d+ s left)");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, progressLine)) {
            ++progress;
            // Each progress line must report more samples than the one before. The closing summary
            // does not fit progressLine, so it is not counted and ends up in last.
            EXPECT_GT(std::stoi(match[1]), previousDone) << line;
            previousDone = std::stoi(match[1]);
        }
        last = line;
    }
    // One line for each whole second that passed, give or take the one the bake ends in.
    EXPECT_GE(progress, int(elapsed / 1000) - 1) << messages;
    EXPECT_LE(progress, int(elapsed / 1000) + 1) << messages;
    // Keeps the two bounds above from being met by a bake too short to report: with elapsed below
    // 2000 the lower one would accept no progress lines at all.
    EXPECT_GE(progress, 2) << messages;
    EXPECT_TRUE(std::regex_match(
        last, std::regex(R"(radiosity: 126 samples \(25 views rendered\) in \d+\.\d s, \d+ samples/s)")))
        << last;
    bool titled = false;
    for (const std::string& title : titlesSeen)
        titled = titled || title.rfind("scene - radiosity: ", 0) == 0;
    EXPECT_TRUE(titled) << "the title shows the progress while the bake runs";
    EXPECT_STREQ(platform::windowTitle(engine->window), "scene") << "and is restored after";
    run(kDeleteKind, "cRadio");
}

TEST_F(RadiosityBake, UnderAFixedStepProgressAndTheQuitKeyGoByRealTime) {
    litQuad(0, "quad");
    platform::startFixedStep(10);
    // The same bake runs twice, first to its end and then with a quit waiting. Both runs capture
    // stderr, and each has its own baker.
    for (bool quit : {false, true}) {
        run(kNewKind, "cRad");
        run(kRadioKind, "savemode", {0});
        run(kRadioKind, "scrsize", {8});
        run(kRadioKind, "lmsize", {32});
        run(kRadioKind, "polydiv", {3});
        slowTick = 0;
        titledWindow = engine->window;
        platform::setWallClockForTesting(&slowClock);
        if (quit) platform::postQuit();
        testing::internal::CaptureStderr();
        run(kRadioKind, "calc");
        std::string messages = testing::internal::GetCapturedStderr();
        platform::setWallClockForTesting(nullptr);
        if (quit) {
            platform::takeQuitRequest();
            // The quit cleared running; it is set again before the baker is deleted and the
            // fixture goes on.
            engine->running = 1;
            EXPECT_EQ(engine->radiosity->lastSamples, 1) << "stopped after the first sample";
        } else {
            EXPECT_NE(messages.find("/126 samples, "), std::string::npos) << messages;
            // A bake timed by the stepped clock would see no time pass and report 0.0 s. The
            // leading space in the next pattern keeps a rate such as 120 samples/s from matching.
            EXPECT_EQ(messages.find("in 0.0 s"), std::string::npos) << messages;
            EXPECT_EQ(messages.find(" 0 samples/s"), std::string::npos) << messages;
        }
        run(kDeleteKind, "cRadio");
    }
    // The fixed step is shared by the process, so it is ended here for the tests that follow.
    platform::stopFixedStep();
}

// A clock that notes the maximum anisotropy of one texture each time it is read.
GLuint watchedTexture = 0;
std::vector<float> anisotropySeen;
uint32_t anisotropyClock() {
    // GL answers for the bound texture only, so the watched one is bound for the query and the
    // earlier binding put back. Without that, the bake would go on drawing with the wrong texture.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, watchedTexture);
    float value = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    anisotropySeen.push_back(value);
    return slowTick += 10;
}

TEST_F(RadiosityBake, SampleViewsFilterWithoutAnisotropyAndTexturesGetItBack) {
    SceneObject* quad = litQuad(0, "quad");
    const int texture = uniformTexture({90, 90, 90});
    const TextureEntry& entry = engine->textures[texture];
    if (!engine->anisotropic) GTEST_SKIP() << "no anisotropic filtering here";
    ASSERT_EQ(entry.anisotropy, 2.0f) << "the start-up filter mode's level, as uploaded";
    materialOf(quad).baseTexture = static_cast<int16_t>(texture);
    run(kNewKind, "cRad");
    run(kRadioKind, "savemode", {0});
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "lmsize", {32});
    watchedTexture = entry.id;
    anisotropySeen.clear();
    platform::setWallClockForTesting(&anisotropyClock);
    run(kRadioKind, "calc");
    platform::setWallClockForTesting(nullptr);
    // The loop below skips the first and last readings, so with two or fewer it would check
    // nothing and pass.
    ASSERT_GT(anisotropySeen.size(), 2u);
    // The first reading is the bake's start, before its views.
    for (size_t i = 1; i + 1 < anisotropySeen.size(); ++i)
        EXPECT_EQ(anisotropySeen[i], 1.0f) << "reading " << i;
    // Asks GL itself, since entry.anisotropy is only the table's note of the level and would not
    // show a texture left at 1.
    glBindTexture(GL_TEXTURE_2D, entry.id);
    float after = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &after);
    EXPECT_EQ(after, entry.anisotropy);
    run(kDeleteKind, "cRadio");
}

TEST_F(RadiosityBake, ParticlesStayStillWhileTheSampleViewsDrawThem) {
    litQuad(0, "quad");
    engine->frameTime = 1000;
    int slot = run(kNewKind, "cParticle", {-1, -1});
    ASSERT_EQ(slot, 0);
    // Takes numbers by value and puts the particle system's slot in front, as the first argument
    // of each particle command.
    auto particle = [&](const char* name, std::vector<float> numbers) {
        numbers.insert(numbers.begin(), float(slot));
        run(kParticleKind, name, numbers);
    };
    particle("total", {8});
    particle("speed", {10});
    particle("direct", {0, 1, 0});
    particle("position", {0, 0, 5});
    particle("active", {1});
    engine->frameTime = 1010;
    drawFrame();  // born
    engine->frameTime = 1020;
    drawFrame();  // and stepped
    const ParticleSystem& system = *particleSystemAt(*engine, slot);
    // system is a reference and follows later changes, so the state to compare with is copied out
    // before the bake.
    const std::vector<Particle> before = system.particles;
    const int32_t cursor = system.emitCursor;
    const int32_t nextUpdate = system.nextUpdateTime;
    ASSERT_FALSE(before.empty());

    engine->frameTime = 2000;  // a step is due in this frame
    run(kNewKind, "cRad");
    run(kRadioKind, "savemode", {0});
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "lmsize", {32});
    run(kRadioKind, "calc");
    // Unchanged particles mean something only if at least one sample view was rendered.
    ASSERT_GT(engine->radiosity->lastViews, 0);
    EXPECT_EQ(system.nextUpdateTime, nextUpdate);
    EXPECT_EQ(system.emitCursor, cursor) << "and gave no new ones life";
    // An ASSERT, because memcmp below reads before.size() particles from both vectors and would
    // run past the end of a shorter one.
    ASSERT_EQ(system.particles.size(), before.size());
    EXPECT_EQ(std::memcmp(system.particles.data(), before.data(), before.size() * sizeof(Particle)), 0)
        << "the sample views drew the particles without moving them";
    // frameTime is still 2000, so this step was due during the bake too; that it happens now shows
    // the sample views held it back.
    drawFrame();
    EXPECT_NE(system.nextUpdateTime, nextUpdate) << "the screen's own pass still steps them";
    run(kDeleteKind, "cRadio");
}

TEST_F(RadiosityBake, ABakedModelLoadsAgainWithItsLightmap) {
    // The object's name is the stem of both saved files and the name createObject loads below.
    // "savemode" is not set, since this test needs the files.
    litQuad(0, "tile");
    setBackground({64, 64, 64});
    run(kNewKind, "cRad");
    run(kRadioKind, "lmsize", {64});
    run(kRadioKind, "scrsize", {8});
    run(kRadioKind, "calc");
    run(kDeleteKind, "cRadio");
    ASSERT_TRUE(std::filesystem::exists(data.file("tile_00_lite.png")));
    ASSERT_TRUE(std::filesystem::exists(data.file("tile.gfx")));
    const std::vector<int32_t> corners = materialOf(objectAt(*engine, 0)).lightmapCoords;
    int slot = createObject(*engine, "tile");
    SceneObject* reloaded = objectAt(*engine, slot);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_EQ(reloaded->groupCount, 1);
    const MeshMaterial& material = materialOf(reloaded);
    EXPECT_EQ(material.lightmapCoords, corners);
    // Also guards the table lookup that follows; the width of 64 there matches the "lmsize" of the
    // bake.
    ASSERT_GT(material.lightMap, 0);
    EXPECT_EQ(engine->textures[material.lightMap].width, 64);
    ImagePixels image;
    ASSERT_TRUE(loadImagePixels(*engine, "tile_00_lite", image));
    // Texel (5, 20) lies inside the first face: 64 scaled by 4, clamped.
    const uint8_t* p = &image.data[(20 * 64 + 5) * image.bytesPerPixel];
    EXPECT_TRUE(sameColour({p[0], p[1], p[2]}, {255, 255, 255}, 0));
}

}  // namespace

// Text, flares and the sky box against plain draws of the same work.
//
//   TextDraw / RawTextArrays: 24 lines of 64 characters in the demo's font through drawText
//     (each call lays its quads out again through the glyph index and the kerning table),
//     and the same quads laid out once beforehand, drawn from one array per line with the
//     same state changes. Goal: within 1.2x.
//   FlaresDepthTested / FlaresUntested: the additive pass with 100 free sprite flares in front
//     of a wall (so every one shows and both draw the same sprites), with the depth read and
//     fades (test 2, every read of the frame in one batch) and drawn over everything (test 0).
//     Goal: within 2 ms.
//   SkyboxDraw / RawSkyQuads: the sky box with the demo's six faces under a turning camera,
//     and the same six textured quads from one vertex array with the same state. Goal: within
//     1.1x. The argument chooses the faces' filtering: 2, the engine's start-up default
//     (trilinear, anisotropy 2), or 1, the bilinear mipmapped filtering Irrlicht uses by
//     default. Built as text_sky_flare_reference_bench (where Irrlicht 1.8 is installed), it also
//     draws Irrlicht's sky box with the same six images at the same window size.
// GL benchmarks need a display (run under xvfb-run -a, LP_NUM_THREADS=0 keeps llvmpipe on the
// measured thread) and end each iteration with glFinish.
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/shared_engine.h"
#include "effects/flare.h"
#include "effects/scene_passes.h"
#include "effects/skybox.h"
#include "effects/text.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "textures/texture_table.h"

#ifdef VELORIN_BENCH_REFERENCE
#include <irrlicht.h>
#endif

namespace {

const std::string kDemoData = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";

// The shared engine reading the demo's data folder, with its font loaded.
Engine* demoEngine() {
    Engine* engine = sharedEngine();
    if (!engine) return nullptr;
    if (engine->dataFolder != kDemoData) {
        engine->dataFolder = kDemoData;
        loadFont(*engine);
    }
    return engine;
}

// --- Text -------------------------------------------------------------------------------

constexpr int kLines = 24;
constexpr float kLineHeight = 20;

std::vector<std::string> textLines() {
    const std::string pangram = "The quick brown fox jumps over the lazy dog. AVATAR To WAVE 0123";
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(pangram.substr(i % 8) + pangram.substr(0, i % 8));
    return lines;
}

void screenProjection(const Engine& engine) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, engine.viewWidth, engine.viewHeight, 0, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
}

void restoreProjection() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void TextDraw(benchmark::State& state) {
    Engine* engine = demoEngine();
    if (!engine || !engine->font) return state.SkipWithError("no display or no demo font");
    const std::vector<std::string> lines = textLines();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screenProjection(*engine);
        for (int i = 0; i < kLines; ++i)
            drawText(*engine, 4, kLineHeight * float(i), 0, 0.6f, 0.6f, lines[i].c_str(), 1, 1,
                     1, 1);
        glFinish();
        restoreProjection();
    }
    state.SetItemsProcessed(state.iterations() * kLines * 64);
}
BENCHMARK(TextDraw)->Unit(benchmark::kMicrosecond);

void RawTextArrays(benchmark::State& state) {
    Engine* engine = demoEngine();
    if (!engine || !engine->font) return state.SkipWithError("no display or no demo font");
    const TextureEntry& image = engine->textures[engine->fontTexture];
    std::vector<std::vector<TextVertex>> quads(kLines);
    const std::vector<std::string> lines = textLines();
    for (int i = 0; i < kLines; ++i)
        layoutText(*engine->font, image.width, image.height, lines[i].c_str(), quads[i]);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screenProjection(*engine);
        for (int i = 0; i < kLines; ++i) {
            glPushMatrix();
            glBindTexture(GL_TEXTURE_2D, image.id);
            glColor4f(1, 1, 1, 1);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glTranslatef(4, kLineHeight * float(i), 0);
            glScalef(0.6f, 0.6f, 1);
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            glInterleavedArrays(GL_T2F_V3F, 0, quads[i].data());
            glDrawArrays(GL_QUADS, 0, GLsizei(quads[i].size()));
            glPopClientAttrib();
            glPopMatrix();
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glFinish();
        restoreProjection();
    }
    state.SetItemsProcessed(state.iterations() * kLines * 64);
}
BENCHMARK(RawTextArrays)->Unit(benchmark::kMicrosecond);

// --- Flares -----------------------------------------------------------------------------

constexpr int kFlares = 100;

// 100 free flares on a 10 x 10 grid 20 units ahead, all with test `test`.
void flareScene(Engine& engine, int test) {
    engine.collections.releaseAll();
    int halo = findTexture(engine, "halo");
    if (halo <= 0) halo = loadTexture(engine, "halo", GL_REPEAT);
    for (int i = 0; i < kFlares; ++i) {
        Flare& flare = *flareAt(engine, createFlare(engine, -1));
        flare.position[0] = float(i % 10) - 4.5f;
        flare.position[1] = float(i / 10) * 0.7f - 3.2f;
        flare.position[2] = -20;
        flare.size = 0.4f;
        flare.textures[0] = static_cast<int16_t>(halo);
        flare.textureCount = 1;
        setFlareOcclusionTest(flare, test);
        flare.active = 1;
    }
}

// A wall across the view 30 units ahead, behind the flares, written into the depth buffer.
void drawWall() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(0.2f, 0.2f, 0.3f);
    glBegin(GL_QUADS);
    glVertex3f(-40, -40, -30);
    glVertex3f(40, -40, -30);
    glVertex3f(40, 40, -30);
    glVertex3f(-40, 40, -30);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void flareFrames(benchmark::State& state, int test) {
    Engine* engine = demoEngine();
    if (!engine) return state.SkipWithError("no display");
    flareScene(*engine, test);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        applyCameraTransform(*engine);
        drawWall();
        additivePass(*engine);
        glFinish();
    }
    state.counters["flares"] = kFlares;
    engine->collections.releaseAll();
}

void FlaresDepthTested(benchmark::State& state) {
    flareFrames(state, 2);
}
BENCHMARK(FlaresDepthTested)->Unit(benchmark::kMicrosecond);

void FlaresUntested(benchmark::State& state) {
    flareFrames(state, 0);
}
BENCHMARK(FlaresUntested)->Unit(benchmark::kMicrosecond);

// --- Sky box ----------------------------------------------------------------------------

const char* const kSkyFaceNames[kSkyFaceCount] = {"top", "bottom", "left",
                                                  "right", "back", "front"};  // ORDER SkyFace

// The sky box with the demo's faces, filtered as `anisotropy` chooses (see the top).
Skybox* skyScene(Engine& engine, float anisotropy) {
    engine.collections.releaseAll();
    createSkybox(engine);
    Skybox* skybox = skyboxOf(engine);
    if (!setSkyTextures(*skybox, "sky")) return nullptr;
    skybox->active = 1;
    for (int16_t face : skybox->faces) {
        glBindTexture(GL_TEXTURE_2D, textureName(engine, face));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        if (anisotropy <= 1)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    }
    return skybox;
}

// The camera turns a little every frame, so no two frames are alike.
void turnCamera(Engine& engine, long frame) {
    engine.cameraRotation[0] = 10;
    engine.cameraRotation[1] = float(frame % 360);
}

void SkyboxDraw(benchmark::State& state) {
    Engine* engine = demoEngine();
    if (!engine) return state.SkipWithError("no display");
    Skybox* skybox = skyScene(*engine, float(state.range(0)));
    if (!skybox) return state.SkipWithError("the demo's sky faces did not load");
    long frame = 0;
    for (auto _ : state) {
        turnCamera(*engine, frame++);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        applyCameraTransform(*engine);
        drawSkybox(*skybox);
        glFinish();
    }
    engine->collections.releaseAll();
    state.counters["width"] = engine->viewWidth;
    state.counters["height"] = engine->viewHeight;
}
BENCHMARK(SkyboxDraw)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

// The six faces as one array of quads around the eye, each face's texture bound before it.
void RawSkyQuads(benchmark::State& state) {
    Engine* engine = demoEngine();
    if (!engine) return state.SkipWithError("no display");
    Skybox* skybox = skyScene(*engine, float(state.range(0)));
    if (!skybox) return state.SkipWithError("the demo's sky faces did not load");
    const float a = float(skybox->halfSize);
    // x, y, z and s, t per corner; faces wound clockwise seen from inside, as the sky box's.
    const float corners[kSkyFaceCount][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
        {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
        {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
    };
    const float st[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    std::vector<float> vertices;
    for (const auto& face : corners)
        for (int k = 0; k < 4; ++k)
            vertices.insert(vertices.end(), {st[k][0], st[k][1], face[k][0] * a,
                                             face[k][1] * a, face[k][2] * a});
    GLuint names[kSkyFaceCount];
    for (int face = 0; face < kSkyFaceCount; ++face)
        names[face] = textureName(*engine, skybox->faces[face]);
    long frame = 0;
    for (auto _ : state) {
        turnCamera(*engine, frame++);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFrontFace(GL_CW);
        glEnable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(engine->cameraRotation[0], 1, 0, 0);
        glRotatef(engine->cameraRotation[1], 0, 1, 0);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glInterleavedArrays(GL_T2F_V3F, 0, vertices.data());
        for (int face = 0; face < kSkyFaceCount; ++face) {
            glBindTexture(GL_TEXTURE_2D, names[face]);
            glDrawArrays(GL_QUADS, 4 * face, 4);
        }
        glPopClientAttrib();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CCW);
        glFinish();
    }
    engine->collections.releaseAll();
}
BENCHMARK(RawSkyQuads)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef VELORIN_BENCH_REFERENCE
// Irrlicht's sky box with the demo's six faces, its camera turning as ours, at the engine's
// window size; no swap, as ours.
void IrrlichtSkybox(benchmark::State& state) {
    using namespace irr;
    Engine* engine = sharedEngine();
    SIrrlichtCreationParameters parameters;
    parameters.DriverType = video::EDT_OPENGL;
    parameters.WindowSize = core::dimension2d<u32>(engine ? engine->viewWidth : 640,
                                                   engine ? engine->viewHeight : 480);
    parameters.Bits = 24;
    parameters.Vsync = false;
    parameters.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(parameters);
    if (!device) return state.SkipWithError("Irrlicht has no OpenGL device here");
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* scene = device->getSceneManager();
    auto face = [&](const char* name) {
        return driver->getTexture((kDemoData + "sky_" + name + ".png").c_str());
    };
    video::ITexture* top = face("top");
    if (!top) {
        device->drop();
        return state.SkipWithError("Irrlicht could not read the demo's sky faces");
    }
    // Irrlicht's z points into the screen: its front is our front face, its back our back.
    scene->addSkyBoxSceneNode(top, face("bottom"), face("left"), face("right"), face("front"),
                              face("back"));
    scene::ICameraSceneNode* camera = scene->addCameraSceneNode();
    camera->setFOV((engine ? engine->fieldOfView : 60.0f) * core::DEGTORAD);
    camera->setNearValue(1);
    camera->setFarValue(8000);
    long frame = 0;
    for (auto _ : state) {
        float yaw = float(frame++ % 360);
        core::vector3df ahead(0, 0, 1);
        ahead.rotateYZBy(-10);
        ahead.rotateXZBy(-yaw);
        camera->setTarget(ahead);
        device->run();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        scene->drawAll();
        glFinish();
    }
    device->drop();
}
BENCHMARK(IrrlichtSkybox)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

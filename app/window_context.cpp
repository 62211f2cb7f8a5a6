// Window creation: the window with its GL context, the default GL state, and what a new
// context needs before the first frame (extensions, view, textures, font, programs).
#include "app/window_context.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cstdio>

#include "app/letterbox.h"
#include "effects/programs.h"
#include "effects/text.h"
#include "engine/engine.h"
#include "engine/extensions.h"
#include "motion/view.h"
#include "platform/report.h"
#include "platform/window.h"
#include "textures/texture_table.h"

// Needs a current context. A new context starts from GL's own defaults, so this must run again for
// each one made.
void setDefaultGlState() {
    // Clockwise triangles are the front here, the reverse of GL's default. With back faces culled,
    // counter-clockwise meshes vanish unless the pass that draws them switches the winding, as
    // drawRaw() in bench/bench_scene.h does.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT, GL_FILL);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // Fragments at equal depth pass, so a second pass over the same geometry still shows; GL's
    // default, GL_LESS, would drop it.
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClearStencil(0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_AUTO_NORMAL);
    // Rescales normals to unit length after the modelview transform; without it a scaled object
    // would be lit too brightly or too darkly.
    glEnable(GL_NORMALIZE);
    glLineWidth(1.0f);
}

bool isSoftwareRasteriser(const std::string& renderer) {
    static const char* const kSoftwareRenderers[] = {"llvmpipe", "softpipe", "swrast",
                                                     "software rasterizer"};
    std::string lower = renderer;
    // The cast to unsigned char is required: tolower is undefined for negative values other than
    // EOF, which a plain char above 127 can give.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : kSoftwareRenderers)
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

int chooseSamples(const std::string& renderer, int requestedSamples, int defaultSamples) {
    // 0 counts as a request. With a default of 2, llvmpipe gets 0 samples when the request is -1,
    // but 4 when the request is 4.
    if (requestedSamples >= 0) return requestedSamples;
    return isSoftwareRasteriser(renderer) ? 0 : defaultSamples;
}

namespace {
// The window with `samples` samples, or without them when the driver refuses (`samples` then
// becomes 0); the context is current on success.
bool openWindow(Engine& engine, int& samples) {
    platform::WindowRequest request{engine.windowX,
                                    engine.windowY,
                                    engine.viewWidth,
                                    engine.viewHeight,
                                    engine.fullscreenWindow != 0,
                                    samples,
                                    engine.windowTitle.c_str()};
    int asked = samples;
    engine.window = platform::createGLWindow(request, samples);
    if (engine.window && samples != asked) {
        platform::verboseLog(
            "window", std::to_string(asked) + " samples per pixel refused; multisampling off");
    }
    return engine.window && platform::makeCurrent(engine.window);
}

std::string rendererName() {
    const GLubyte* renderer = glGetString(GL_RENDERER);
    // glGetString gives null on failure, and building a std::string from null is undefined.
    return renderer ? reinterpret_cast<const char*>(renderer) : "";
}
}  // namespace

bool createWindowAndContext(Engine& engine, int16_t y, int16_t x, int16_t height, int16_t width,
                            bool hidden, int requestedSamples) {
    engine.windowY = y;
    engine.windowX = x;
    engine.viewHeight = height;
    engine.viewWidth = width;
    if (!platform::initVideo()) return false;

    // The renderer is known only once a context exists: a software rasteriser asked for
    // multisampling without --samples gets its window made again without it (the window is
    // still hidden, so nobody sees the swap).
    int asked = requestedSamples >= 0 ? requestedSamples : engine.multisampleSamples;
    int samples = asked;
    if (!openWindow(engine, samples)) return false;
    std::string renderer = rendererName();
    int chosen = chooseSamples(renderer, requestedSamples, asked);
    if (chosen < samples) {
        platform::verboseLog("window", renderer +
                                           " is a software rasteriser: multisampling off "
                                           "(--samples N asks for it)");
        platform::releaseCurrent();
        platform::destroyGLWindow(engine.window);
        engine.window = nullptr;
        samples = chosen;
        if (!openWindow(engine, samples)) return false;
    }
    engine.multisampleSamples = samples;
    engine.multisample = samples > 0 ? 1 : 0;
    if (engine.fullscreenWindow) {
        int w = 0, h = 0;
        platform::windowSize(engine.window, w, h);
        engine.windowX = engine.windowY = 0;
        engine.viewWidth = static_cast<int16_t>(w);
        engine.viewHeight = static_cast<int16_t>(h);
        if (engine.letterboxed) {
            int screenWidth = 0, screenHeight = 0, sceneWidth = width, sceneHeight = height;
            platform::clientSize(engine.window, screenWidth, screenHeight);
            fitSceneToScreen(sceneWidth, sceneHeight, screenWidth, screenHeight);
            if (sceneWidth != width || sceneHeight != height) {
                std::fprintf(stderr,
                             "velorin: --size %dx%d is larger than the screen (%dx%d): the "
                             "scene is drawn at %dx%d instead, letterboxed\n",
                             width, height, screenWidth, screenHeight, sceneWidth, sceneHeight);
            }
            engine.viewWidth = static_cast<int16_t>(sceneWidth);
            engine.viewHeight = static_cast<int16_t>(sceneHeight);
        }
    }
    engine.glContext = true;

    setDefaultGlState();
    loadExtensions(engine);
    platform::setSwapInterval(engine.vsync);  // unsupported under some servers: not fatal
    applyFog(engine);
    resize(engine, 0, -1, -1);

    freeAllTextures(engine);
    // Entry 0 stands for "no texture"; the font normally takes it. Keep it reserved even
    // without a font, so the first texture a script loads never reads as "none".
    reserveNoTextureEntry(engine);
    loadFont(engine);
    createBuiltinPrograms(engine);

    engine.frameDelay = 0;
    engine.fpsFrames = 0;
    engine.fps = 0;
    if (!hidden) platform::showWindow(engine.window);
    // A show on a screen of its own has no use for the pointer; "scene pointer (1)" brings it back.
    engine.pointerShown = engine.kiosk || engine.fullscreenWindow ? 0 : 1;
    platform::showPointer(engine.pointerShown);
    return true;
}

void destroyWindowAndContext(Engine& engine) {
    releaseLetterbox(engine);
    platform::releaseCurrent();
    platform::destroyGLWindow(engine.window);
    engine.window = nullptr;
    engine.glContext = false;
}

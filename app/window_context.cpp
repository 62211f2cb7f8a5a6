// Window creation and the GL state that follows the Engine's settings: viewport and
// projection, linear fog whose colour is always the background colour, and the clear colour.
#include "app/window_context.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>

#include "app/engine.h"
#include "app/extensions.h"
#include "effects/programs.h"
#include "effects/text.h"
#include "objects/scene_object.h"
#include "platform/report.h"
#include "platform/window.h"
#include "textures/texture_table.h"

void setDefaultGlState() {
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT, GL_FILL);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClearStencil(0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glLineWidth(1.0f);
}

bool isSoftwareRasteriser(const std::string& renderer) {
    static const char* const kSoftwareRenderers[] = {"llvmpipe", "softpipe", "swrast",
                                                     "software rasterizer"};
    std::string lower = renderer;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : kSoftwareRenderers)
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

int chooseSamples(const std::string& renderer, int requestedSamples, int defaultSamples) {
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
    return true;
}

void destroyWindowAndContext(Engine& engine) {
    platform::releaseCurrent();
    platform::destroyGLWindow(engine.window);
    engine.window = nullptr;
    engine.glContext = false;
}

void markObjectsDirty(Engine& engine) {
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot)
        if (SceneObject* object = objectAt(engine, slot)) object->dirty = 1;
}

void setProjection(Engine& engine, float fov, float nearDistance, float farDistance) {
    engine.fieldOfView = fov == 0.0f ? 60.0f : fov;
    engine.nearPlane = nearDistance < 1.0f ? 1.0f : nearDistance;
    engine.farPlane = farDistance;
    if (engine.glContext) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        float aspect = static_cast<float>(engine.viewWidth) /
                       static_cast<float>(engine.viewHeight > 0 ? engine.viewHeight : 1);
        gluPerspective(engine.fieldOfView, aspect, engine.nearPlane, engine.farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    markObjectsDirty(engine);
}

void resize(Engine& engine, float aspect, int32_t width, int32_t height) {
    if (engine.glContext) platform::makeCurrent(engine.window);
    if (width != -1 && height != -1) {
        engine.viewWidth = static_cast<int16_t>(width);
        engine.viewHeight = static_cast<int16_t>(height);
    } else if (!engine.fullscreenWindow && engine.window) {
        int w = 0, h = 0;
        platform::clientSize(engine.window, w, h);
        engine.viewWidth = static_cast<int16_t>(w);
        engine.viewHeight = static_cast<int16_t>(h);
    }
    if (engine.glContext) {
        applyView(engine, aspect, engine.viewWidth, engine.viewHeight);
        glGetIntegerv(GL_VIEWPORT, engine.viewport);
    }
    markObjectsDirty(engine);
}

void applyView(const Engine& engine, float aspect, int32_t width, int32_t height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (engine.orthographic) {
        // y grows downwards: the origin is the top-left corner of the view
        glOrtho(0, engine.viewWidth, engine.viewHeight, 0, engine.nearPlane, engine.farPlane);
    } else {
        double ratio = aspect != 0.0f
                           ? aspect
                           : static_cast<double>(engine.viewWidth) /
                                 static_cast<double>(engine.viewHeight > 0 ? engine.viewHeight : 1);
        gluPerspective(engine.fieldOfView, ratio, engine.nearPlane, engine.farPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void applyFog(Engine& engine) {
    setProjection(engine, engine.fieldOfView, engine.nearPlane, engine.farPlane);
    const float* c = engine.backgroundColor;
    if (engine.fogStart == engine.fogEnd) {
        engine.fogOn = 0;
        if (engine.glContext) glDisable(GL_FOG);
    } else {
        engine.fogOn = 1;
        if (engine.glContext) {
            GLfloat fogColor[4] = {c[0], c[1], c[2], 0.0f};
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, engine.fogStart);
            glFogf(GL_FOG_END, engine.fogEnd);
            glFogf(GL_FOG_DENSITY, 0.035f);
            glFogfv(GL_FOG_COLOR, fogColor);
            glHint(GL_FOG_HINT, GL_DONT_CARE);
            glEnable(GL_FOG);
        }
    }
    if (engine.glContext) {
        glClearColor(c[0], c[1], c[2], 0.0f);
        glClearStencil(0);
    }
}

void setBackgroundColor(Engine& engine, float r, float g, float b, float a) {
    engine.backgroundColor[0] = r;
    engine.backgroundColor[1] = g;
    engine.backgroundColor[2] = b;
    engine.backgroundColor[3] = a;
    if (engine.glContext) glClearColor(r, g, b, a);
    if (engine.fogOn) applyFog(engine);
}

void setFogColor(Engine& engine, float r, float g, float b) {
    setBackgroundColor(engine, r, g, b, 0.0f);
}

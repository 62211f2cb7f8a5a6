// The engine on a real window and GL context (run under a display, e.g. Xvfb).
#include <FreeImage.h>
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/main_loop.h"
#include "app/window_context.h"
#include "engine/engine.h"
#include "gl/started_engine.h"
#include "motion/view.h"
#include "platform/window.h"

namespace {

// FreeImage's byte channels are widened to int here, so the tests can compare them with plain
// numbers.
struct Pixel {
    int r, g, b;
};

// Loads a saved screenshot and returns its size and the pixel at (x, y) from the bottom.
bool readPng(const std::string& path, int& width, int& height, int x, int y, Pixel& pixel) {
    // A missing or unreadable file yields null, and the function then returns false with the
    // outputs untouched. FreeImage counts rows from the bottom, as OpenGL does, so y needs no
    // flipping.
    FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!image) return false;
    width = static_cast<int>(FreeImage_GetWidth(image));
    height = static_cast<int>(FreeImage_GetHeight(image));
    RGBQUAD colour;
    FreeImage_GetPixelColor(image, x, y, &colour);
    pixel = {colour.rgbRed, colour.rgbGreen, colour.rgbBlue};
    FreeImage_Unload(image);
    return true;
}

class EngineWindow : public StartedEngine {
  protected:
    // Draws frames until one is drawn (the regulation may turn calls away).
    void drawOneFrame() {
        // Stops at the first call that returns non-zero. The limit of 100 calls keeps a window
        // that never draws from hanging the test; the caller's own checks then fail instead.
        for (int i = 0; i < 100 && renderFrame() == 0; ++i) {
        }
    }
};

TEST_F(EngineWindow, StartsWithTheStartUpSettingsAndTheDefaultGlState) {
    EXPECT_EQ(engine->running, 1);
    EXPECT_TRUE(engine->glContext);
    EXPECT_EQ(engine->dataFolder, data.path());
    EXPECT_FLOAT_EQ(engine->fieldOfView, 40.0f);
    EXPECT_EQ(engine->mouseCamera, 1);
    EXPECT_GT(engine->viewWidth, 0);
    EXPECT_EQ(engine->viewport[2], engine->viewWidth);
    EXPECT_EQ(engine->viewport[3], engine->viewHeight);
    // Compares two truth values: the multisample flag must be zero exactly when the sample count
    // is zero, whichever the driver gave.
    EXPECT_EQ(engine->multisampleSamples == 0, engine->multisample == 0);
    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_FLAT);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(engine->textures[0].inUse, 1) << "entry 0 stays reserved for 'no texture'";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EngineWindow, ScreenshotOfAKnownClearColourHasTheViewSizeAndColour) {
    setBackgroundColor(*engine, 1.0f, 0.5f, 0.0f, 0.0f);
    // The request has to be pending before the frame is drawn, because the check below reads the
    // file that this frame leaves in the data folder.
    engine->screenshotPending = 1;
    drawOneFrame();
    int width = 0, height = 0;
    Pixel pixel{};
    ASSERT_TRUE(readPng(data.file("screen1.png"), width, height, 3, 3, pixel));
    EXPECT_EQ(width, engine->viewWidth);
    EXPECT_EQ(height, engine->viewHeight);
    EXPECT_EQ(pixel.r, 255);
    // 0.5 of 255 is 127.5, which a driver may store as 127 or 128, hence the tolerance of one.
    EXPECT_NEAR(pixel.g, 128, 1);
    EXPECT_EQ(pixel.b, 0);
}

TEST_F(EngineWindow, ProjectionAndFogFollowTheSettings) {
    // Neither of the first two values is kept: a field of view of 0 becomes 60, and a near plane
    // of 0.5 becomes 1.
    setProjection(*engine, 0.0f, 0.5f, 500.0f);
    EXPECT_FLOAT_EQ(engine->fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(engine->nearPlane, 1.0f);
    engine->fogStart = 10;
    engine->fogEnd = 100;
    applyFog(*engine);
    EXPECT_EQ(engine->fogOn, 1);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    setFogColor(*engine, 0.25f, 0.5f, 0.75f);
    GLfloat fog[4], clear[4];
    glGetFloatv(GL_FOG_COLOR, fog);
    // Setting the fog colour must also set the clear colour, so both are read back from GL.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(fog[2], 0.75f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f) << "the clear alpha is 0 after a colour change";
    // With the end equal to the start (10 and 10) the fog has no range left, and applyFog must
    // switch it off again.
    engine->fogEnd = 10;
    applyFog(*engine);
    EXPECT_EQ(engine->fogOn, 0);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(EngineWindow, ExplicitSizeSetsTheViewportAndOrthographicPutsTheOriginTopLeft) {
    resize(*engine, 0, 320, 200);
    EXPECT_EQ(engine->viewWidth, 320);
    EXPECT_EQ(engine->viewport[2], 320);
    EXPECT_EQ(engine->viewport[3], 200);
    engine->orthographic = 1;
    // The same size is applied again so that the projection is rebuilt with the orthographic flag
    // set.
    resize(*engine, 0, 320, 200);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The matrix is column-major: element 5 scales y, and 12 and 13 are the x and y translation.
    // The point (0, 0) therefore lands at (-1, 1), the top left corner of clip space.
    EXPECT_LT(projection[5], 0.0f) << "y grows downwards";
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
    EXPECT_FLOAT_EQ(projection[13], 1.0f);
    engine->fullscreenWindow = 1;
    // Outside this mode -1 asks for the window's own size, as the last case of the next test
    // shows.
    resize(*engine, 0, -1, -1);
    EXPECT_EQ(engine->viewWidth, 320) << "a fullscreen window keeps its view size";
}

// The scene's "size" never makes a view larger than the window, whose pixels beyond its edge
// screenshots would read as undefined (black); smaller sizes and -1 stay as they are.
TEST_F(EngineWindow, SceneSizeIsCappedToTheWindow) {
    int width = 0, height = 0;
    // The expected sizes come from the real client area, as the display may not grant a fixed
    // size.
    platform::clientSize(engine->window, width, height);
    ASSERT_GT(width, 0);
    struct Case {
        float width, height;
        int viewWidth, viewHeight;
    } cases[] = {
        {320, 200, 320, 200},
        {float(width) + 80, float(height) - 80, width, height - 80},
        {5000, 5000, width, height},
        {-1, -1, width, height},
    };
    // Each axis is capped on its own. In a 640 by 480 window the second case asks for 720 by 400
    // and gets 640 by 400.
    for (const Case& c : cases) {
        run(0, "size", {c.width, c.height});
        EXPECT_EQ(engine->viewWidth, c.viewWidth) << c.width << "x" << c.height;
        EXPECT_EQ(engine->viewHeight, c.viewHeight) << c.width << "x" << c.height;
        EXPECT_EQ(engine->viewport[2], c.viewWidth);
        EXPECT_EQ(engine->viewport[3], c.viewHeight);
    }
}

TEST_F(EngineWindow, SecondStartUpIsRefused) {
    StartOptions options;
    options.dataFolder = data.path();
    // The fixture's engine is already running, so the call must fail and leave that same engine in
    // place.
    EXPECT_FALSE(startUp(options));
    EXPECT_EQ(theEngine(), engine);
}

TEST_F(EngineWindow, ScreenshotKeyThroughTheEventPathThenQuitKeyEndsTheLoop) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_g;
    // SDL copies the event into its queue, so the same struct can be altered and pushed again
    // below.
    SDL_PushEvent(&key);
    EXPECT_EQ(runMainLoop(3), 3);
    int width = 0, height = 0;
    Pixel pixel{};
    ASSERT_TRUE(readPng(data.file("screen1.png"), width, height, 0, 0, pixel));
    EXPECT_EQ(width, engine->viewWidth);
    EXPECT_EQ(engine->inputState, 71);
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    // The large count is only an upper bound; the quit key is expected to end the loop long before
    // it.
    runMainLoop(1000000);
    EXPECT_EQ(engine->running, 0);
}

// The context's multisample buffers: none by default on a software rasteriser (where they
// cost several times an empty frame), and the count given with --samples where the driver
// offers it; 0 always turns them off.
TEST(EngineSamples, FollowTheRendererAndTheCommandLine) {
    TempFolder data{"gl_samples"};
    for (int requested : {-1, 4, 0}) {
        SCOPED_TRACE(requested);
        StartOptions options;
        options.dataFolder = data.path();
        options.hidden = true;
        options.samples = requested;
        ASSERT_TRUE(startUp(options)) << SDL_GetError();
        Engine* engine = theEngine();
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // glGetString may return null, so the name is tested before it is examined.
        bool software = renderer && isSoftwareRasteriser(renderer);
        GLint buffers = -1, samples = -1;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        glGetIntegerv(GL_SAMPLES, &samples);
        // A default start on a hardware renderer matches none of these branches, since its sample
        // count is up to the engine and driver.
        if (requested == 0 || (requested == -1 && software)) {
            EXPECT_EQ(buffers, 0) << renderer;
            EXPECT_EQ(engine->multisampleSamples, 0);
            EXPECT_EQ(engine->multisample, 0);
        } else if (requested == 4 && engine->multisampleSamples == 4) {
            EXPECT_EQ(buffers, 1) << renderer;
            // GL may provide more samples than were asked for, so 4 is a minimum here.
            EXPECT_GE(samples, 4);
            EXPECT_EQ(engine->multisample, 1);
        } else if (requested == 4) {
            EXPECT_EQ(engine->multisampleSamples, 0) << "a refused count leaves none";
            EXPECT_EQ(buffers, 0);
        }
        // The engine must be gone before the next round, because startUp refuses while one exists.
        shutDown();
    }
}

TEST(EngineTitle, IsTestUnlessOneIsGiven) {
    TempFolder data{"gl_title"};
    for (const char* title : {"", "Hall 3"}) {
        StartOptions options;
        options.dataFolder = data.path();
        options.hidden = true;
        options.title = title;
        ASSERT_TRUE(startUp(options)) << SDL_GetError();
        // An empty title has the terminating zero as its first character, which selects "Test".
        EXPECT_STREQ(platform::windowTitle(theEngine()->window), *title ? title : "Test");
        shutDown();
    }
}

TEST(EngineShutDown, IsSafeWithoutAnEngine) {
    shutDown();
    EXPECT_EQ(theEngine(), nullptr);
}

}  // namespace

// Letterboxing (--fullscreen with --size): the rectangle of the scene's shape on the screen,
// the picture scaled into it between black bars, and mouse positions in scene pixels.
#include "app/letterbox.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/main_loop.h"
#include "engine/engine.h"
#include "motion/view.h"
#include "platform/window.h"
#include "support/temp_folder.h"

namespace {

TEST(Letterbox, TheScenesShapeCentredOnTheScreen) {
    struct Case {
        int sceneWidth, sceneHeight, screenWidth, screenHeight;
        ScreenRect expected;
    };
    // The tighter dimension fills the screen and the other follows the scene's shape, with the
    // leftover halved. For 1920x1080 on 1024x768 the width binds: 1024 * 1080 / 1920 = 576 rows,
    // leaving 192, so y is 96. In the last case 1000 * 100 / 333 = 300.3 becomes 300 rows, and
    // half of the 701 left becomes 350.
    const Case cases[] = {
        {1920, 1080, 1024, 768, {0, 96, 1024, 576}},     // 16:9 on 4:3: bars above and below
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080}},   // 4:3 on 16:9: bars beside
        {800, 600, 1600, 1200, {0, 0, 1600, 1200}},      // the same shape: no bars
        {1000, 1000, 1280, 1024, {128, 0, 1024, 1024}},  // square
        {333, 100, 1000, 1001, {0, 350, 1000, 300}},     // rounded to pixels
    };
    for (const Case& c : cases) {
        ScreenRect r = letterboxRect(c.sceneWidth, c.sceneHeight, c.screenWidth, c.screenHeight);
        EXPECT_EQ(r.x, c.expected.x) << c.sceneWidth << "x" << c.sceneHeight;
        EXPECT_EQ(r.y, c.expected.y) << c.sceneWidth << "x" << c.sceneHeight;
        EXPECT_EQ(r.width, c.expected.width) << c.sceneWidth << "x" << c.sceneHeight;
        EXPECT_EQ(r.height, c.expected.height) << c.sceneWidth << "x" << c.sceneHeight;
    }
    // The size is changed in place, so both variables are set again before the second call.
    int width = 1920, height = 1080;
    fitSceneToScreen(width, height, 1024, 768);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 576) << "larger than the screen: the largest of its shape";
    width = 640, height = 480;
    fitSceneToScreen(width, height, 1024, 768);
    EXPECT_EQ(width, 640) << "a size that fits stays";
}

// Starts a whole engine for each test. The screen size comes from the display, so expectations are
// worked out from rect rather than written as fixed pixels.
class LetterboxedEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        StartOptions options;
        options.dataFolder = data.path();
        options.hidden = true;
        options.fullscreen = true;
        options.width = 160;  // 2:1 on whatever screen the display has
        options.height = 80;
        // A fatal failure here skips the test body, but gtest still calls TearDown, so shutDown
        // also runs after a failed start.
        ASSERT_TRUE(startUp(options)) << SDL_GetError();
        engine = theEngine();
        platform::clientSize(engine->window, screenWidth, screenHeight);
        rect = letterboxRect(160, 80, screenWidth, screenHeight);
    }
    void TearDown() override { shutDown(); }
    TempFolder data{"letterbox"};
    Engine* engine = nullptr;
    int screenWidth = 0, screenHeight = 0;
    ScreenRect rect{};
};

TEST_F(LetterboxedEngine, DrawsAtTheAskedSizeAndShowsItScaledBetweenBlackBars) {
    ASSERT_TRUE(engine->letterboxed);
    EXPECT_EQ(engine->viewWidth, 160);
    EXPECT_EQ(engine->viewHeight, 80);
    ASSERT_GT(screenWidth, 0);
    setBackgroundColor(*engine, 0, 0, 1, 0);
    drawFrameContents(*engine);
    presentLetterboxed(*engine);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<unsigned char> pixels(std::size_t(screenWidth) * screenHeight * 3);
    // Rows are indexed below as exactly screenWidth * 3 bytes. GL's default alignment of 4 would
    // pad a 1366-pixel row from 4098 to 4100 bytes, shifting every later row and writing past the
    // vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, screenWidth, screenHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL returns the bottom row first, so y counts upwards here, as rect.y does. The + 2 picks
    // blue, the one channel that tells this scene from a black bar.
    auto blueAt = [&](int x, int y) { return pixels[(std::size_t(y) * screenWidth + x) * 3 + 2]; };
    EXPECT_GT(blueAt(screenWidth / 2, screenHeight / 2), 250) << "the scene in the middle";
    EXPECT_GT(blueAt(rect.x + 1, rect.y + 1), 250) << "the rectangle's corner";
    EXPECT_GT(blueAt(rect.x + rect.width - 2, rect.y + rect.height - 2), 250);
    // Which bars exist depends on the display: a screen narrower than 2:1 has them above and
    // below, a wider one at the sides. The guard also keeps rect.y - 2 from going negative.
    if (rect.y > 1) {
        EXPECT_EQ(blueAt(screenWidth / 2, rect.y - 2), 0) << "bar below";
        EXPECT_EQ(blueAt(screenWidth / 2, rect.y + rect.height + 1), 0) << "bar above";
    }
    if (rect.x > 1) {
        EXPECT_EQ(blueAt(rect.x - 2, screenHeight / 2), 0) << "bar left";
        EXPECT_EQ(blueAt(rect.x + rect.width + 1, screenHeight / 2), 0) << "bar right";
    }
    EXPECT_EQ(engine->viewport[2], 160) << "the view is the scene's again for the next frame";
}

TEST_F(LetterboxedEngine, MousePositionsAreInScenePixels) {
    // Window positions count down from the top while rect.y counts up from the bottom, so the bar
    // above has to be worked out. It can differ from rect.y by a row when the leftover is odd.
    int top = screenHeight - rect.y - rect.height;
    struct Case {
        int windowX, windowY, sceneX, sceneY;
    };
    const Case cases[] = {
        {rect.x, top, 0, 0},
        {rect.x + rect.width / 2, top + rect.height / 2, 80, 40},
        {rect.x + rect.width, top + rect.height, 160, 80},
    };
    for (const Case& c : cases) {
        // The call overwrites x and y with the scene position, so each case needs fresh copies. On
        // a 1024-pixel-wide rectangle, 512 pixels from its left edge becomes 512 * 160 / 1024 =
        // 80.
        int16_t x = static_cast<int16_t>(c.windowX), y = static_cast<int16_t>(c.windowY);
        windowToScenePosition(*engine, x, y);
        EXPECT_NEAR(x, c.sceneX, 1) << c.windowX << ", " << c.windowY;
        EXPECT_NEAR(y, c.sceneY, 1) << c.windowX << ", " << c.windowY;
    }
}

}  // namespace

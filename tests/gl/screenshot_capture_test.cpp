// Screenshots on a real GL context (run under Xvfb): the frame about to be presented is saved
// from the back buffer as a PNG of the viewport's size, upright and in the right colours.
#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "gl/shared_gl_window.h"
#include "platform/window.h"
#include "support/temp_folder.h"
#include "textures/screenshot.h"

namespace {

struct Rgb {
    int r, g, b;
};

// The pixel at (x, y) of a saved picture, y = 0 at the bottom.
Rgb pixelAt(FIBITMAP* image, int x, int y) {
    const BYTE* pixel = FreeImage_GetScanLine(image, y) + x * 3;
    return {pixel[FI_RGBA_RED], pixel[FI_RGBA_GREEN], pixel[FI_RGBA_BLUE]};
}

class ScreenshotGl : public SharedGlWindow<160, 120> {
  protected:
    void SetUp() override {
        SharedGlWindow::SetUp();
        if (HasFatalFailure()) return;
        engine = engineOnWindow(folder.path());
        glDisable(GL_SCISSOR_TEST);
        glDrawBuffer(GL_BACK);
    }

    // Clears the viewport to `colour` with a red block of 10 x 5 pixels at its bottom left.
    void drawFrame(int width, int height, Rgb colour) {
        glViewport(0, 0, width, height);
        glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 10, 5);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    // One frame of the frame function: draw, save a pending screenshot, swap.
    void presentFrame(int width, int height, Rgb colour) {
        drawFrame(width, height, colour);
        savePendingScreenshot(*engine);
        platform::swapBuffers(window);
    }

    TempFolder folder{"screenshot_gl"};
    std::unique_ptr<Engine> engine;
};

TEST_F(ScreenshotGl, SavesTheViewportOfTheNextPresentedFrameUpright) {
    presentFrame(101, 37, {0, 255, 0});  // shown before the request: must not be saved
    EXPECT_EQ(saveScreenshot(*engine), 1);
    // An odd width pads every row (101 x 3 = 303 bytes to 304).
    presentFrame(101, 37, {51, 102, 204});
    EXPECT_EQ(engine->screenshotPending, 0);

    FIBITMAP* image = FreeImage_Load(FIF_PNG, folder.file("screen1.png").c_str(), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(image), 101u);
    EXPECT_EQ(FreeImage_GetHeight(image), 37u);
    EXPECT_EQ(FreeImage_GetBPP(image), 24u);
    struct Probe {
        int x, y;
        Rgb expected;
    };
    const Probe probes[] = {
        {0, 0, {255, 0, 0}},    {9, 4, {255, 0, 0}},       {10, 0, {51, 102, 204}},
        {0, 5, {51, 102, 204}}, {100, 36, {51, 102, 204}}, {50, 20, {51, 102, 204}},
    };
    for (const Probe& p : probes) {
        Rgb got = pixelAt(image, p.x, p.y);
        EXPECT_EQ(got.r, p.expected.r) << p.x << "," << p.y;
        EXPECT_EQ(got.g, p.expected.g) << p.x << "," << p.y;
        EXPECT_EQ(got.b, p.expected.b) << p.x << "," << p.y;
    }
    FreeImage_Unload(image);
}

TEST_F(ScreenshotGl, OnlyARequestSavesAndEachTakesTheNextNumber) {
    presentFrame(64, 48, {0, 0, 0});
    EXPECT_EQ(nextScreenshotName(*engine), folder.file("screen1.png"));

    folder.write("Screen1.PNG", "");  // taken in another case: skipped
    for (int expected : {2, 3}) {
        saveScreenshot(*engine);
        presentFrame(64, 48, {10, 20, 30});
        FIBITMAP* image = FreeImage_Load(
            FIF_PNG, folder.file("screen" + std::to_string(expected) + ".png").c_str(), 0);
        ASSERT_NE(image, nullptr) << expected;
        EXPECT_EQ(FreeImage_GetWidth(image), 64u);
        EXPECT_EQ(pixelAt(image, 30, 30).b, 30);
        FreeImage_Unload(image);
    }
    EXPECT_EQ(nextScreenshotName(*engine), folder.file("screen4.png"));
}

TEST_F(ScreenshotGl, AnUnwritableFolderLosesOnlyThePicture) {
    engine->dataFolder = folder.path() + "missing/";
    saveScreenshot(*engine);
    presentFrame(32, 32, {1, 2, 3});
    EXPECT_EQ(engine->screenshotPending, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

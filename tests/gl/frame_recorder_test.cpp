// Recording frames on a real GL context (run under Xvfb): every recorded frame becomes its own
// numbered PNG of the viewport's size with the colours drawn, in order, even when the render
// side queues frames faster than the encoders write them; no temporary file is left behind.
#include "textures/frame_recorder.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gl/shared_gl_window.h"
#include "support/temp_folder.h"

namespace {

// Fixes the GL state the picture checks rest on: clears fill the whole back buffer, and the
// viewport is the 96 x 64 that each PNG must have.
class FrameRecorderGl : public SharedGlWindow<96, 64> {
  protected:
    void SetUp() override {
        SharedGlWindow::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so without this check
        // the GL calls below would run without a context.
        if (HasFatalFailure()) return;
        // glClear obeys the scissor box; left on, it could fill only part of the picture.
        glDisable(GL_SCISSOR_TEST);
        glDrawBuffer(GL_BACK);
        glViewport(0, 0, 96, 64);
    }
    TempFolder folder{"record"};
};

TEST_F(FrameRecorderGl, WritesEveryFrameInOrderWithItsPicture) {
    constexpr int kFrames = 12;
    {
        FrameRecorder recorder;
        recorder.start(folder.path(), 2, 2);  // fewer buffers than frames: the render side waits
        for (int i = 0; i < kFrames; ++i) {
            // Red carries the frame's index, so a swapped or repeated frame shows up: i = 3 clears
            // to 60 / 255 and must be read back from frame000004.png. The last, i = 11, gives 220
            // and still fits a byte.
            glClearColor(static_cast<float>(i * 20) / 255.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ASSERT_TRUE(recorder.recordFrame());
        }
        // The encoders work apart from this loop, so the counts and files are looked at only after
        // finish().
        recorder.finish();
        EXPECT_EQ(recorder.framesQueued(), kFrames);
        EXPECT_EQ(recorder.failures(), 0);
    }
    for (int i = 0; i < kFrames; ++i) {
        std::string path = FrameRecorder::frameFileName(folder.path(), i + 1);
        FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        ASSERT_NE(image, nullptr) << path;
        EXPECT_EQ(FreeImage_GetWidth(image), 96u);
        EXPECT_EQ(FreeImage_GetHeight(image), 64u);
        RGBQUAD pixel;
        ASSERT_TRUE(FreeImage_GetPixelColor(image, 10, 10, &pixel));
        EXPECT_NEAR(pixel.rgbRed, i * 20, 1) << path;
        EXPECT_EQ(pixel.rgbBlue, 255) << path;
        FreeImage_Unload(image);
    }
    int files = 0;
    // A leftover temporary file fails the extension check, and a surplus PNG lifts the count above
    // 12.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, kFrames);
}

TEST(FrameRecorder, NamesFramesWithSixDigitsFromOne) {
    EXPECT_EQ(FrameRecorder::frameFileName("out", 1), "out/frame000001.png");
    // A slash at the end of the folder is not doubled.
    EXPECT_EQ(FrameRecorder::frameFileName("out/", 123456), "out/frame123456.png");
}

TEST(FrameRecorder, RefusesFoldersThatCannotTakeTheFrames) {
    TempFolder folder("record-check");
    folder.write("file.txt", "x");
    std::string error;
    EXPECT_TRUE(FrameRecorder::checkFolder(folder.path(), error)) << error;
    struct Case {
        std::string folder;
        const char* says;
    } cases[] = {
        {folder.file("missing"), "does not exist"},
        {folder.file("file.txt"), "is not a folder"},
        {"", "does not exist"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(FrameRecorder::checkFolder(c.folder, error)) << c.folder;
        // The error string is shared by the cases, and neighbouring cases expect different words,
        // so a text left over from the case before would not pass.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    if (geteuid() != 0) {  // root writes anywhere
        std::filesystem::create_directory(folder.file("locked"));
        std::filesystem::permissions(folder.file("locked"), std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_exec);
        EXPECT_FALSE(FrameRecorder::checkFolder(folder.file("locked"), error));
        EXPECT_NE(error.find("not writable"), std::string::npos) << error;
    }
}

}  // namespace

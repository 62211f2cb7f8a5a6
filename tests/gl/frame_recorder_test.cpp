// Recording frames on a real GL context (run under Xvfb): every recorded frame becomes its own
// numbered PNG of the window's size with the colours drawn, in order, even when the render
// side queues frames faster than the encoders write them; no temporary file is left behind.
// One recording has one frame size, and a frame that cannot be written is the last one tried.
#include "textures/frame_recorder.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gl/shared_gl_window.h"
#include "support/file_size_limit.h"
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
            glClearColor(static_cast<float>(i * 20) / 255.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ASSERT_TRUE(recorder.recordFrame(96, 64));
        }
        recorder.finish();
        EXPECT_EQ(recorder.framesQueued(), kFrames);
        EXPECT_FALSE(recorder.failed()) << recorder.failure();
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
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, kFrames);
}

FIBITMAP* loadFrame(const TempFolder& folder, long number) {
    return FreeImage_Load(FIF_PNG, FrameRecorder::frameFileName(folder.path(), number).c_str(), 0);
}

int colourAt(FIBITMAP* image, unsigned x, unsigned y) {
    RGBQUAD pixel{};
    FreeImage_GetPixelColor(image, x, y, &pixel);
    return pixel.rgbRed << 16 | pixel.rgbGreen << 8 | pixel.rgbBlue;
}

// The viewport shrinks (as `scene size` makes it) and then the window does: every frame keeps
// the first frame's size, read from the whole window, with black beyond a window now smaller.
TEST_F(FrameRecorderGl, KeepsTheFirstFramesSizeWhateverTheViewportAndWindowDo) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    {
        FrameRecorder recorder;
        recorder.start(folder.path(), 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(recorder.recordFrame(96, 64));
        glViewport(0, 0, 48, 32);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(recorder.recordFrame(96, 64));
        ASSERT_TRUE(recorder.recordFrame(80, 50));  // the window shrank
        recorder.finish();
        ASSERT_FALSE(recorder.failed()) << recorder.failure();
    }
    struct Expected {
        unsigned x, y;
        int colour;
    };
    const std::vector<Expected> expected[] = {
        {{95, 63, 0xFF0000}, {0, 0, 0xFF0000}},
        {{95, 63, 0xFF0000}, {60, 40, 0xFF0000}},
        {{79, 49, 0xFF0000}, {85, 10, 0}, {10, 55, 0}},
    };
    for (long n = 1; n <= 3; ++n) {
        FIBITMAP* image = loadFrame(folder, n);
        ASSERT_NE(image, nullptr) << n;
        EXPECT_EQ(FreeImage_GetWidth(image), 96u) << n;
        EXPECT_EQ(FreeImage_GetHeight(image), 64u) << n;
        for (const Expected& e : expected[n - 1]) {
            EXPECT_EQ(colourAt(image, e.x, e.y), e.colour)
                << "frame " << n << " at " << e.x << "," << e.y;
        }
        FreeImage_Unload(image);
    }
}

// Frame 3 cannot be written: its name is taken by a folder, or (a noisy frame, far larger than
// the others) the disk is full. The failure names it with the reason, and whatever the
// encoders had in hand, no later frame appears; the render side is refused from then on.
TEST_F(FrameRecorderGl, AFrameThatCannotBeWrittenIsTheLastAndSaysWhy) {
    struct Case {
        const char* what;
        bool folderInTheWay;
        const char* reason;
    } cases[] = {
        {"a folder in the way", true, "frame000003.png cannot be written: Is a directory"},
        {"a full disk", false, "frame000003.png cannot be written: File too large"},
    };
    std::vector<uint8_t> noise(96 * 64 * 3);
    std::srand(7);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(std::rand());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder out("record-fail");
        if (c.folderInTheWay) std::filesystem::create_directory(out.file("frame000003.png"));
        {
            FileSizeLimit limit(c.folderInTheWay ? RLIM_INFINITY : 4096);
            FrameRecorder recorder;
            recorder.start(out.path(), 2, 4);
            bool refused = false;
            for (int i = 1; i <= 40 && !refused; ++i) {
                glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                if (i == 3) {
                    glMatrixMode(GL_PROJECTION);
                    glLoadIdentity();
                    glMatrixMode(GL_MODELVIEW);
                    glLoadIdentity();
                    glRasterPos2f(-1.0f, -1.0f);
                    glDrawPixels(96, 64, GL_RGB, GL_UNSIGNED_BYTE, noise.data());
                }
                refused = !recorder.recordFrame(96, 64);
            }
            recorder.finish();
            EXPECT_TRUE(refused) << "frames are still taken after the failure";
            EXPECT_FALSE(recorder.recordFrame(96, 64));
            EXPECT_TRUE(recorder.failed());
            EXPECT_EQ(recorder.failure(), c.reason);
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"frame000001.png", "frame000002.png"}));
    }
}

TEST(FrameRecorder, SaysTheExactRateOfAStep) {
    struct Case {
        uint32_t milliseconds;
        const char* rate;
    } cases[] = {{16, "125/2"}, {40, "25"},  {10, "100"},   {33, "1000/33"}, {1, "1000"},
                 {3, "1000/3"}, {1000, "1"}, {2000, "1/2"}, {0, "1000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FrameRecorder::frameRateOfStep(c.milliseconds), c.rate) << c.milliseconds;
    }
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

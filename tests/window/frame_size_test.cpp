// The frame size of the real program: --size and --fullscreen give frames, screenshots and
// recorded frames of that size, whole even when the window is larger than the screen (the
// test display is 1280x1024), in a window and headless alike; --fullscreen with --size keeps
// the asked size (letterboxed on the screen), or the largest of its shape the screen holds.
#include <FreeImage.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace {
const std::string kBinary = VELORIN_BINARY;

// A triangle over the top-left corner of the view only (the region y - x > 4 at distance
// 10), black in front of a blue background: each corner of the frame has a known colour, so
// a frame cut short, shifted or flipped shows at some corner.
const char* const kCornerObj = "v -100 -96 0\nv -100 100 0\nv 96 100 0\nf 1 2 3\nf 1 3 2\n";
const char* const kCornerScript =
    "scene color (0, 0, 1);\n"
    "c = load (\"corner\"); object c diffuse (0, 0, 0); object c active (1);\n"
    "object c position (0, 0, 10);\n"
    "sleep (1000);\n";

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

struct Picture {
    int width = 0, height = 0;
    Rgb topLeft{}, topRight{}, bottomLeft{}, bottomRight{};
};

::testing::AssertionResult readPicture(const std::string& path, Picture& picture) {
    FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!image) return ::testing::AssertionFailure() << path << " is missing or unreadable";
    picture.width = static_cast<int>(FreeImage_GetWidth(image));
    picture.height = static_cast<int>(FreeImage_GetHeight(image));
    auto at = [image](int x, int y) {  // y = 0 at the bottom
        RGBQUAD pixel;
        FreeImage_GetPixelColor(image, x, y, &pixel);
        return Rgb{pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue};
    };
    int right = picture.width - 1, top = picture.height - 1;
    picture.topLeft = at(0, top);
    picture.topRight = at(right, top);
    picture.bottomLeft = at(0, 0);
    picture.bottomRight = at(right, 0);
    FreeImage_Unload(image);
    return ::testing::AssertionSuccess();
}

// The size of the screen the window would cover, as SDL sees it.
bool screenSize(int& width, int& height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_DisplayMode mode;
    bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    width = mode.w;
    height = mode.h;
    SDL_Quit();
    return known;
}

TEST(FrameSize, FramesScreenshotsAndRecordingsHaveTheAskedSizeAndAreWhole) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs a display";
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(screenSize(screenWidth, screenHeight)) << SDL_GetError();
    struct Case {
        const char* name;
        std::string options;
        int width, height;
    };
    // 2000x1500 brought down to the largest 4:3 size the screen holds.
    const int fitted[2] = {
        screenWidth * 3 <= screenHeight * 4 ? screenWidth : (screenHeight * 4 + 1) / 3,
        screenWidth * 3 <= screenHeight * 4 ? (screenWidth * 3 + 2) / 4 : screenHeight};
    const Case cases[] = {
        {"larger than the screen", "--size 2000x1500", 2000, 1500},
        {"larger than the screen, headless", "--size 2000x1500 --headless", 2000, 1500},
        {"small", "--size 320x200", 320, 200},
        {"the whole screen", "--fullscreen", screenWidth, screenHeight},
        {"letterboxed on the screen", "--fullscreen --size 640x360", 640, 360},
        {"letterboxed, brought down to the screen", "--fullscreen --size 2000x1500", fitted[0],
         fitted[1]},
    };
    const Rgb black{0, 0, 0}, blue{0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data("frame_size"), frames("frame_size_frames");
        data.write("corner.obj", kCornerObj);
        data.write("script.txt", kCornerScript);
        std::string output;
        ASSERT_EQ(runCommand("timeout 120 " + kBinary + " --data " + data.path() +
                                 " --batch --samples 0 --fixed-step 20 --frames 4 --screenshot "
                                 "--record " +
                                 frames.path() + " " + c.options,
                             output),
                  0)
            << output;
        for (const std::string& file : {data.file("screen1.png"), frames.file("frame000004.png")}) {
            SCOPED_TRACE(file);
            Picture picture;
            ASSERT_TRUE(readPicture(file, picture));
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
            EXPECT_EQ(picture.topLeft, black);
            EXPECT_EQ(picture.topRight, blue);
            EXPECT_EQ(picture.bottomLeft, blue);
            EXPECT_EQ(picture.bottomRight, blue) << "beyond the screen in the larger frames";
        }
    }
}

}  // namespace

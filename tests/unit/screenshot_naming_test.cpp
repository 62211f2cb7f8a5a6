// Screenshots without a window: the file numbering, the row pitch, the request queue, and
// the file appearing only when it is whole.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "textures/screenshot.h"

namespace {

// Points a bare engine at a temporary folder and checks the path it would save to, so the files on
// disk alone decide the number. The pitch check is plain arithmetic and needs no engine. The queue
// check reads the pending count and then the next name, to show that requests leave the folder
// untouched.
struct NamingCase {
    std::vector<std::string> present;
    std::string expected;
};

TEST(ScreenshotNaming, TakesTheFirstNumberWithoutAFileInAnyCase) {
    // In the last case ten files exist and 11 is the highest, so neither count plus one (11) nor
    // highest plus one (12) gives the expected gap, 10.
    const NamingCase cases[] = {
        {{}, "screen1.png"},
        {{"screen1.png", "screen2.png"}, "screen3.png"},
        {{"screen2.png"}, "screen1.png"},
        {{"SCREEN1.PNG", "Screen2.png"}, "screen3.png"},
        {{"screen1.jpg", "screen1.png.bak", "myscreen1.png"}, "screen1.png"},
        {{"screen1.png", "screen2.png", "screen3.png", "screen4.png", "screen5.png", "screen6.png",
          "screen7.png", "screen8.png", "screen9.png", "screen11.png"},
         "screen10.png"},
    };
    for (const NamingCase& c : cases) {
        TempFolder folder("screenshot");
        for (const std::string& name : c.present) folder.write(name, "");
        Engine engine;
        engine.dataFolder = folder.path();
        EXPECT_EQ(nextScreenshotName(engine), folder.path() + c.expected)
            << "with " << c.present.size() << " files present";
    }
}

TEST(ScreenshotRowPitch, PadsBgrRowsToFourBytes) {
    // 801 pixels take 2403 bytes, rounded up to 2404; 800 take exactly 2400 and get no padding.
    const std::pair<int, int> cases[] = {{801, 2404}, {800, 2400}, {1, 4},
                                         {2, 8},      {3, 12},     {4, 12},
                                         {5, 16},     {640, 1920}, {1023, 3072}};
    for (auto [width, pitch] : cases) EXPECT_EQ(screenshotRowPitch(width), pitch) << width;
}

// Requests queue: each one is answered by its own file, none is merged into another.
TEST(ScreenshotRequest, EachRequestQueuesWithoutWritingAndAlwaysSucceeds) {
    TempFolder folder("screenshot");
    Engine engine;
    engine.dataFolder = folder.path();
    for (int request = 1; request <= 3; ++request) {
        EXPECT_EQ(saveScreenshot(engine), 1);
        EXPECT_EQ(engine.screenshotPending, request);
    }
    // Still number 1: three pending requests reserve no names.
    EXPECT_EQ(nextScreenshotName(engine), folder.path() + "screen1.png");
}

}  // namespace

namespace {

// The files of a folder, sorted.
std::vector<std::string> filesIn(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A picture of noise, whose PNG is as large as its pixels.
FrameImage noiseImage(int size) {
    FrameImage image;
    image.width = image.height = size;
    image.pitch = screenshotRowPitch(size);
    image.pixels.resize(std::size_t(image.pitch) * size);
    uint32_t state = 12345;
    for (uint8_t& byte : image.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return image;
}

// A reader waiting for the file must never find it half written: the picture goes through a
// temporary file in the same folder, and a write that fails part way (here a file-size limit)
// leaves neither that file nor the final one.
TEST(ScreenshotFile, AppearsOnlyWhenWholeAndAFailedWriteLeavesNothing) {
    TempFolder folder("screenshot_file");
    const FrameImage image = noiseImage(128);
    const std::string path = folder.file("screen1.png");

    FileSizeLimit fullDisk(4096);  // well under the picture's 48 kB
    ASSERT_TRUE(fullDisk.active());
    const bool written = writePng(image, path);
    fullDisk.end();
    EXPECT_FALSE(written);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});

    ASSERT_TRUE(writePng(image, path));
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"screen1.png"});
    FIBITMAP* picture = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(picture), 128u);
    const BYTE* first = FreeImage_GetScanLine(picture, 0);
    EXPECT_EQ(first[FI_RGBA_BLUE], image.pixels[0]);
    EXPECT_EQ(first[FI_RGBA_RED], image.pixels[2]);
    FreeImage_Unload(picture);
}

}  // namespace

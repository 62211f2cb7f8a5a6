// The fast PNG writer of recordings: what the image library reads back is exactly the frame,
// upright, in the right channels, for widths whose rows carry padding and for a frame of noise
// (which defeats the compression) as well as a smooth one.
#include "textures/png_writer.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/temp_folder.h"

namespace {

struct Size {
    int width, height;
    bool noise;
};

TEST(FastPng, ReadsBackAsTheFrameItWasGiven) {
    TempFolder folder("fast_png");
    std::mt19937 random(7);
    for (Size size : {Size{37, 23, true}, Size{1, 1, false}, Size{256, 64, false},
                      Size{301, 200, true}}) {
        int pitch = (size.width * 3 + 3) / 4 * 4;
        std::vector<uint8_t> pixels(std::size_t(pitch) * size.height, 0xEE);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width * 3; ++x) {
                pixels[std::size_t(y) * pitch + x] =
                    size.noise ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(x + y);
            }
        }
        std::string path = folder.file("frame.png");
        ASSERT_TRUE(writeFastPng(pixels.data(), size.width, size.height, pitch, path));
        FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        ASSERT_NE(image, nullptr) << size.width << "x" << size.height;
        ASSERT_EQ(FreeImage_GetWidth(image), unsigned(size.width));
        ASSERT_EQ(FreeImage_GetHeight(image), unsigned(size.height));
        ASSERT_EQ(FreeImage_GetBPP(image), 24u);
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            // FreeImage's scan lines run bottom-up, as the frame's rows do.
            const uint8_t* row = FreeImage_GetScanLine(image, y);
            const uint8_t* expected = pixels.data() + std::size_t(y) * pitch;
            for (int x = 0; x < size.width; ++x) {
                wrong += row[x * 3 + FI_RGBA_BLUE] != expected[x * 3] ||
                         row[x * 3 + FI_RGBA_GREEN] != expected[x * 3 + 1] ||
                         row[x * 3 + FI_RGBA_RED] != expected[x * 3 + 2];
            }
        }
        EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
        FreeImage_Unload(image);
    }
}

TEST(FastPng, AFileThatCannotBeWrittenIsAFailure) {
    uint8_t pixel[4] = {1, 2, 3, 0};
    EXPECT_FALSE(writeFastPng(pixel, 1, 1, 4, "/nonexistent/folder/frame.png"));
    EXPECT_FALSE(writeFastPng(pixel, 0, 1, 4, "/tmp/never.png"));
}

}  // namespace

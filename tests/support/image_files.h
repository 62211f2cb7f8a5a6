// Image fixtures written into a test's data folder with FreeImage.
#pragma once
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// Pixels in RGB(A) or grey order, rows bottom-up, written as a PNG (or another format) with
// FreeImage.
inline void writeImage(const TempFolder& folder, const std::string& file, int width, int height,
                       int bytesPerPixel, const std::vector<uint8_t>& pixels,
                       FREE_IMAGE_FORMAT format = FIF_PNG) {
    FIBITMAP* image = FreeImage_Allocate(width, height, bytesPerPixel * 8);
    // A failed ASSERT returns from this void function only, so the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_NE(image, nullptr);
    // 8-bit pixels are palette indices; mapping entry i to grey i makes the stored byte the grey
    // level.
    if (bytesPerPixel == 1) {
        RGBQUAD* palette = FreeImage_GetPalette(image);
        for (int i = 0; i < 256; ++i) {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
        }
    }
    for (int y = 0; y < height; ++y) {
        // FreeImage pads scan lines to four bytes while `pixels` is packed, so each row is looked
        // up: at width 5 with 3 bytes per pixel, row 1 starts at byte 15 in `pixels` and at 16 in
        // the image.
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = &pixels[(std::size_t(y) * width + x) * bytesPerPixel];
            BYTE* out = row + x * bytesPerPixel;
            if (bytesPerPixel == 1) {
                out[0] = in[0];
                continue;
            }
            // The channel offsets come from FreeImage, whose byte order depends on the platform.
            out[FI_RGBA_RED] = in[0];
            out[FI_RGBA_GREEN] = in[1];
            out[FI_RGBA_BLUE] = in[2];
            if (bytesPerPixel == 4) out[FI_RGBA_ALPHA] = in[3];
        }
    }
    ASSERT_TRUE(FreeImage_Save(format, image, folder.file(file).c_str(), 0)) << file;
    FreeImage_Unload(image);
}

// Every bit depth and colour type of PNG, and grey and colour JPEG, reaches the texture pixels
// in its own colours: palettes of 1 to 8 bits (with and without transparency), grey of 1 to 16
// bits with and without alpha, RGB and RGBA of 8 and 16 bits. Each format is tried at 64 x 64
// (loaded as it is, every pixel checked) and at 32 x 32 (rescaled to 64, uniform).
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/image_files.h"
#include "support/raw_png.h"
#include "support/temp_folder.h"
#include "textures/texture_table.h"

namespace {

using Rgba = std::array<int, 4>;

struct FormatCase {
    const char* name;
    PngColour colour;
    int bitDepth;
    std::vector<uint8_t> palette;  // empty: a generated palette of 2^bitDepth colours
    bool transparent;              // palette with a tRNS chunk
};

// Palette entry i of a generated palette: colours no grey conversion could give.
std::array<uint8_t, 3> paletteColour(int i) {
    return {uint8_t((i * 37 + 200) % 256), uint8_t((i * 91 + 100) % 256),
            uint8_t((i * 53 + 30) % 256)};
}
uint8_t paletteAlpha(int i) {
    return uint8_t((i * 67 + 40) % 256);
}

// The 8-bit value a sample of `depth` bits stands for: small depths scale up to 255, 16 bits
// keep the high byte.
int to8Bits(int value, int depth) {
    if (depth == 16) return value >> 8;
    return value * 255 / ((1 << depth) - 1);
}

// The sample of channel c at (x, y); `uniform` gives every pixel the samples of (0, 0).
uint16_t sampleAt(const FormatCase& c, int x, int y, int channel, bool uniform) {
    if (uniform) x = y = 0;
    const int levels = 1 << c.bitDepth;
    if (c.colour == PngColour::Palette) {
        const int entries = c.palette.empty() ? levels : int(c.palette.size() / 3);
        return uint16_t((x + 3 * y) % entries);
    }
    if (c.bitDepth < 8) return uint16_t((x + 3 * y) % levels);
    const int value = x * 7 + y * 13 + channel * 61 + 5;
    return c.bitDepth == 16 ? uint16_t((value * 257 + x) & 0xFFFF) : uint16_t(value % 256);
}

RawPng buildPng(const FormatCase& c, int size, bool uniform) {
    RawPng png;
    png.width = png.height = size;
    png.colour = c.colour;
    png.bitDepth = c.bitDepth;
    if (c.colour == PngColour::Palette) {
        png.palette = c.palette;
        const int entries = png.palette.empty() ? 1 << c.bitDepth : int(png.palette.size() / 3);
        for (int i = 0; c.palette.empty() && i < entries; ++i) {
            for (uint8_t v : paletteColour(i)) png.palette.push_back(v);
        }
        for (int i = 0; c.transparent && i < entries; ++i)
            png.transparency.push_back(paletteAlpha(i));
    }
    const int channels = pngChannels(c.colour);
    // The file's rows run top-down; row r is the image row size - 1 - r from the bottom.
    for (int r = 0; r < size; ++r)
        for (int x = 0; x < size; ++x)
            for (int ch = 0; ch < channels; ++ch)
                png.samples.push_back(sampleAt(c, x, size - 1 - r, ch, uniform));
    return png;
}

// The colour pixel (x, y) (y = 0 at the bottom) must have, alpha 255 where the file has none.
Rgba expectedAt(const FormatCase& c, const RawPng& png, int x, int y, bool uniform) {
    auto sample = [&](int channel) { return int(sampleAt(c, x, y, channel, uniform)); };
    switch (c.colour) {
        case PngColour::Palette: {
            const int i = sample(0);
            const int alpha =
                i < int(png.transparency.size()) ? png.transparency[std::size_t(i)] : 255;
            return {png.palette[3 * std::size_t(i)], png.palette[3 * std::size_t(i) + 1],
                    png.palette[3 * std::size_t(i) + 2], alpha};
        }
        case PngColour::Grey: {
            const int g = to8Bits(sample(0), c.bitDepth);
            return {g, g, g, 255};
        }
        case PngColour::GreyAlpha: {
            const int g = to8Bits(sample(0), c.bitDepth);
            return {g, g, g, to8Bits(sample(1), c.bitDepth)};
        }
        case PngColour::Rgb:
            return {to8Bits(sample(0), c.bitDepth), to8Bits(sample(1), c.bitDepth),
                    to8Bits(sample(2), c.bitDepth), 255};
        case PngColour::Rgba:
            return {to8Bits(sample(0), c.bitDepth), to8Bits(sample(1), c.bitDepth),
                    to8Bits(sample(2), c.bitDepth), to8Bits(sample(3), c.bitDepth)};
    }
    return {};
}

// A loaded pixel as RGBA: grey repeats its value, no alpha byte means opaque.
Rgba loadedAt(const ImagePixels& image, int x, int y) {
    const uint8_t* p =
        image.data.get() + (std::size_t(y) * image.width + x) * std::size_t(image.bytesPerPixel);
    if (image.bytesPerPixel == 1) return {p[0], p[0], p[0], 255};
    return {p[0], p[1], p[2], image.bytesPerPixel == 4 ? p[3] : 255};
}

bool nearColour(const Rgba& a, const Rgba& b, int tolerance) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

std::string describe(const Rgba& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
           ", " + std::to_string(c[3]) + ")";
}

TEST(TextureImageFormats, EveryPngDepthAndColourTypeArrivesInItsColours) {
    const std::vector<uint8_t> warmAndBlue = {0xff, 0xc8, 0x6e, 0x22, 0x66, 0xff};
    const std::vector<uint8_t> whiteAndBlack = {0xff, 0xff, 0xff, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> warmAndWhite = {0xff, 0xc8, 0x6e, 0xff, 0xff, 0xff};
    const FormatCase cases[] = {
        // Two-colour images as image editors write them.
        {"palette1_warm_blue", PngColour::Palette, 1, warmAndBlue, false},
        {"palette1_white_black", PngColour::Palette, 1, whiteAndBlack, false},
        {"palette1_warm_white", PngColour::Palette, 1, warmAndWhite, false},
        {"palette1", PngColour::Palette, 1, {}, false},
        {"palette2", PngColour::Palette, 2, {}, false},
        {"palette4", PngColour::Palette, 4, {}, false},
        {"palette8", PngColour::Palette, 8, {}, false},
        {"palette4_alpha", PngColour::Palette, 4, {}, true},
        {"palette8_alpha", PngColour::Palette, 8, {}, true},
        {"grey1", PngColour::Grey, 1, {}, false},
        {"grey2", PngColour::Grey, 2, {}, false},
        {"grey4", PngColour::Grey, 4, {}, false},
        {"grey8", PngColour::Grey, 8, {}, false},
        {"grey16", PngColour::Grey, 16, {}, false},
        {"grey8_alpha", PngColour::GreyAlpha, 8, {}, false},
        {"grey16_alpha", PngColour::GreyAlpha, 16, {}, false},
        {"rgb8", PngColour::Rgb, 8, {}, false},
        {"rgb16", PngColour::Rgb, 16, {}, false},
        {"rgba8", PngColour::Rgba, 8, {}, false},
        {"rgba16", PngColour::Rgba, 16, {}, false},
    };
    TempFolder folder("texture_formats");
    Engine engine;
    engine.dataFolder = folder.path();
    for (const FormatCase& c : cases) {
        for (bool rescaled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (rescaled ? " at 32 x 32, rescaled" : " at 64 x 64"));
            const std::string name = std::string(c.name) + (rescaled ? "_32" : "_64");
            const RawPng png = buildPng(c, rescaled ? 32 : 64, rescaled);
            ASSERT_TRUE(writeRawPng(png, folder.file(name + ".png")));
            ImagePixels image;
            ASSERT_TRUE(loadImagePixels(engine, name, image));
            ASSERT_EQ(image.width, 64);
            ASSERT_EQ(image.height, 64);
            int wrong = 0;
            for (int y = 0; y < 64 && wrong < 3; ++y)
                for (int x = 0; x < 64 && wrong < 3; ++x) {
                    // The bicubic filter may move a uniform colour by a step of rounding.
                    const Rgba expected = expectedAt(c, png, x, y, rescaled);
                    const Rgba loaded = loadedAt(image, x, y);
                    if (nearColour(loaded, expected, rescaled ? 1 : 0)) continue;
                    ++wrong;
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << describe(loaded)
                                  << ", expected " << describe(expected) << " ("
                                  << image.bytesPerPixel << " bytes per pixel)";
                }
        }
    }
}

TEST(TextureImageFormats, GreyAndColourJpegsArriveInTheirColours) {
    TempFolder folder("texture_formats");
    Engine engine;
    engine.dataFolder = folder.path();
    const struct {
        const char* name;
        int bytesPerPixel;
        Rgba colour;
    } cases[] = {{"grey", 1, {170, 170, 170, 255}}, {"colour", 3, {200, 100, 30, 255}}};
    for (const auto& c : cases) {
        for (int size : {64, 32}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            std::vector<uint8_t> pixels;
            for (int i = 0; i < size * size; ++i)
                for (int ch = 0; ch < c.bytesPerPixel; ++ch)
                    pixels.push_back(uint8_t(c.colour[ch]));
            const std::string name = std::string(c.name) + std::to_string(size);
            writeImage(folder, name + ".jpg", size, size, c.bytesPerPixel, pixels, FIF_JPEG);
            ImagePixels image;
            ASSERT_TRUE(loadImagePixels(engine, name, image));
            ASSERT_EQ(image.width, 64);
            EXPECT_EQ(image.bytesPerPixel, c.bytesPerPixel);
            for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 40}, std::pair{63, 63}}) {
                const Rgba loaded = loadedAt(image, x, y);
                EXPECT_TRUE(nearColour(loaded, c.colour, 4)) << describe(loaded) << " at " << x;
            }
        }
    }
}

}  // namespace

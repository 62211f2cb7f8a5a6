// The texture table without a window: the size rule, the filtering-mode tables, image loading
// from fixtures and real files, and the table operations that touch no GL texture.
#include "textures/texture_table.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/temp_folder.h"

namespace {

// Checks the texture size rule, the filtering-mode tables, the image loader and the entry table of
// an Engine, all without a window or GL texture. Loading tests write small images into a temporary
// folder, or use the corpus folder, point the engine's dataFolder at it and inspect the
// ImagePixels that loadImagePixels fills from a bare name. Table tests mark entries as used
// through occupy, then call the find, free, swap and reserve functions and look at the entries
// left behind. Each test builds its own Engine, so state carries only from step to step inside a
// test, where order matters.
const std::string kCorpusImages = std::string(VELORIN_CORPUS_DIR) + "/images/";

// Writes a width x height image (bits 8, 24 or 32) into the folder; the pixel at (x, y)
// (y = 0 is the bottom row) is colour(x, y) as {r, g, b, a}; grey images take r.
template <typename Colour>
void writeImage(const TempFolder& folder, const std::string& file, int width, int height, int bits,
                Colour colour, FREE_IMAGE_FORMAT format = FIF_PNG) {
    FIBITMAP* image = FreeImage_Allocate(width, height, bits);
    if (bits == 8) {
        // An 8-bit bitmap looks its pixels up in a palette. The ramp i to (i, i, i) makes each
        // stored byte its own grey level, so the file is a grey image.
        RGBQUAD* palette = FreeImage_GetPalette(image);
        for (int i = 0; i < 256; ++i) {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
        }
    }
    int bytes = bits / 8;
    for (int y = 0; y < height; ++y) {
        // The row address is asked for each time because FreeImage pads rows to a multiple of 4
        // bytes, so rows need not be width * bytes apart.
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < width; ++x) {
            // The vector must be long enough for the depth: one value for 8 bits, three for 24,
            // four for 32. Values are cut to a byte, so they have to lie in 0 to 255.
            std::vector<int> c = colour(x, y);
            BYTE* pixel = row + x * bytes;
            if (bytes == 1) {
                pixel[0] = BYTE(c[0]);
                continue;
            }
            // The FI_RGBA constants give the byte positions of the platform's channel order; on
            // little-endian machines red sits at offset 2 and blue at 0. Writing through them
            // keeps colour(x, y) in plain r, g, b order.
            pixel[FI_RGBA_RED] = BYTE(c[0]);
            pixel[FI_RGBA_GREEN] = BYTE(c[1]);
            pixel[FI_RGBA_BLUE] = BYTE(c[2]);
            if (bytes == 4) pixel[FI_RGBA_ALPHA] = BYTE(c[3]);
        }
    }
    ASSERT_TRUE(FreeImage_Save(format, image, folder.file(file).c_str(), 0)) << file;
    FreeImage_Unload(image);
}

// The length of rgba picks the depth: {200, 100, 10} gives a 24-bit image, {10, 20, 30, 40} a
// 32-bit one with alpha 40.
void writeUniform(const TempFolder& folder, const std::string& file, int width, int height,
                  std::vector<int> rgba, FREE_IMAGE_FORMAT format = FIF_PNG) {
    writeImage(
        folder, file, width, height, rgba.size() == 4 ? 32 : 24, [&](int, int) { return rgba; },
        format);
}

// A limit of 0 sets no limit of its own, which leaves 4096 as the largest edge.
struct SizeCase {
    int width, height, limit, expectedWidth, expectedHeight;
};

// Edges are treated separately, so the aspect ratio may change. Between the bounds an edge goes
// down to a power of two: 300 gives 256, 127 gives 64, 129 gives 128. Smaller edges rise to 64,
// and a limit caps each edge: 8192 x 100 with limit 2048 gives 2048 x 64.
TEST(TextureSizeRule, BringsEdgesToPowersOfTwoBetween64And4096WithinTheLimit) {
    const SizeCase cases[] = {
        {100, 300, 0, 64, 256},      {32, 32, 0, 64, 64},         {5000, 5000, 0, 4096, 4096},
        {1024, 1024, 256, 256, 256}, {64, 4096, 0, 64, 4096},     {1, 1, 0, 64, 64},
        {127, 129, 0, 64, 128},      {8192, 100, 2048, 2048, 64}, {512, 2048, 1024, 512, 1024},
    };
    for (const SizeCase& c : cases) {
        // Zero is no expected result, so an output left unwritten fails the case.
        int width = 0, height = 0;
        textureSizeFor(c.width, c.height, c.limit, width, height);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height << " limit " << c.limit;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height << " limit " << c.limit;
    }
}

struct AdjustCase {
    int mode;
    bool anisotropic, forceTrilinear;
    int expected;
};

// The twins are 1 and 3, 2 and 4, 5 and 6; mode 0 has none and stays 0 unless forceTrilinear is
// set. That switch is decided first, so even mode 0 becomes 5 or 6 under it.
TEST(TextureFilterMode, UploadAdjustsTheModeToTheAnisotropicAndTrilinearSwitches) {
    const AdjustCase cases[] = {
        // forceTrilinear overrides the mode (start-up default): 6 with anisotropy, else 5
        {0, true, true, 6},
        {2, true, true, 6},
        {0, false, true, 5},
        {6, false, true, 5},
        // anisotropic moves the plain modes to their anisotropic twins
        {1, true, false, 3},
        {2, true, false, 4},
        {5, true, false, 6},
        {0, true, false, 0},
        {3, true, false, 3},
        {6, true, false, 6},
        // and back when it is clear
        {3, false, false, 1},
        {4, false, false, 2},
        {6, false, false, 5},
        {0, false, false, 0},
        {2, false, false, 2},
        {5, false, false, 5},
        // values outside 0..6 stay as they are
        {7, true, false, 7},
        {-1, false, false, -1},
    };
    for (const AdjustCase& c : cases) {
        EXPECT_EQ(adjustFilterMode(c.mode, c.anisotropic, c.forceTrilinear), c.expected)
            << "mode " << c.mode << " anisotropic " << c.anisotropic << " trilinear "
            << c.forceTrilinear;
    }
}

struct SetModeCase {
    int mode;
    int filter;
    uint8_t anisotropic, forceTrilinear;
};

// Modes 3, 4 and 6 set the anisotropic switch, 5 and 6 the trilinear one. A mode outside 0 to 6 is
// stored as 2 with both switches clear.
TEST(TextureFilterMode, SetFilterModeDerivesTheSwitchesAndFallsBackToTwo) {
    const SetModeCase cases[] = {
        {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 1, 0},  {4, 4, 1, 0},
        {5, 5, 0, 1}, {6, 6, 1, 1}, {7, 2, 0, 0}, {-3, 2, 0, 0},
    };
    // The engine is shared by the cases on purpose of order: 7 follows 6, so a call that merely
    // ignored the bad mode would leave textureFilter at 6 and fail.
    Engine engine;
    for (const SetModeCase& c : cases) {
        // Start from the opposite switches so that every field must be written.
        engine.anisotropic = !c.anisotropic;
        engine.forceTrilinear = !c.forceTrilinear;
        setFilterMode(engine, c.mode);
        EXPECT_EQ(engine.textureFilter, c.filter) << "mode " << c.mode;
        EXPECT_EQ(engine.anisotropic, c.anisotropic) << "mode " << c.mode;
        EXPECT_EQ(engine.forceTrilinear, c.forceTrilinear) << "mode " << c.mode;
    }
}

// Red encodes the column and green the row, so a flipped, mirrored or shifted image shows up as
// wrong values. The largest coordinate is 63, giving 252, which still fits a byte.
TEST(TextureImageLoading, KeepsRowsBottomUpAndSwapsToRgbOrder) {
    TempFolder folder("texture");
    // 64 x 64 needs no rescale, so every pixel must arrive exactly where it was written.
    auto colour = [](int x, int y) { return std::vector<int>{x * 4, y * 4, 200, 255 - x}; };
    writeImage(folder, "rgb.png", 64, 64, 24, colour);
    writeImage(folder, "rgba.png", 64, 64, 32, colour);
    writeImage(folder, "grey.png", 64, 64, 8, [](int x, int y) { return std::vector<int>{x + y}; });
    Engine engine;
    engine.dataFolder = folder.path();

    struct Case {
        const char* name;
        int bytesPerPixel;
    };
    for (Case c : {Case{"rgb", 3}, Case{"rgba", 4}, Case{"grey", 1}}) {
        ImagePixels image;
        ASSERT_TRUE(loadImagePixels(engine, c.name, image)) << c.name;
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 64);
        ASSERT_EQ(image.bytesPerPixel, c.bytesPerPixel) << c.name;
        // None of these columns gives a red of 200, the constant blue, so exchanged channels are
        // noticed. A vertical flip is noticed too: row 1 would carry green 248 instead of 4.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 1}, std::pair{63, 62}}) {
            // Loaded rows are packed without padding, unlike the bitmap rows in writeImage. Pixel
            // (5, 1) of the RGB image starts at byte (64 + 5) * 3 = 207.
            const uint8_t* pixel = image.data.get() + (y * 64 + x) * c.bytesPerPixel;
            if (c.bytesPerPixel == 1) {
                EXPECT_EQ(pixel[0], x + y) << c.name << " at " << x << "," << y;
                continue;
            }
            EXPECT_EQ(pixel[0], x * 4) << c.name << " red at " << x << "," << y;
            EXPECT_EQ(pixel[1], y * 4) << c.name << " green at " << x << "," << y;
            EXPECT_EQ(pixel[2], 200) << c.name << " blue at " << x << "," << y;
            if (c.bytesPerPixel == 4) {
                EXPECT_EQ(pixel[3], 255 - x) << c.name << " alpha";
            }
        }
    }
}

// With no edge limit set, 100 x 300 becomes 64 x 256. The second load shows that a limit on the
// engine applies to later loads and that the alpha byte survives the rescale.
TEST(TextureImageLoading, RescalesToTheSizeRuleAndTheEdgeLimit) {
    TempFolder folder("texture");
    writeUniform(folder, "odd.png", 100, 300, {200, 100, 10});
    writeUniform(folder, "big.png", 1024, 1024, {10, 20, 30, 40});
    Engine engine;
    engine.dataFolder = folder.path();

    ImagePixels image;
    ASSERT_TRUE(loadImagePixels(engine, "odd", image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 256);
    // A uniform image stays uniform through the bicubic filter: red first after the swap.
    const uint8_t* middle = image.data.get() + (128 * 64 + 32) * 3;
    EXPECT_EQ(middle[0], 200);
    EXPECT_EQ(middle[1], 100);
    EXPECT_EQ(middle[2], 10);

    // The limit has to be set before the load, since the size is settled there: 1024 comes down to
    // 256 on both edges.
    engine.maxTextureEdge = 256;
    ASSERT_TRUE(loadImagePixels(engine, "big", image));
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
    EXPECT_EQ(image.bytesPerPixel, 4);
    EXPECT_EQ(image.data[0], 10);
    EXPECT_EQ(image.data[3], 40);
}

// Each file has its own colour, so the loaded pixel tells which file was opened: red for the PNG,
// blue for the JPEGs, green for the upper-case name.
TEST(TextureImageLoading, PrefersPngOverJpgAndFindsAnyLetterCase) {
    TempFolder folder("texture");
    writeUniform(folder, "both.png", 64, 64, {255, 0, 0});
    writeUniform(folder, "both.jpg", 64, 64, {0, 0, 255}, FIF_JPEG);
    writeUniform(folder, "onlyjpg.jpg", 64, 64, {0, 0, 255}, FIF_JPEG);
    writeUniform(folder, "STONE.PNG", 64, 64, {0, 255, 0});
    Engine engine;
    engine.dataFolder = folder.path();

    ImagePixels image;
    ASSERT_TRUE(loadImagePixels(engine, "both", image));
    EXPECT_EQ(image.data[0], 255);
    EXPECT_EQ(image.data[2], 0);
    ASSERT_TRUE(loadImagePixels(engine, "onlyjpg", image));
    // JPEG is lossy, so the blue image is checked against narrow bounds rather than exact values.
    EXPECT_LT(image.data[0], 8);
    EXPECT_GT(image.data[2], 247);
    ASSERT_TRUE(loadImagePixels(engine, "stone", image));
    EXPECT_EQ(image.data[1], 255);
}

// The names cover a missing file, a step up out of the data folder, an absolute path, 300
// characters and an empty name. Each must return false and leave the image without data.
TEST(TextureImageLoading, MissingUnsafeAndOverlongNamesGiveNothing) {
    TempFolder folder("texture");
    writeUniform(folder, "real.png", 64, 64, {1, 2, 3});
    Engine engine;
    engine.dataFolder = folder.path() + "sub/";
    // The subfolder must really exist. Then sub/../real.png leads to an existing image, and the
    // refusal comes from the name, not from a path that cannot be opened.
    ASSERT_EQ(mkdir(engine.dataFolder.c_str(), 0700), 0);

    for (std::string name : {std::string("absent"), std::string("../real"), folder.path() + "real",
                             std::string(300, 'a'), std::string()}) {
        // A new image for each name keeps the check for empty data independent of earlier passes.
        ImagePixels image;
        EXPECT_FALSE(loadImagePixels(engine, name, image)) << name;
        EXPECT_FALSE(image.data) << name;
    }
}

struct CorpusCase {
    const char* name;
    int width, height, bytesPerPixel;  // 0: the file is broken and must give nothing
};

// Expected sizes follow the size rule with no edge limit: 227 x 149 goes down to 128 x 128, while
// 1 x 1 and 39 x 39 go up to 64 x 64.
TEST(TextureImageLoading, ReadsRealFilesAndRefusesBrokenOnes) {
    const CorpusCase cases[] = {
        {"derived_kodim23_100x300", 64, 256, 3},
        {"ljt_testorig", 128, 128, 3},     // baseline JPEG 227 x 149
        {"ljt_testimggray", 128, 128, 1},  // grey JPEG
        {"ljt_testimgp", 128, 128, 3},     // progressive JPEG
        {"jd_progressive3", 512, 256, 3},
        {"pngsuite_basn2c08", 64, 64, 3},  // RGB 32 x 32
        {"pngsuite_basi2c08", 64, 64, 3},  // interlaced
        {"pngsuite_basn6a08", 64, 64, 4},  // RGBA
        {"pngsuite_basn4a08", 64, 64, 4},  // grey + alpha
        {"pngsuite_basn0g08", 64, 64, 1},  // grey
        {"pngsuite_basn0g01", 64, 64, 1},  // 1-bit grey
        // The rescale expands a colour palette to RGB.
        {"pngsuite_basn3p08", 64, 64, 3},
        {"pngsuite_basn6a16", 64, 64, 4},  // 16 bits per channel
        {"pngsuite_s01n3p01", 64, 64, 3},  // 1 x 1
        {"pngsuite_s39i3p04", 64, 64, 3},  // 39 x 39, 4-bit palette, interlaced
        {"pngsuite_xc9n2c08", 0, 0, 0},
        {"pngsuite_xd0n2c08", 0, 0, 0},
        {"pngsuite_xcsn0g01", 0, 0, 0},
        {"x_unexpected_eof", 0, 0, 0},
        {"jd_invalid-dimensions", 0, 0, 0},
    };
    Engine engine;
    engine.dataFolder = kCorpusImages;
    for (const CorpusCase& c : cases) {
        ImagePixels image;
        bool loaded = loadImagePixels(engine, c.name, image);
        // For a broken file only the refusal is checked; its width and height of 0 are never
        // compared.
        if (c.bytesPerPixel == 0) {
            EXPECT_FALSE(loaded) << c.name;
            continue;
        }
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(image.bytesPerPixel, c.bytesPerPixel) << c.name;
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.height, c.height) << c.name;
    }
}

TEST(TextureImageLoading, SixteenBitChannelsArriveAsTheirHighBytes) {
    // 16 bits per channel would make the upload read past a buffer it takes for 8 bits.
    TempFolder folder("texture");
    // These bitmaps need FreeImage_AllocateT with a 16-bit type, as writeImage stores one byte per
    // channel.
    FIBITMAP* rgba = FreeImage_AllocateT(FIT_RGBA16, 64, 64);
    FIBITMAP* rgb = FreeImage_AllocateT(FIT_RGB16, 64, 64);
    for (int y = 0; y < 64; ++y) {
        auto* wide = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(rgba, y));
        auto* plain = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(rgb, y));
        for (int x = 0; x < 64; ++x) {
            // The low bytes tell cutting from rounding: 0xC8FF must arrive as 0xC8 and 0x0A80 as
            // 0x0A, where adding half a step first would give 0xC9 and 0x0B.
            wide[x] = {0xC8FF, 0x6400, 0x0A80, 0x8000};
            plain[x] = {0xC8FF, 0x6400, 0x0A80};
        }
    }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, rgba, folder.file("rgba16.png").c_str(), 0));
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, rgb, folder.file("rgb16.png").c_str(), 0));
    FreeImage_Unload(rgba);
    FreeImage_Unload(rgb);

    Engine engine;
    engine.dataFolder = folder.path();
    for (auto [name, bytesPerPixel] : {std::pair{"rgba16", 4}, std::pair{"rgb16", 3}}) {
        ImagePixels image;
        ASSERT_TRUE(loadImagePixels(engine, name, image)) << name;
        ASSERT_EQ(image.bytesPerPixel, bytesPerPixel) << name;
        // The last pixel lies at the very end of the 8-bit buffer, at byte 4095 * 4 = 16380 for
        // RGBA, so a conversion that stopped early would show here.
        const uint8_t* last = image.data.get() + (64 * 64 - 1) * bytesPerPixel;
        EXPECT_EQ(last[0], 0xC8) << name;
        EXPECT_EQ(last[1], 0x64) << name;
        EXPECT_EQ(last[2], 0x0A) << name;
        if (bytesPerPixel == 4) {
            EXPECT_EQ(last[3], 0x80) << name;
        }
    }
}

// Fills entry `index` as if a texture were loaded, without a GL texture behind it.
void occupy(Engine& engine, int index, const char* name, uint8_t components = 3) {
    TextureEntry& entry = engine.textures[index];
    entry.inUse = 1;
    entry.components = components;
    entry.width = entry.height = 64;
    // snprintf cuts a name that is too long and still ends it with a null character.
    std::snprintf(entry.name, sizeof(entry.name), "%s", name);
}

// Of two entries with the same name the lower index wins, here 3 over 7. Letter case counts and a
// prefix such as "roc" is no match.
TEST(TextureTable, FindTextureMatchesExactNamesOfEntriesInUse) {
    Engine engine;
    occupy(engine, 3, "rock");
    occupy(engine, 7, "rock");
    occupy(engine, 9, "Moss");
    // The name stays in the entry, so only the cleared inUse flag keeps "Moss" from being found.
    engine.textures[9].inUse = 0;
    EXPECT_EQ(findTexture(engine, "rock"), 3);
    EXPECT_EQ(findTexture(engine, "Rock"), -1);
    EXPECT_EQ(findTexture(engine, "Moss"), -1);
    EXPECT_EQ(findTexture(engine, "roc"), -1);
}

TEST(TextureTable, ReservedEntryZeroIsNeverFoundFreedOrRenamed) {
    Engine engine;
    reserveNoTextureEntry(engine);
    occupy(engine, 1, "a");
    EXPECT_TRUE(engine.textures[0].inUse);
    // Entry 0 is in use under an empty name, so a plain name comparison would return 0 here; the
    // search must give -1.
    EXPECT_EQ(findTexture(engine, ""), -1);

    freeTexture(engine, 0);
    EXPECT_TRUE(engine.textures[0].inUse);
    // A swap that involves entry 0 changes neither name, so entry 1 keeps "a".
    swapTextureNames(engine, 0, 1);
    EXPECT_STREQ(engine.textures[1].name, "a");
    EXPECT_STREQ(engine.textures[0].name, "");

    // A texture that held entry 0 (the font) leaves it reserved, never free for a loader.
    freeAllTextures(engine);
    // freeAllTextures clears even the reservation, unlike freeTexture on index 0, so entry 0 has
    // to be reserved again afterwards.
    EXPECT_FALSE(engine.textures[0].inUse);
    occupy(engine, 0, "FONT");
    // Reserving an entry 0 that is already occupied must not wipe its name.
    reserveNoTextureEntry(engine);
    EXPECT_STREQ(engine.textures[0].name, "FONT");
    // Freeing entry 0 drops the name "FONT" but keeps the entry in use.
    freeTexture(engine, 0);
    EXPECT_TRUE(engine.textures[0].inUse);
    EXPECT_STREQ(engine.textures[0].name, "");
    EXPECT_EQ(findTexture(engine, "FONT"), -1);
}

// Index 254 is the last entry and 255 the first one outside. Filling 254 beforehand shows that a
// bad index is not clamped to the last entry, and the final call shows that 254 itself can still
// be freed.
TEST(TextureTable, FreeIgnoresIndicesOutsideTheTable) {
    Engine engine;
    occupy(engine, 254, "last");
    for (int index : {255, 1000, -1}) freeTexture(engine, index);
    EXPECT_TRUE(engine.textures[254].inUse);
    freeTexture(engine, 254);
    EXPECT_FALSE(engine.textures[254].inUse);
    EXPECT_STREQ(engine.textures[254].name, "");
}

}  // namespace

// The texture table on a real GL context (run under Xvfb): uploads that sample back, the
// filtering modes as GL sees them, sharing by name, renaming, and the emboss bump pair.
#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "gl/shared_gl_window.h"
#include "platform/window.h"
#include "support/image_files.h"
#include "support/temp_folder.h"
#include "textures/texture_table.h"

namespace {

// A 64 x 64 picture in which every pixel differs from its neighbours.
std::vector<uint8_t> patternPixels(int bytesPerPixel) {
    // Rows are stored top to bottom of the array without padding, so the pixel at (x, y) starts at
    // byte (y * 64 + x) * bytesPerPixel.
    std::vector<uint8_t> pixels(64 * 64 * bytesPerPixel);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* pixel = &pixels[(y * 64 + x) * bytesPerPixel];
            // None of these wraps around in a byte: for x and y up to 63 the channels reach at
            // most 252, 252 and 189, and the fourth stays between 129 and 255. Pixel (5, 3) is 20,
            // 12, 18, 247. With one byte per pixel only the ramp along x is kept.
            const uint8_t channels[4] = {uint8_t(x * 4), uint8_t(y * 4), uint8_t((x ^ y) * 3),
                                         uint8_t(255 - x - y)};
            for (int c = 0; c < bytesPerPixel; ++c) pixel[c] = channels[c];
        }
    }
    return pixels;
}

// `count` is in pixels and the length of `colour` sets the bytes per pixel, so 4096 pixels of a
// three-byte colour give 12288 bytes.
std::vector<uint8_t> uniformPixels(int count, std::vector<uint8_t> colour) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < count; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

// Reads one mipmap level back from GL. `bytesPerPixel` must agree with `format`, because it alone
// sizes the buffer that GL writes into. The texture stays bound afterwards, and callers may go on
// to query its parameters. A level that was never defined has width 0 and gives an empty vector.
std::vector<uint8_t> readTexture(GLuint id, GLenum format, int bytesPerPixel, int level = 0) {
    glBindTexture(GL_TEXTURE_2D, id);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> pixels(std::size_t(width) * height * bytesPerPixel);
    // GL pads each row to a multiple of 4 bytes by default. A row of two RGB pixels would then
    // take 8 bytes instead of 6 and run past the buffer sized above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!pixels.empty()) {
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, pixels.data());
    }
    return pixels;
}

// Needs a current GL context; when GL returns no extension string the answer is false.
bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return all && std::strstr(all, name);
}

// Fills entry `index` as if something were loaded there, without a GL texture behind it.
void occupy(Engine& engine, int index, const char* name) {
    TextureEntry& entry = engine.textures[index];
    entry.inUse = 1;
    entry.components = 3;
    // A name longer than the entry's array is cut to fit and still ends in a zero byte.
    std::snprintf(entry.name, sizeof(entry.name), "%s", name);
}

// Gives each test its own engine and data folder on a 128 x 128 window. Tests write pictures into
// `folder` and load them through `engine` by name, without the file extension.
class TextureGl : public SharedGlWindow<128, 128> {
  protected:
    void SetUp() override {
        SharedGlWindow::SetUp();
        // A failed ASSERT in the base class only returns from that function, so without this check
        // the engine would be set up on a window that may not exist. TearDown still runs in that
        // case, which is why it tests `engine` for null.
        if (HasFatalFailure()) return;
        engine = engineOnWindow(folder.path());
        // The start-up settings: every upload trilinear, anisotropic where available.
        engine->forceTrilinear = 1;
        engine->anisotropic = hasExtension("GL_EXT_texture_filter_anisotropic");
        engine->textureFilter = 6;
        // Has to come before the first load: it takes entry 0, so that a load can return 0 to mean
        // failure and real textures start at 1.
        reserveNoTextureEntry(*engine);
    }
    void TearDown() override {
        if (engine) freeAllTextures(*engine);
        // GL keeps an error until it is read, so one left behind by the test body or by the
        // freeing above fails the test here.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Declared before `engine` so that it is destroyed after it: the folder outlives the engine
    // that was given its path.
    TempFolder folder{"texture_gl"};
    std::unique_ptr<Engine> engine;
};

TEST_F(TextureGl, LoadedTextureSamplesBackPixelForPixel) {
    writeImage(folder, "pattern.png", 64, 64, 3, patternPixels(3));
    setFilterMode(*engine, 0);  // nearest: each screen pixel shows exactly one texel
    int index = loadTexture(*engine, "pattern", GL_REPEAT);
    // Entry 0 is "no texture"; the first texture a scene loads must not take it.
    ASSERT_EQ(index, 1);
    const TextureEntry& entry = engine->textures[index];
    EXPECT_TRUE(glIsTexture(entry.id));
    EXPECT_EQ(entry.components, 3);
    EXPECT_EQ(entry.width, 64);
    EXPECT_EQ(entry.height, 64);
    EXPECT_STREQ(entry.name, "pattern");
    // The x and y ramps sit in different channels, so a picture that is flipped, transposed or has
    // red and blue exchanged does not compare equal.
    EXPECT_EQ(readTexture(entry.id, GL_RGB, 3), patternPixels(3));

    // With both matrices at identity, the quad from -1 to 1 covers exactly these 64 x 64 pixels.
    // Each pixel centre then falls on a texel centre: the first is at 0.5 / 64 in both.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    // GL's default texture environment multiplies the texel by the current colour, so any colour
    // but white would change the result.
    glColor3f(1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, entry.id);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    std::vector<uint8_t> screen(64 * 64 * 3);
    // The quad was drawn to the back buffer and has not been swapped to the front, so the pixels
    // are read from there.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, screen.data());
    // glReadPixels starts with the bottom row, which is where the quad has texture coordinate t =
    // 0, so the rows come back in the order of the texture's own.
    EXPECT_EQ(screen, patternPixels(3));
}

TEST_F(TextureGl, LuminanceAndAlphaImagesKeepTheirComponents) {
    struct Case {
        const char* name;
        int bytesPerPixel;
        GLenum readFormat;
    };
    for (Case c : {Case{"grey", 1, GL_LUMINANCE}, Case{"alpha", 4, GL_RGBA}}) {
        writeImage(folder, std::string(c.name) + ".png", 64, 64, c.bytesPerPixel,
                   patternPixels(c.bytesPerPixel));
        int index = loadTexture(*engine, c.name, GL_CLAMP_TO_EDGE);
        ASSERT_GT(index, 0) << c.name;
        EXPECT_EQ(engine->textures[index].components, c.bytesPerPixel) << c.name;
        EXPECT_EQ(readTexture(engine->textures[index].id, c.readFormat, c.bytesPerPixel),
                  patternPixels(c.bytesPerPixel))
            << c.name;
        GLint wrap = 0;
        // This asks about the texture that readTexture left bound just above.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE) << c.name;
    }
}

// One row of the table: the first three fields are the engine's settings before an upload, the
// rest is what the upload must leave in the engine and in GL.
struct ModeCase {
    int textureFilter;
    uint8_t anisotropic, forceTrilinear;
    // The value of the engine's `textureFilter` after the upload, which writes its adjusted mode
    // back.
    int storedMode;
    GLint minFilter, magFilter;
    bool mipmaps;
    float anisotropy;  // 0: left at GL's default of 1
};

TEST_F(TextureGl, UploadsApplyTheFilteringModeAndStoreItsAdjustment) {
    const bool anisotropyAvailable = hasExtension("GL_EXT_texture_filter_anisotropic");
    // The settings combine as follows: anisotropy turns mode 1 into 3 and mode 2 into 4, and mode
    // 6 falls back to 5 without it. Forced trilinear overrides the requested mode, so 0 becomes 6
    // with anisotropy and 5 without.
    const ModeCase cases[] = {
        {0, 0, 0, 0, GL_NEAREST, GL_NEAREST, false, 0},
        {1, 0, 0, 1, GL_LINEAR, GL_LINEAR, false, 0},
        {2, 0, 0, 2, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true, 0},
        {5, 0, 0, 5, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, 0},
        {1, 1, 0, 3, GL_LINEAR, GL_LINEAR, false, 2},
        {2, 1, 0, 4, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true, 4},
        {6, 0, 0, 5, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, 0},
        {0, 1, 1, 6, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, 4},
        {0, 0, 1, 5, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, 0},
        // Outside the table nothing is set: GL's defaults and level 0 only.
        {9, 0, 0, 9, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, false, 0},
    };
    std::vector<uint8_t> pixels = patternPixels(3);
    for (const ModeCase& c : cases) {
        if (c.anisotropic && !anisotropyAvailable) continue;
        // All the settings are assigned again in each round, because the previous upload replaced
        // `textureFilter` with its adjusted mode.
        engine->textureFilter = c.textureFilter;
        engine->anisotropic = c.anisotropic;
        engine->forceTrilinear = c.forceTrilinear;
        // Modes 4 and 6 are expected to use this level, while mode 3 is expected to get 2
        // regardless of it.
        engine->anisotropyLevel = 4;
        int index = createTexture(*engine, pixels.data(), 64, 64);
        ASSERT_GT(index, 0);
        std::string where = "mode " + std::to_string(c.textureFilter) + " anisotropic " +
                            std::to_string(c.anisotropic) + " trilinear " +
                            std::to_string(c.forceTrilinear);
        const TextureEntry& entry = engine->textures[index];
        EXPECT_EQ(entry.name, "BUF" + std::to_string(index)) << where;
        EXPECT_EQ(entry.components, 3) << where;
        EXPECT_EQ(engine->textureFilter, c.storedMode) << where;

        glBindTexture(GL_TEXTURE_2D, entry.id);
        GLint minFilter = 0, magFilter = 0, wrap = 0, levelOneWidth = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
        EXPECT_EQ(minFilter, c.minFilter) << where;
        EXPECT_EQ(magFilter, c.magFilter) << where;
        // GL's own default is GL_REPEAT, so this shows that the upload sets the wrap mode, even
        // for mode 9, where no filter is set.
        EXPECT_EQ(wrap, GL_CLAMP) << where;
        // Level 1 of a 64-pixel texture is 32 wide; GL reports 0 for a level that was never
        // uploaded.
        EXPECT_EQ(levelOneWidth, c.mipmaps ? 32 : 0) << where;
        if (anisotropyAvailable) {
            GLfloat anisotropy = 0;
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
            EXPECT_FLOAT_EQ(anisotropy, c.anisotropy ? c.anisotropy : 1.0f) << where;
        }
        freeTexture(*engine, index);
        EXPECT_FALSE(glIsTexture(entry.id)) << where;
    }
}

TEST_F(TextureGl, SameNameLoadsOnceAndPngWinsOverJpg) {
    writeImage(folder, "shared.png", 64, 64, 3, uniformPixels(64 * 64, {255, 0, 0}));
    // JPEG is lossy, but the two files only have to be told apart: a red texel means the PNG was
    // read, a blue one the JPG.
    writeImage(folder, "shared.jpg", 64, 64, 3, uniformPixels(64 * 64, {0, 0, 255}), FIF_JPEG);
    int first = loadTexture(*engine, "shared", GL_REPEAT);
    ASSERT_GT(first, 0);
    GLuint id = engine->textures[first].id;
    std::vector<uint8_t> texel = readTexture(id, GL_RGB, 3);
    EXPECT_EQ(std::vector<uint8_t>(texel.begin(), texel.begin() + 3),
              (std::vector<uint8_t>{255, 0, 0}));

    // Gone from the disk: a second load must not read it again.
    std::remove(folder.file("shared.png").c_str());
    std::remove(folder.file("shared.jpg").c_str());
    // The name alone decides the match: asking for another wrap mode still returns the entry made
    // with GL_REPEAT.
    EXPECT_EQ(loadTexture(*engine, "shared", GL_CLAMP_TO_EDGE), first);
    EXPECT_EQ(engine->textures[first].id, id);
    EXPECT_EQ(findTexture(*engine, "shared"), first);
    EXPECT_FALSE(engine->textures[first + 1].inUse);
}

TEST_F(TextureGl, FailedLoadsAndAFullTableLeaveNoEntryTaken) {
    writeImage(folder, "fine.png", 64, 64, 3, patternPixels(3));
    for (const char* name : {"missing", "../fine", "broken"}) {
        // The file begins with the PNG signature, so it can be recognised as a PNG by its first
        // bytes and fail only when its contents are decoded.
        if (std::string(name) == "broken") folder.write("broken.png", "\x89PNG\r\n\x1a\n garbage");
        EXPECT_EQ(loadTexture(*engine, name, GL_REPEAT), 0) << name;
        EXPECT_EQ(loadBumpTextures(*engine, name), 0) << name;
        // Entry 1 is the one a successful load would have taken, so it shows whether a failed load
        // gave its entry back.
        EXPECT_FALSE(engine->textures[1].inUse) << name;
    }
    for (int i = 1; i < kTextureCount; ++i) occupy(*engine, i, "taken");
    EXPECT_EQ(loadTexture(*engine, "fine", GL_REPEAT), 0);
    std::vector<uint8_t> pixels = patternPixels(3);
    EXPECT_EQ(createTexture(*engine, pixels.data(), 64, 64), 0);
    EXPECT_EQ(loadBumpTextures(*engine, "fine"), 0);
    // A search that finds nothing answers -1, unlike the loaders, which answer 0.
    EXPECT_EQ(findTexture(*engine, "fine"), -1);
}

TEST_F(TextureGl, SwapTextureNamesExchangesNamesAndComponentsOnly) {
    writeImage(folder, "red.png", 64, 64, 3, uniformPixels(64 * 64, {255, 0, 0}));
    // Four components against the three of red.png, so that an exchange of the component counts
    // can be seen.
    writeImage(folder, "blue.png", 64, 64, 4, uniformPixels(64 * 64, {0, 0, 255, 128}));
    int red = loadTexture(*engine, "red", GL_REPEAT);
    int blue = loadTexture(*engine, "blue", GL_REPEAT);
    ASSERT_GT(red, 0);
    ASSERT_GT(blue, 0);
    GLuint redId = engine->textures[red].id, blueId = engine->textures[blue].id;

    swapTextureNames(*engine, red, blue);
    EXPECT_EQ(findTexture(*engine, "red"), blue);
    // The load finds the renamed entry and returns it. The GL textures did not move, so the name
    // "blue" now leads to the red picture.
    EXPECT_EQ(loadTexture(*engine, "blue", GL_REPEAT), red);
    EXPECT_EQ(engine->textures[red].id, redId);
    EXPECT_EQ(engine->textures[blue].id, blueId);
    EXPECT_EQ(engine->textures[red].components, 4);
    EXPECT_EQ(engine->textures[blue].components, 3);

    // Free entries, the reserved entry 0 and indices past the table change nothing.
    for (auto [a, b] : {std::pair{red, 9}, std::pair{9, red}, std::pair{0, red},
                        std::pair{red, 255}, std::pair{-1, red}}) {
        swapTextureNames(*engine, a, b);
        EXPECT_STREQ(engine->textures[red].name, "blue") << a << " " << b;
        EXPECT_EQ(engine->textures[red].components, 4) << a << " " << b;
    }
    EXPECT_STREQ(engine->textures[0].name, "");
}

TEST_F(TextureGl, BumpPairHoldsHalfHeightsAndTheirHalfInverse) {
    std::vector<uint8_t> heights = patternPixels(1);
    writeImage(folder, "rock_BUMP.png", 64, 64, 1, heights);
    int index = loadBumpTextures(*engine, "rock_BUMP");
    ASSERT_EQ(index, 1);
    for (int entry : {index, index + 1}) {
        EXPECT_TRUE(engine->textures[entry].inUse);
        EXPECT_EQ(engine->textures[entry].components, 1);
        EXPECT_STREQ(engine->textures[entry].name, "rock_BUMP");
        EXPECT_EQ(engine->textures[entry].width, 64);
    }
    // A height of 200 should give 100 here and 27.5 in the inverse. The tolerance of 1 below
    // accepts either rounding of the half.
    std::vector<uint8_t> half = readTexture(engine->textures[index].id, GL_LUMINANCE, 1);
    std::vector<uint8_t> inverse = readTexture(engine->textures[index + 1].id, GL_LUMINANCE, 1);
    ASSERT_EQ(half.size(), heights.size());
    ASSERT_EQ(inverse.size(), heights.size());
    // Mismatches are counted so that a broken upload gives one failure instead of up to 8192.
    int wrong = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        wrong += std::abs(half[i] - heights[i] / 2.0) > 1.0;
        wrong += std::abs(inverse[i] - (255 - heights[i]) / 2.0) > 1.0;
    }
    EXPECT_EQ(wrong, 0);
    GLfloat scale = 0;
    // These scales are global GL state that applies to every later pixel transfer, readbacks
    // included. A scale left at one half would darken the textures uploaded afterwards.
    for (GLenum which : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE}) {
        glGetFloatv(which, &scale);
        EXPECT_EQ(scale, 1.0f);
    }
    // Both entries carry the same name, and a repeated load must return the first of them, since
    // callers reach the inverse at index + 1.
    EXPECT_EQ(loadBumpTextures(*engine, "rock_BUMP"), index);
    EXPECT_FALSE(engine->textures[index + 2].inUse);
}

TEST_F(TextureGl, BumpPairNeverOverwritesAnEntryInUseNorLeavesTheTable) {
    writeImage(folder, "h_BUMP.png", 64, 64, 3, patternPixels(3));
    // 1 free, 2 taken, 3 and 4 free: the pair goes to 3 and 4.
    occupy(*engine, 2, "keep");
    // A single free entry is not enough, because the two halves have to be neighbours.
    int index = loadBumpTextures(*engine, "h_BUMP");
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(engine->textures[1].inUse);
    EXPECT_STREQ(engine->textures[2].name, "keep");
    EXPECT_TRUE(engine->textures[4].inUse);
    // The pair is released before the table is refilled, so the next load cannot find "h_BUMP"
    // already there and return 3.
    freeTexture(*engine, 3);
    freeTexture(*engine, 4);

    // Only the last entry free: no room for a pair, and nothing is touched.
    for (int i = 1; i < kTextureCount - 1; ++i) occupy(*engine, i, "keep");
    EXPECT_EQ(loadBumpTextures(*engine, "h_BUMP"), 0);
    EXPECT_FALSE(engine->textures[kTextureCount - 1].inUse);
    for (int i = 1; i < kTextureCount - 1; ++i) ASSERT_STREQ(engine->textures[i].name, "keep");

    // The last two entries free: the pair fills them exactly.
    engine->textures[kTextureCount - 2] = TextureEntry{};
    // The pair takes kTextureCount - 2 and kTextureCount - 1, so a search for room that stops one
    // entry early would fail here.
    EXPECT_EQ(loadBumpTextures(*engine, "h_BUMP"), kTextureCount - 2);
    EXPECT_TRUE(engine->textures[kTextureCount - 1].inUse);
}

}  // namespace

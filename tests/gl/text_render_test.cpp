// Text under Xvfb: the font loaded at start-up into texture entry 0 (a script's first texture
// is still 1), a label's colour and place read back, the overlay's box outlines, and the
// screenshot of a frame with the overlay.
#include <FreeImage.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "effects/flare.h"
#include "effects/text.h"
#include "motion/framer.h"
#include "render_fixture.h"
#include "support/font_files.h"

namespace {

constexpr int kGlyphEdge = 16;

// A data folder with a font: a 64 x 64 white image (alpha 255) and one glyph 'A' covering its
// top-left 16 x 16 pixels with its quad at the pen.
class TextScene : public RenderScene {
  protected:
    TextScene() {
        std::vector<uint8_t> white(64 * 64 * 4, 255);
        writeImage(data, "FONT.png", 64, 64, 4, white);
        Glyph a;
        a.id = 'A';
        a.width = a.height = kGlyphEdge;
        a.xAdvance = kGlyphEdge + 2;
        const std::vector<uint8_t> bytes = Descriptor().block(4, glyphRecords({a})).bytes();
        data.write("FONT.fnt", std::string(bytes.begin(), bytes.end()));
    }

    // A projection of window pixels with y pointing down, as text is laid out.
    void screenProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, engine->viewWidth, engine->viewHeight, 0, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Pixel in window coordinates with y counted from the top.
    Rgb screenPixel(int x, int y) { return pixelAt(x, engine->viewHeight - 1 - y); }
    // Whether some pixel of row y (from the bottom) between x0 and x1 has `colour`.
    bool rowHas(int y, int x0, int x1, Rgb colour) {
        for (int x = x0; x < x1; ++x)
            if (near(pixelAt(x, y), colour, 12)) return true;
        return false;
    }
};

TEST_F(TextScene, StartUpLoadsTheFontIntoEntryZeroAndScriptTexturesStartAtOne) {
    ASSERT_NE(engine->font, nullptr);
    EXPECT_EQ(engine->font->glyphs.size(), 1u);
    EXPECT_TRUE(engine->fontTextureLoaded);
    EXPECT_EQ(engine->fontTexture, 0);
    EXPECT_TRUE(glIsTexture(engine->textures[0].id));
    EXPECT_EQ(engine->textures[0].width, 64);

    writeUniformImage(data, "wall.png", {1, 2, 3});
    EXPECT_EQ(run(50, "wall"), 1) << "the first texture a script loads";
    // A script's own "FONT" texture never resolves to the font's entry.
    EXPECT_EQ(run(50, "FONT"), 2);

    // Reloading keeps entry 0; a folder without the image leaves the entry reserved, untextured.
    GLuint before = engine->textures[0].id;
    run(0, "loadfont");
    EXPECT_TRUE(engine->fontTextureLoaded);
    EXPECT_EQ(engine->textures[1].name, std::string("wall"));
    std::filesystem::remove(data.file("FONT.png"));
    run(0, "loadfont");
    EXPECT_FALSE(engine->fontTextureLoaded);
    EXPECT_FALSE(glIsTexture(before));
    EXPECT_EQ(engine->textures[0].inUse, 1) << "entry 0 stays out of the loaders' reach";
    EXPECT_EQ(engine->textures[0].id, 0u);
    ASSERT_NE(engine->font, nullptr) << "the descriptor still reads";
}

TEST_F(TextScene, ALabelLandsAtItsPlaceInItsColourAdditively) {
    glClearColor(0, 0, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screenProjection();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    engine->trianglesDrawn = 0;
    // Two A's at (100, 50), scaled 2: each 32 x 32 pixels, the second 36 pixels further on.
    drawText(*engine, 100, 50, -3, 2, 2, "AA", 1, 0.5f, 0, 1);
    glFinish();
    EXPECT_EQ(engine->trianglesDrawn, 4);
    const Rgb label = {255, 128, 64};  // (1, 0.5, 0) added to the blue background
    EXPECT_TRUE(sameColour(screenPixel(116, 66), label));
    EXPECT_TRUE(sameColour(screenPixel(152, 66), label)) << "second glyph after the advance";
    EXPECT_TRUE(sameColour(screenPixel(101, 51), label));
    EXPECT_TRUE(sameColour(screenPixel(134, 66), {0, 0, 64})) << "the gap between the glyphs";
    EXPECT_TRUE(sameColour(screenPixel(98, 66), {0, 0, 64}));
    EXPECT_TRUE(sameColour(screenPixel(116, 84), {0, 0, 64}));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextScene, BoxOverlayOutlinesTheObjectAndTheScreenshotShowsIt) {
    addQuad(0, {0, 0, 1, 1});
    engine->debugOverlay = 1;
    drawFrame();
    drawDebugOverlay(*engine);
    glFinish();
    int y = engine->viewHeight / 2, half = engine->viewWidth / 2;
    const Rgb yellow = {255, 255, 0};
    EXPECT_TRUE(rowHas(y, 0, half, yellow)) << "left edge of the box";
    EXPECT_TRUE(rowHas(y, half, engine->viewWidth, yellow)) << "right edge";
    EXPECT_TRUE(sameColour(centre(), {0, 0, 255})) << "the quad inside the outline";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The frame function saves the frame with the overlay on it.
    engine->screenshotPending = 1;
    ASSERT_EQ(renderFrame(), 1);
    FIBITMAP* image = FreeImage_Load(FIF_PNG, data.file("screen1.png").c_str(), 0);
    ASSERT_NE(image, nullptr);
    bool found = false;
    const BYTE* row = FreeImage_GetScanLine(image, FreeImage_GetHeight(image) / 2);
    for (unsigned x = 0; x < FreeImage_GetWidth(image) / 2 && !found; ++x) {
        const BYTE* p = row + 3 * x;
        found = near({p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE]}, yellow, 12);
    }
    FreeImage_Unload(image);
    EXPECT_TRUE(found) << "the outline is in the screenshot";
}

// Mode 4: a camera path in front of a quad (yellow over it) and an object's path behind it
// (green beside the quad, hidden where the quad covers it).
TEST_F(TextScene, KeyframePathOverlayJoinsTheKeysDepthTested) {
    addQuad(0, {0, 0, 1, 1});  // 4 x 4 at depth 10
    auto path = [&](int target, float y, float depth) {
        Framer& framer = *framerAt(*engine, createFramer(*engine, target));
        addKeys(framer, 3, 10);
        for (int k = 0; k < 3; ++k) setKeyPosition(framer, k, float(k - 1) * 6, y, depth);
        return &framer;
    };
    path(-1, 1, 5);
    path(0, 0, 20);
    engine->debugOverlay = 4;
    drawFrame();
    drawDebugOverlay(*engine);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    float modelview[16], projection[16], window[3];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Whether a pixel within one of where (x, y, z) lands has `colour`.
    auto near3x3 = [&](float x, float y, float z, Rgb colour) {
        const float point[3] = {x, y, z};
        if (!projectToWindow(modelview, projection, engine->viewport, point, window)) return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (near(pixelAt(int(window[0]) + dx, int(window[1]) + dy), colour, 12))
                    return true;
        return false;
    };
    const Rgb yellow = {255, 255, 0}, green = {0, 255, 0};
    EXPECT_TRUE(near3x3(0.5f, 1, -5, yellow)) << "the camera path over the quad";
    EXPECT_TRUE(near3x3(-2, 1, -5, yellow)) << "beside the quad, between the first two keys";
    EXPECT_TRUE(near3x3(-5, 0, -20, green)) << "the object's path beside the quad";
    EXPECT_TRUE(near3x3(5, 0, -20, green));
    EXPECT_TRUE(sameColour(centre(), {0, 0, 255})) << "the quad hides the path behind it";
    EXPECT_FALSE(near3x3(0, 3, -5, yellow)) << "nothing off the path";
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(TextScene, LabelOverlaysDrawWithoutFaultOnEveryMode) {
    SceneObject* quad = addQuad(0, {0, 0, 1, 1});
    // A face naming a vertex the group does not have must not be read.
    quad->groups[0].materials[0].faces[3] = 60000;
    for (int mode : {1, 2, 3, 4, 9, -1}) {
        SCOPED_TRACE(mode);
        engine->debugOverlay = mode;
        drawFrame();
        int before = engine->trianglesDrawn;
        drawDebugOverlay(*engine);
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (mode == 2) {
            EXPECT_EQ(engine->trianglesDrawn - before, 0) << "'A' is the only glyph";
        }
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

// A font whose digits, comma and minus are each the same solid 16 x 16 glyph, so the overlay's
// numbers show as blocks of their colour.
class OverlayLabels : public TextScene {
  protected:
    OverlayLabels() {
        std::vector<Glyph> glyphs;
        for (char c : std::string("0123456789,-")) {
            Glyph glyph;
            glyph.id = static_cast<uint16_t>(c);
            glyph.width = glyph.height = kGlyphEdge;
            glyph.xAdvance = kGlyphEdge + 2;
            glyphs.push_back(glyph);
        }
        const std::vector<uint8_t> bytes = Descriptor().block(4, glyphRecords(glyphs)).bytes();
        data.write("FONT.fnt", std::string(bytes.begin(), bytes.end()));
    }
    // Whether a label shows in the window rectangle between two scene points: the labels add
    // red or green, which neither the blue quad nor the background has.
    bool labelBetween(std::array<float, 3> from, std::array<float, 3> to) {
        auto a = pixelOf(from), b = pixelOf(to);
        for (int y = std::min(a[1], b[1]); y <= std::max(a[1], b[1]); ++y)
            for (int x = std::min(a[0], b[0]); x <= std::max(a[0], b[0]); ++x)
                if (pixelAt(x, y).r > 60 || pixelAt(x, y).g > 60) return true;
        return false;
    }
    void drawWithOverlay(int mode) {
        engine->debugOverlay = mode;
        drawFrame();
        drawDebugOverlay(*engine);
        glFinish();
        clearDirtyFlags(*engine);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
};

// Mode 1 labels each group's box with its number, seen from the side the outline faces.
TEST_F(OverlayLabels, BoxOverlayShowsTheGroupNumberFromTheFront) {
    SceneObject* quad = addQuad(0, {0, 0, 1, 1});
    drawWithOverlay(1);
    const float* corner = quad->groups[0].worldBox[0];
    // The label runs right of its corner (and upwards under the scene's camera); the box
    // outline is yellow and lies only on the quad's edges.
    EXPECT_TRUE(labelBetween({corner[0] + 0.3f, corner[1] + 0.3f, corner[2]},
                             {corner[0] + 3, corner[1] + 3, corner[2]}));
}

// Modes 2 and 3 label the vertices or faces of active objects in view, never a hidden one.
class OverlayMeshLabels : public OverlayLabels, public ::testing::WithParamInterface<int> {};

TEST_P(OverlayMeshLabels, LabelsShowOnActiveObjectsOnly) {
    addQuad(0, {0, 0, 1, 1});
    // Vertex 0, the first corner of both faces, is the quad's corner (-2, -2) at depth 10.
    const std::array<float, 3> from = {-2, -2, -10}, to = {-1, -1.7f, -10};
    drawWithOverlay(GetParam());
    EXPECT_TRUE(labelBetween(from, to)) << "active";
    run(1, "active", {0, 0});
    drawWithOverlay(GetParam());
    EXPECT_FALSE(labelBetween(from, to)) << "hidden";
}

INSTANTIATE_TEST_SUITE_P(Overlay, OverlayMeshLabels, ::testing::Values(2, 3));

}  // namespace

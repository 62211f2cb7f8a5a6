// Captions under Xvfb: the texture `load` makes of a text file holds the laid-out text in
// white over clear texels, in the data folder's font when it has one, and a quad showing it
// draws the letters and lets the scene through around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/caption.h"
#include "effects/default_font.h"
#include "effects/text.h"
#include "render_fixture.h"
#include "support/font_files.h"
#include "support/image_files.h"

namespace {

constexpr uint8_t kLoad = 50;

class CaptionScene : public RenderScene {
  protected:
    int32_t load(const char* name) { return run(kLoad, name, {-1}); }
    // The caption `font` makes of `text`, at the largest edge this driver allows.
    CaptionImage expected(const Font& font, const std::string& text) {
        std::vector<uint32_t> codes;
        std::size_t bad = 0;
        EXPECT_TRUE(decodeUtf8(text, codes, bad));
        GLint limit = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        return layoutCaption(font, codes, std::min<int>(limit, kCaptionEdgeLimit));
    }
    // Texture `index` level 0 compared texel for texel with `image`: white, alpha the
    // coverage, rows bottom-up (top-down when stored upside down).
    void expectTextureHolds(int index, const CaptionImage& image, bool upsideDown = false) {
        const TextureEntry& entry = engine->textures[index];
        ASSERT_EQ(entry.width, image.width);
        ASSERT_EQ(entry.height, image.height);
        EXPECT_EQ(entry.components, 4);
        std::vector<uint8_t> texels(std::size_t(image.width) * image.height * 4);
        glBindTexture(GL_TEXTURE_2D, entry.id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        int wrong = 0, notWhite = 0, ink = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const int row = upsideDown ? y : image.height - 1 - y;
                const uint8_t* texel = &texels[(std::size_t(row) * image.width + x) * 4];
                uint8_t coverage = image.coverage[std::size_t(y) * image.width + x];
                wrong += texel[3] != coverage;
                notWhite += texel[0] != 255 || texel[1] != 255 || texel[2] != 255;
                ink += coverage > 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "texels whose alpha is not the coverage";
        EXPECT_EQ(notWhite, 0);
        EXPECT_GT(ink, 100) << "the text is there";
    }
};

TEST_F(CaptionScene, LoadOfATextFileMakesATextureOfTheLaidOutText) {
    data.write("title.txt", "Velorin Engine\n2.02 \xC3\xA9t\xC3\xA9\n");
    int32_t index = load("title");
    ASSERT_GT(index, 0);
    EXPECT_EQ(findTexture(*engine, "title"), index);
    EXPECT_EQ(engine->font, nullptr) << "no font in the data folder";
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(
        index, expected(defaultFont(), "Velorin Engine\n2.02 \xC3\xA9t\xC3\xA9")));
    glBindTexture(GL_TEXTURE_2D, engine->textures[index].id);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT) << "as the script's images";
    EXPECT_EQ(load("title"), index) << "the same name again shares the texture";
}

TEST_F(CaptionScene, ASecondNumberOfOneStoresTheCaptionUpsideDownForFlares) {
    for (const char* name : {"tag.txt", "label0.txt", "label2.txt"}) data.write(name, "Lamp\nhere");
    const CaptionImage image = expected(defaultFont(), "Lamp\nhere");
    int32_t flipped = run(kLoad, "tag", {1});
    ASSERT_GT(flipped, 0);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(flipped, image, true));
    EXPECT_EQ(run(kLoad, "tag", {-1}), flipped) << "shared by name, whatever is asked";
    for (int upright : {0, 2}) {
        int32_t index = run(kLoad, ("label" + std::to_string(upright)).c_str(), {float(upright)});
        ASSERT_GT(index, 0);
        ASSERT_NO_FATAL_FAILURE(expectTextureHolds(index, image));
    }
}

TEST_F(CaptionScene, TheDataFolderFontLaysTheTextOutWhenThereIsOne) {
    // A 64 x 64 font image whose left half is ink: 'H' a 12 x 20 glyph of it, '?' a narrow one.
    std::vector<uint8_t> pixels(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) pixels[(y * 64 + x) * 4 + 3] = 0;
    writeImage(data, "FONT.png", 64, 64, 4, pixels);
    Glyph h, mark;
    h.id = 'H', h.width = 12, h.height = 20, h.xAdvance = 14;
    mark.id = '?', mark.x = 20, mark.width = 4, mark.height = 20, mark.xAdvance = 6;
    const std::vector<uint8_t> bytes = Descriptor().block(4, glyphRecords({h, mark})).bytes();
    data.write("FONT.fnt", std::string(bytes.begin(), bytes.end()));
    run(0, "loadfont");
    ASSERT_NE(engine->font, nullptr);
    EXPECT_EQ(&captionFont(*engine), engine->font);

    data.write("word.txt", "HxH");
    int32_t index = load("word");
    ASSERT_GT(index, 0);
    // H, ? and H side by side: 12 + 2 + 4 + 2 + 12 = 32 texels of ink, one line of 20.
    CaptionImage image = expected(*engine->font, "HxH");
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(index, image));
}

TEST_F(CaptionScene, AQuadShowsTheLettersAndTheSceneAroundThem) {
    data.write("bar.txt", "I");  // a single upright stroke, centred in its texture
    int32_t index = load("bar");
    ASSERT_GT(index, 0);
    addQuad(1, {1, 1, 1, 1}, -10, 2);
    addQuad(0, {1, 0, 0, 1}, -12, 4);  // a red wall behind it
    run(1, "texture", {1, float(index)});
    run(1, "tmode", {1, -1, 1});  // blended with the texture's alpha
    drawFrame();
    // Somewhere across the middle the stroke covers the wall entirely.
    int whitest = 0;
    for (float x = -1; x <= 1; x += 0.05f) whitest = std::max(whitest, colourAt({x, 0, -10}).g);
    EXPECT_GE(whitest, 250) << "the stroke";
    EXPECT_TRUE(sameColour(colourAt({-1.7f, 0, -10}), {255, 0, 0}, 12)) << "clear around it";
    EXPECT_TRUE(sameColour(colourAt({1.7f, 1.7f, -10}), {255, 0, 0}, 12));
}

// A blended caption still writes depth where its texels are clear, so in the opaque pass it
// hides what is drawn after it (a later entry) behind a box of the background colour;
// `alpha (1)` draws it with the translucent objects, after every opaque one.
TEST_F(CaptionScene, ACaptionWithAlphaOneLetsObjectsDrawnAfterItThrough) {
    struct Case {
        const char* name;
        std::vector<float> alphaValues;  // "alpha" requests, in order
        bool wallAroundTheStroke;
    } cases[] = {
        {"blended only", {}, false},
        {"alpha 1", {1}, true},
        {"alpha 1 then 0", {1, 0}, false},
    };
    data.write("bar.txt", "I");
    int32_t index = load("bar");
    ASSERT_GT(index, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->collections.releaseKind(CollectionKind::SceneObject);
        addQuad(0, {1, 1, 1, 1}, -10, 2);  // the caption, in the entry before the wall
        addQuad(1, {1, 0, 0, 1}, -12, 4);
        run(1, "texture", {0, float(index)});
        run(1, "tmode", {0, -1, 1});
        for (float on : c.alphaValues) run(1, "alpha", {0, on});
        drawFrame();
        int whitest = 0;
        for (float x = -1; x <= 1; x += 0.05f) whitest = std::max(whitest, colourAt({x, 0, -10}).g);
        EXPECT_GE(whitest, 250) << "the stroke";
        const Rgb around = c.wallAroundTheStroke ? Rgb{255, 0, 0} : kBackground;
        EXPECT_TRUE(sameColour(colourAt({-1.7f, 0, -10}), around, 12));
        EXPECT_TRUE(sameColour(colourAt({1.7f, 1.7f, -10}), around, 12));
        EXPECT_TRUE(sameColour(colourAt({3.5f, 0, -12}), {255, 0, 0}, 12)) << "the wall";
    }
}

}  // namespace

// Captions under Xvfb: the texture `load` makes of a text or markup file holds the laid-out
// text texel for texel at its own size, in the scene's caption settings and the caption's
// style file; `status` answers that size; a quad showing it draws the letters and lets the
// scene through around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "effects/caption.h"
#include "effects/pango/caption_layout.h"
#include "render_fixture.h"
#include "script/lua/lua_scene.h"
#include "script/script_host.h"
#include "script/script_test_support.h"

namespace {

constexpr uint8_t kScene = 0, kLoad = 50, kStatus = 53;

class CaptionScene : public RenderScene {
  protected:
    int32_t load(const char* name) { return run(kLoad, name, {-1}); }
    int32_t status(const char* query, int32_t index) { return run(kStatus, query, {float(index)}); }
    // The caption the engine makes of `text` in `style`.
    CaptionRaster expected(const std::string& text, const CaptionStyle& style = CaptionStyle(),
                           CaptionSource source = CaptionSource::Text) {
        CaptionRaster raster;
        std::string error;
        EXPECT_TRUE(
            layoutCaptionBytes(text, source, style, data.path(), kCaptionEdgeLimit, raster, error))
            << error;
        return raster;
    }
    // Texture `index` level 0 compared texel for texel with `raster`, rows bottom-up
    // (top-down when stored upside down), and its size as `status` answers it.
    void expectTextureHolds(int index, const CaptionRaster& raster, bool upsideDown = false) {
        const TextureEntry& entry = engine->textures[index];
        ASSERT_EQ(entry.width, raster.width) << "no power of two where the driver needs none";
        ASSERT_EQ(entry.height, raster.height);
        EXPECT_EQ(status("captionw", index), raster.width);
        EXPECT_EQ(status("captionh", index), raster.height);
        std::vector<uint8_t> texels(std::size_t(raster.width) * raster.height * 4);
        glBindTexture(GL_TEXTURE_2D, entry.id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        int wrong = 0, ink = 0;
        for (int y = 0; y < raster.height; ++y) {
            const int row = upsideDown ? y : raster.height - 1 - y;
            for (int x = 0; x < raster.width; ++x) {
                const uint8_t* texel = &texels[(std::size_t(row) * raster.width + x) * 4];
                const uint8_t* want = &raster.rgba[(std::size_t(y) * raster.width + x) * 4];
                wrong += !std::equal(want, want + 4, texel);
                ink += want[3] > 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "texels that are not the laid-out text";
        EXPECT_GT(ink, 100) << "the text is there";
    }
};

TEST_F(CaptionScene, LoadOfATextFileMakesATextureOfTheLaidOutTextAtItsOwnSize) {
    const std::string text = "Velorin Engine\n2.02 \xC3\xA9t\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3\n";
    data.write("title.txt", text);
    int32_t index = load("title");
    ASSERT_GT(index, 0);
    EXPECT_EQ(findTexture(*engine, "title"), index);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(index, expected(text)));
    glBindTexture(GL_TEXTURE_2D, engine->textures[index].id);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT) << "as the script's images";
    EXPECT_EQ(load("title"), index) << "the same name again shares the texture";
    EXPECT_EQ(status("captionw", 0), 0) << "no caption";
    EXPECT_EQ(status("captionw", 300), 0);
}

TEST_F(CaptionScene, ASecondNumberOfOneStoresTheCaptionUpsideDownForFlares) {
    for (const char* name : {"tag.txt", "label0.txt", "label2.txt"}) data.write(name, "Lamp\nhere");
    const CaptionRaster raster = expected("Lamp\nhere");
    int32_t flipped = run(kLoad, "tag", {1});
    ASSERT_GT(flipped, 0);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(flipped, raster, true));
    EXPECT_EQ(run(kLoad, "tag", {-1}), flipped) << "shared by name, whatever is asked";
    for (int upright : {0, 2}) {
        int32_t index = run(kLoad, ("label" + std::to_string(upright)).c_str(), {float(upright)});
        ASSERT_GT(index, 0);
        ASSERT_NO_FATAL_FAILURE(expectTextureHolds(index, raster));
    }
}

TEST_F(CaptionScene, MarkupLoadsAfterTextAndTheSettingsApplyToCaptionsLoadedAfterThem) {
    data.write("rich.markup", "<b>Bold</b> and <i>italic</i>");
    data.write("both.txt", "<b>plain</b>");
    data.write("both.markup", "<b>rich</b>");
    int32_t rich = load("rich");
    ASSERT_GT(rich, 0);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(
        rich, expected("<b>Bold</b> and <i>italic</i>", CaptionStyle(), CaptionSource::Markup)));
    int32_t both = load("both");
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(both, expected("<b>plain</b>")))
        << "the .txt comes first";

    // A title, a body and a footer, each in its own look.
    run(kScene, "captionpx", {48});
    run(kScene, "captionink", {1, 0.8f, 0, 1});
    run(kScene, "captionoutline", {2, 0, 0, 0, 1});
    data.write("head.txt", "Title");
    int32_t head = load("head");
    run(kScene, "captionreset", {});
    run(kScene, "captionwrap", {120});
    run(kScene, "captionalign", {0});
    data.write("body.txt", "a body of text that wraps at its width");
    int32_t body = load("body");
    data.write("foot.txt", "page 3");
    data.write("foot.style", "size: 12\nshadow: 1 1 0 0 0 0 1\n");
    int32_t foot = load("foot");
    CaptionStyle headStyle;
    headStyle.size = 48;
    headStyle.color[2] = 0, headStyle.color[1] = 0.8f;
    headStyle.outlineWidth = 2;
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(head, expected("Title", headStyle)));
    CaptionStyle bodyStyle;
    bodyStyle.width = 120;
    bodyStyle.align = CaptionAlign::Left;
    ASSERT_NO_FATAL_FAILURE(
        expectTextureHolds(body, expected("a body of text that wraps at its width", bodyStyle)));
    EXPECT_LE(status("captionw", body), 122);
    CaptionStyle footStyle = bodyStyle;
    footStyle.size = 12;
    footStyle.shadowOffset[0] = footStyle.shadowOffset[1] = 1;
    footStyle.shadowColor[3] = 1;
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(foot, expected("page 3", footStyle)));

    // A setting out of its range is said and changes nothing.
    testing::internal::CaptureStderr();
    run(kScene, "captionpx", {0});
    run(kScene, "captionink", {2, 0, 0, 1});
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("scene captionpx: size 0 is outside 1..1000"), std::string::npos) << said;
    EXPECT_NE(said.find("scene captionink: a colour's part 2"), std::string::npos) << said;
    EXPECT_EQ(engine->captionStyle.size, 24);
    EXPECT_EQ(engine->captionStyle.color[0], 1);
}

TEST_F(CaptionScene, AQuadShowsTheLettersAndTheSceneAroundThem) {
    data.write("bars.txt", "I      I");  // two strokes with clear texels between
    run(kScene, "captionpx", {48});      // strokes some texels wide
    int32_t index = load("bars");
    ASSERT_GT(index, 0);
    addQuad(1, {1, 1, 1, 1}, -10, 2);
    addQuad(0, {1, 0, 0, 1}, -12, 4);  // a red wall behind it
    run(1, "texture", {1, float(index)});
    run(1, "tmode", {1, -1, 1});  // blended with the texture's alpha
    drawFrame();
    // Near each end of the quad a stroke covers the wall entirely; between them it shows.
    int leftmost = 0, rightmost = 0;
    for (float x = -1.95f; x <= -1.5f; x += 0.01f)
        leftmost = std::max(leftmost, colourAt({x, 0, -10}).g);
    for (float x = 1.5f; x <= 1.95f; x += 0.01f)
        rightmost = std::max(rightmost, colourAt({x, 0, -10}).g);
    EXPECT_GE(leftmost, 250) << "the left stroke";
    EXPECT_GE(rightmost, 250) << "the right stroke";
    EXPECT_TRUE(sameColour(colourAt({0, 0, -10}), {255, 0, 0}, 12)) << "clear between them";
    EXPECT_TRUE(sameColour(colourAt({0, 1.7f, -10}), {255, 0, 0}, 12));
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
    data.write("bars.txt", "I      I");  // two strokes with clear texels between
    run(kScene, "captionpx", {48});
    int32_t index = load("bars");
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
        for (float x = -1.95f; x <= -1.5f; x += 0.01f)
            whitest = std::max(whitest, colourAt({x, 0, -10}).g);
        EXPECT_GE(whitest, 250) << "the stroke";
        const Rgb around = c.wallAroundTheStroke ? Rgb{255, 0, 0} : kBackground;
        EXPECT_TRUE(sameColour(colourAt({0, 0, -10}), around, 12));
        EXPECT_TRUE(sameColour(colourAt({1.7f, 1.7f, -10}), around, 12));
        EXPECT_TRUE(sameColour(colourAt({3.5f, 0, -12}), {255, 0, 0}, 12)) << "the wall";
    }
}

// Runs `text` as the folder's script.lua on a script thread of its own, serving its requests
// here, as frames do, until it ends; answers the scene's prints.
std::vector<std::string> runLuaCaptions(Engine& engine, const std::string& folder,
                                        const std::string& text) {
    ReportCapture reports;
    auto scene = std::make_shared<LuaScene>(folder, "script.lua");
    scene->quitOnError = false;
    EXPECT_TRUE(scene->compile(text));
    auto done = std::make_shared<std::atomic<bool>>(false);
    ScriptHost host(engine, &commands::executeCommand);
    host.quitOnUnrecognised = false;
    EXPECT_TRUE(host.startThread([scene, done](const CommandSink& sink) {
        scene->run(sink);
        done->store(true);
    }));
    while (!done->load()) {
        host.nextPoll = engine.frameTime;
        host.poll(ServeLimit{50, true});
    }
    return reports.printed();
}

// caption{} lays its text out as a caption file with the same settings in its style file is,
// texel for texel, and answers the texture and its laid-out size; markup too.
TEST_F(CaptionScene, LuaCaptionIsTheCaptionOfTheSameTextAndSettings) {
    const std::string text = "Caf\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3 and a longer line that wraps";
    data.write("title.txt", text);
    data.write("title.style",
               "font: DejaVu Serif Bold\nsize: 40\nwidth: 300\nalign: right\nspacing: 1.5\n"
               "color: 1 0.8 0.2 0.9\noutline: 2 0 0 0.5 1\nshadow: 3 4 2 0 0 0 0.6\n");
    const CaptionRaster fromFile = expected(text, captionStyleFor(*engine, "title"));
    const std::string markup = "<b>Bold</b> and <i>italic</i>";
    const CaptionRaster fromMarkup = expected(markup, CaptionStyle(), CaptionSource::Markup);
    std::vector<std::string> printed = runLuaCaptions(
        *engine, data.path(),
        "local t, w, h = caption{ text = 'Caf\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3 and a longer line "
        "that wraps', font = 'DejaVu Serif Bold', size = 40, width = 300, align = 'right',\n"
        "  spacing = 1.5, color = {1, 0.8, 0.2, 0.9}, outline = {2, 0, 0, 0.5, 1},\n"
        "  shadow = {3, 4, 2, 0, 0, 0, 0.6} }\n"
        "print(t, w, h)\n"
        "print(caption{ markup = '<b>Bold</b> and <i>italic</i>' })\n"
        "print(caption{ markup = '<b>unclosed' })\n");
    ASSERT_EQ(printed.size(), 3u);
    int luaText = 0, w = 0, h = 0, luaMarkup = 0, mw = 0, mh = 0, bad = 1;
    ASSERT_EQ(std::sscanf(printed[0].c_str(), "%d\t%d\t%d", &luaText, &w, &h), 3) << printed[0];
    ASSERT_EQ(std::sscanf(printed[1].c_str(), "%d\t%d\t%d", &luaMarkup, &mw, &mh), 3);
    ASSERT_GT(luaText, 0);
    EXPECT_EQ(w, fromFile.width);
    EXPECT_EQ(h, fromFile.height);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(luaText, fromFile));
    ASSERT_GT(luaMarkup, 0);
    EXPECT_NE(luaMarkup, luaText) << "each caption{} is a texture of its own";
    EXPECT_EQ(mw, fromMarkup.width);
    EXPECT_EQ(mh, fromMarkup.height);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(luaMarkup, fromMarkup));
    ASSERT_EQ(std::sscanf(printed[2].c_str(), "%d", &bad), 1);
    EXPECT_EQ(bad, -1) << "markup that does not parse makes no texture";
    const int32_t fileIndex = load("title");
    ASSERT_GT(fileIndex, 0);
    EXPECT_NE(fileIndex, luaText);
    ASSERT_NO_FATAL_FAILURE(expectTextureHolds(fileIndex, fromFile));
}

}  // namespace

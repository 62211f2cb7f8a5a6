// Bloom, Glow, Blur and the fade under Xvfb, on a 192 x 128 view, pixels read back before any
// swap (sampled away from the edges of what they test): the bloom halo around bright parts
// only, windowed and one frame late in full-screen mode; the glow halo around glowing
// materials only; blur's nested feedback and its capture interval; the fade's colour, blend
// and end. Then the faults: sizes from "settings", a full texture table, small windows.
#include <GL/glu.h>

#include <array>
#include <limits>
#include <vector>

#include "app/main_loop.h"
#include "app/window_context.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/flare.h"
#include "effects/glow.h"
#include "effects/post_effects.h"
#include "motion/camera.h"
#include "motion/view.h"
#include "render_fixture.h"
#include "engine/texture_entry.h"

namespace {

constexpr uint8_t kSceneKind = 0, kBloomKind = 11, kBlurKind = 12, kGlowKind = 16;
constexpr uint8_t kDeleteKind = 51, kNewKind = 52;
constexpr int kWidth = 192, kHeight = 128;
constexpr Rgb kWhite = {255, 255, 255};

class PostEffectRender : public RenderScene {
  protected:
    void SetUp() override {
        RenderScene::SetUp();
        if (HasFatalFailure()) return;
        resize(*engine, 0, kWidth, kHeight);
    }

    // A square of half-edge `half` at (x, y, -10), `colour` in every channel.
    SceneObject* addSquare(int slot, float x, float y, float half, float colour) {
        SceneObject* object = addQuad(slot, {colour, colour, colour, 1}, -10, half);
        object->position[0] = x;
        object->position[1] = y;
        updateTransform(*object);
        return object;
    }
    // The view pixel of a point of the scene.
    std::array<int, 2> pixelOf(float x, float y, float z = -10) {
        applyCameraTransform(*engine);
        double modelview[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
        return {static_cast<int>(wx), static_cast<int>(wy)};
    }
    // The pixel `dx` pixels beside the scene point (x, y) at the depth of the squares.
    Rgb beside(float x, float y, int dx) {
        auto pixel = pixelOf(x, y);
        return pixelAt(pixel[0] + dx, pixel[1]);
    }
    // One frame of the frame function up to the swap, `milliseconds` after the last one.
    void frame(uint32_t milliseconds = 21) {
        engine->frameTime += milliseconds;
        drawFrameContents(*engine);
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        clearDirtyFlags(*engine);
    }
    // The frame after the swap (full-screen bloom); the test reads pixels before it.
    void afterSwap() {
        runPostSwapPasses(*engine);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    void command(uint8_t kind, const char* name, float a1 = 0, float a2 = 0, float a3 = 0,
                 float a4 = 0) {
        run(kind, name, {0, a1, a2, a3, a4});
    }
    void scene(const char* name, std::vector<float> a) { run(kSceneKind, name, a); }
    const TextureEntry& entry(int32_t index) { return engine->textures[index]; }
    // Texel (x, y) of a 2D texture of the table, read back from GL.
    Rgb texel(int32_t index, int x, int y) {
        const TextureEntry& texture = entry(index);
        std::vector<uint8_t> pixels(size_t(texture.width) * texture.height * 4);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const uint8_t* p = &pixels[(size_t(y) * texture.width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

// A wide blur (8 copies 4 texels apart in a 128 texture) spreads about 20 pixels.
constexpr float kBright = -2, kDim = 2;

TEST_F(PostEffectRender, BloomHaloSurroundsBrightPartsOnly) {
    addSquare(0, kBright, 0, 0.6f, 1.0f);
    addSquare(1, kDim, 0, 0.6f, 0.4f);  // below the 0.5 threshold
    EXPECT_EQ(run(kNewKind, "cBloom"), 1);
    command(kBloomKind, "settings", 256, 8, 8);
    command(kBloomKind, "active", 0.5f);
    ASSERT_EQ(bloomOf(*engine)->active, 1) << "llvmpipe has the combine environment";

    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "full-screen" : "windowed");
        command(kBloomKind, "fullscreen", fullscreen);
        frame();
        if (fullscreen) {
            afterSwap();
            frame();  // shows the bloom of the frame before
        }
        for (int dx : {-16, 16}) EXPECT_GT(beside(kBright, 0, dx).r, 100) << "beside: " << dx;
        EXPECT_TRUE(sameColour(beside(kBright, 0, 0), kWhite));
        EXPECT_TRUE(sameColour(beside(kDim, 0, 0), {102, 102, 102})) << "dim: nothing added";
        for (int dx : {-16, 16}) EXPECT_TRUE(sameColour(beside(kDim, 0, dx), kBackground));
        // Far from the bright square (the halo lines up with it: the pre-pass keeps the
        // window's shape on its square texture).
        for (int dx : {-34, 44}) EXPECT_TRUE(sameColour(beside(kBright, 0, dx), kBackground));
        if (fullscreen) afterSwap();
    }
}

// The bloom pre-pass is an off-screen pass: a flare's full-screen glare is drawn once, on the
// screen, and never reaches the bloom (which would add it a second time, doubled).
TEST_F(PostEffectRender, BloomPrePassDrawsNoLensChain) {
    Flare& flare = *flareAt(*engine, createFlare(*engine, -1));
    flare.position[2] = -10;
    flare.size = 0.1f;
    flare.occlusionTest = 0;
    flare.lensIntensity = 1;
    for (int i = 0; i < 3; ++i) flare.colour[i] = 0.3f;
    flare.active = 1;
    frame();
    const Rgb glare = pixelAt(10, 10);
    ASSERT_GT(glare.r, 40) << "the glare covers the view";

    run(kNewKind, "cBloom");
    command(kBloomKind, "color", 0.1f, 0.1f, 0.1f, 1);
    command(kBloomKind, "active", 1);
    frame();
    EXPECT_TRUE(sameColour(pixelAt(10, 10), glare));
}

TEST_F(PostEffectRender, FullScreenBloomCopiesTheWindowAreaOnly) {
    setBackgroundColor(*engine, 0, 0, 0.2f, 1);  // below the threshold, unlike a cleared texel
    addSquare(0, kBright, 0, 0.6f, 1.0f);
    run(kNewKind, "cBloom");
    command(kBloomKind, "fullscreen", 1);
    command(kBloomKind, "active", 1);
    frame();
    const Bloom& bloom = *bloomOf(*engine);
    ASSERT_NE(bloom.screenTexture, 0);
    EXPECT_EQ(entry(bloom.screenTexture).width, 256);
    EXPECT_EQ(entry(bloom.screenTexture).height, 128);
    EXPECT_TRUE(sameColour(texel(bloom.screenTexture, 10, 10), {0, 0, 51}));
    EXPECT_TRUE(sameColour(texel(bloom.screenTexture, 230, 64), kBackground))
        << "texels right of the window are never copied";
}

TEST_F(PostEffectRender, GlowHaloSurroundsGlowingMaterialsOnly) {
    SceneObject* glowing = addSquare(0, kBright, 0, 0.6f, 1.0f);
    materialOf(glowing).lightMap = static_cast<int16_t>(uniformTexture(kWhite));
    addSquare(1, kDim, 0, 0.6f, 1.0f);  // white, but no glow source: black in the glow pass
    EXPECT_EQ(run(kNewKind, "cGlow"), 1);
    command(kGlowKind, "settings", 256, 8, 8);
    command(kGlowKind, "color", 1, 0, 0, 0.3f);  // only the alpha counts
    command(kGlowKind, "active", 1);
    frame();
    for (int dx : {-16, 16}) {
        Rgb halo = beside(kBright, 0, dx);
        EXPECT_GT(halo.r, 100) << dx;
        EXPECT_TRUE(near(halo, {halo.r, halo.r, halo.r})) << "white, not red: " << halo;
        EXPECT_TRUE(sameColour(beside(kDim, 0, dx), kBackground)) << dx;
    }
    for (int dx : {-34, 44}) EXPECT_TRUE(sameColour(beside(kBright, 0, dx), kBackground));
}

TEST_F(PostEffectRender, BlurFeedsEachFrameIntoTheNextHalvedByItsTint) {
    SceneObject* square = addSquare(0, 0, 0, 1, 1.0f);
    run(kNewKind, "cBlur");
    command(kBlurKind, "active", 1);
    frame();
    EXPECT_TRUE(sameColour(centre(), kWhite));
    square->active = 0;
    // Each frame shows the last one at half strength, which itself held the one before.
    for (int expected : {127, 63, 31, 15}) {
        frame();
        EXPECT_TRUE(sameColour(centre(), {expected, expected, expected}, 3)) << expected;
    }
}

TEST_F(PostEffectRender, BlurCapturesEveryDurationFramesAndScalesItsBackground) {
    SceneObject* square = addSquare(0, 0, 0, 10, 1.0f);  // the whole view
    run(kNewKind, "cBlur");
    command(kBlurKind, "duration", 3);
    command(kBlurKind, "active", 1);
    for (int i = 0; i < 3; ++i) frame();  // captured on the third
    square->active = 0;
    for (int expected : {127, 127, 127, 63}) {
        frame();
        EXPECT_TRUE(sameColour(centre(), {expected, expected, expected}, 3)) << expected;
    }
    command(kBlurKind, "scale", 0.5f, 0.5f);
    frame();
    EXPECT_GT(centre().r, 10);
    EXPECT_TRUE(sameColour(pixelAt(10, 10), kBackground)) << "outside the half-size quad";
}

TEST_F(PostEffectRender, FadeBlendsItsColourOverTheFrameAndDrawsNothingOnceEnded) {
    addSquare(0, 0, 0, 1, 1.0f);
    scene("fade", {1, 0, 0, 0.25f, 0});
    frame();
    EXPECT_TRUE(sameColour(centre(), {255, 191, 191}));
    EXPECT_TRUE(sameColour(pixelAt(10, 10), {64, 0, 0}));
    engine->fadeActive = 0;

    scene("fade", {0, 0, 1, 0.9f, 0.5f});  // one step leaves (0, 1)
    frame();
    EXPECT_TRUE(sameColour(centre(), {25, 25, 255}));
    EXPECT_FALSE(engine->fadeActive);
    frame();
    EXPECT_TRUE(sameColour(centre(), kWhite));
}

// A fade out to black ends when its alpha reaches 1, and the scene shows again at once; a
// fade with step 0 and an alpha just below 1 holds its colour, and a second fade cannot lift it.
TEST_F(PostEffectRender, AFadeOutEndsShowingTheSceneAndAFadeWithoutStepHoldsItsColour) {
    addSquare(0, 0, 0, 1, 1.0f);
    scene("fade", {0, 0, 0, 0, 0.5f});
    frame();  // drawn at alpha 0, steps to 0.5
    EXPECT_TRUE(sameColour(centre(), kWhite));
    frame();  // drawn at 0.5, steps to 1: ended
    EXPECT_TRUE(sameColour(centre(), {128, 128, 128}));
    EXPECT_FALSE(engine->fadeActive);
    frame();
    EXPECT_TRUE(sameColour(centre(), kWhite)) << "no black frame: the scene is back";

    scene("fade", {0, 0, 0, 0.999f, 0});
    for (int i = 0; i < 5; ++i) {
        frame(1000);
        EXPECT_TRUE(sameColour(centre(), {0, 0, 0})) << "frame " << i;
    }
    scene("fade", {0, 0, 0, 0, 0.5f});
    frame();
    EXPECT_TRUE(engine->fadeActive);
    EXPECT_TRUE(sameColour(centre(), {0, 0, 0}));
}

// The lecture-deck pattern: out to black, the slide changed behind the black, back in. The veil
// holds black for as long as the slide takes, and no frame in between shows either slide.
TEST_F(PostEffectRender, AVeilOutAndInHoldsBlackAndNeverShowsThePictureInBetween) {
    SceneObject* slide = addSquare(0, 0, 0, 1, 1.0f);
    scene("veil", {0, 0, 0, 1, 100});
    frame(0);
    EXPECT_TRUE(sameColour(centre(), kWhite)) << "the move starts from clear";
    frame(50);
    EXPECT_TRUE(sameColour(centre(), {128, 128, 128}));
    for (int i = 0; i < 4; ++i) {
        frame(50 + i * 1000);
        EXPECT_TRUE(sameColour(centre(), {0, 0, 0})) << "held black, frame " << i;
    }
    slide->groups[0].materials[0].diffuse[1] = 0;  // the next slide
    scene("veil", {0, 0, 0, 0, 100});
    frame(0);
    EXPECT_TRUE(sameColour(centre(), {0, 0, 0})) << "the move in starts from black";
    frame(50);
    EXPECT_TRUE(sameColour(centre(), {128, 0, 128}));
    frame(50);
    EXPECT_TRUE(sameColour(centre(), {255, 0, 255}));
}

// Whatever "settings" asks, the textures are powers of two inside the window and the GL
// maximum, filtered linearly without mipmaps (start-up filtering is trilinear), and every
// copy into them is valid.
// A heads-up object (`overlay (1)`) is drawn over the finished frame: bloom adds no halo to
// it, the fade does not cover it, and the frame's own objects still get both.
TEST_F(PostEffectRender, OverlayObjectsAreDrawnAfterBloomAndTheFade) {
    constexpr uint8_t kObjectKind = 1;
    addSquare(0, kBright, 0, 0.6f, 1.0f);
    addSquare(1, -0.9f, 0.4f, 0.3f, 0.4f);   // in the halo, above the middle
    addSquare(2, -0.9f, -0.4f, 0.3f, 0.4f);  // in the halo, below the middle
    run(kObjectKind, "overlay", {2, 1});
    run(kNewKind, "cBloom");
    command(kBloomKind, "settings", 256, 8, 8);
    command(kBloomKind, "active", 0.5f);
    frame();
    const Rgb inScene = beside(-1.1f, 0.4f, 0), overlaid = beside(-1.1f, -0.4f, 0);
    EXPECT_GT(inScene.r, 102 + 20) << "the halo reaches the frame's square";
    EXPECT_TRUE(sameColour(overlaid, {102, 102, 102})) << "the overlay is drawn after it";

    command(kBloomKind, "active", 0);
    scene("fade", {1, 0, 0, 1, 0});  // solid red over the frame, held
    frame();
    EXPECT_TRUE(sameColour(beside(-1.1f, 0.4f, 0), {255, 0, 0}));
    EXPECT_TRUE(sameColour(beside(-1.1f, -0.4f, 0), {102, 102, 102})) << "above the fade";
    engine->fadeActive = 0;
    run(kObjectKind, "overlay", {2, 0});
    frame();
    EXPECT_TRUE(sameColour(beside(-1.1f, -0.4f, 0), {102, 102, 102})) << "back in the scene";
    EXPECT_TRUE(sameColour(beside(-1.1f, 0.4f, 0), {102, 102, 102}));
}

TEST_F(PostEffectRender, SettingsSizesGiveUsableTextures) {
    addSquare(0, 0, 0, 1, 1.0f);
    run(kNewKind, "cBloom");
    run(kNewKind, "cGlow");
    command(kBloomKind, "active", 1);
    command(kGlowKind, "active", 1);
    struct Case {
        float size;
        int edge;
    };
    for (const Case& c : {Case{0, 64}, Case{-5, 64}, Case{1e9f, 128}, Case{100, 64},
                          Case{300, 128}, Case{std::numeric_limits<float>::quiet_NaN(), 64}}) {
        command(kBloomKind, "settings", c.size, 1e9f, 3);  // a count that would never end
        command(kGlowKind, "settings", c.size, 4, 2);
        frame();
        for (int32_t index : {bloomOf(*engine)->bloomTexture, glowOf(*engine)->glowTexture}) {
            ASSERT_GT(index, 0) << c.size;
            EXPECT_EQ(entry(index).width, c.edge) << c.size;
            EXPECT_EQ(entry(index).height, c.edge) << c.size;
            GLint filter = 0;
            glBindTexture(GL_TEXTURE_2D, entry(index).id);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
            EXPECT_EQ(filter, GL_LINEAR) << c.size;
        }
    }
}

// Entry 0 holds the font. A full table leaves the effects without textures: they skip their
// passes (the frame is never copied into entry 0) and try again next frame; deleting effects
// that never made a texture leaves entry 0 alone.
TEST_F(PostEffectRender, FullTableAndNeverRunEffectsLeaveEntryZeroAlone) {
    int font = uniformTexture({10, 20, 30});
    engine->textures[0] = engine->textures[font];
    engine->textures[font] = TextureEntry{};
    const uint32_t fontId = engine->textures[0].id;

    run(kNewKind, "cBloom");
    run(kNewKind, "cGlow");
    run(kNewKind, "cBlur");
    EXPECT_EQ(run(kDeleteKind, "cBloom"), 1);
    EXPECT_EQ(run(kDeleteKind, "cGlow"), 1);
    EXPECT_EQ(run(kDeleteKind, "cBlur"), 1);
    EXPECT_EQ(engine->textures[0].id, fontId);
    EXPECT_TRUE(glIsTexture(fontId));

    addSquare(0, 0, 0, 1, 1.0f);
    std::vector<int> taken;
    for (int i = 0; i < kTextureCount; ++i) {
        if (!engine->textures[i].inUse) {
            engine->textures[i].inUse = 1;
            taken.push_back(i);
        }
    }
    for (const char* name : {"cBloom", "cGlow", "cBlur"}) run(kNewKind, name);
    command(kBloomKind, "active", 1);
    command(kGlowKind, "active", 1);
    command(kBlurKind, "active", 1);
    frame();
    frame();
    EXPECT_EQ(bloomOf(*engine)->bloomTexture, 0);
    EXPECT_EQ(glowOf(*engine)->glowTexture, 0);
    EXPECT_EQ(blurOf(*engine)->frameTexture, 0);
    EXPECT_EQ(engine->textures[0].id, fontId);
    EXPECT_TRUE(sameColour(texel(0, 32, 32), {10, 20, 30})) << "the font was overwritten";
    EXPECT_TRUE(sameColour(centre(), kWhite));

    for (int i : taken) engine->textures[i].inUse = 0;
    frame();
    EXPECT_GT(bloomOf(*engine)->bloomTexture, 0);
    EXPECT_GT(glowOf(*engine)->glowTexture, 0);
    EXPECT_GT(blurOf(*engine)->frameTexture, 0);
}

// Under 64 pixels (or with no height at all) the effects do nothing; back at a usable size
// their textures are made once and kept while the size stays.
TEST_F(PostEffectRender, SmallWindowsSkipTheEffectsAndTexturesAreMadeOncePerSize) {
    addSquare(0, 0, 0, 1, 1.0f);
    for (const char* name : {"cBloom", "cGlow", "cBlur"}) run(kNewKind, name);
    command(kBloomKind, "active", 1);
    command(kGlowKind, "active", 1);
    command(kBlurKind, "active", 1);
    for (std::array<int, 2> size : {std::array<int, 2>{48, 40}, {192, 0}, {63, 128}}) {
        resize(*engine, 0, size[0], size[1]);
        frame();
        EXPECT_EQ(bloomOf(*engine)->bloomTexture, 0) << size[0] << " x " << size[1];
        EXPECT_EQ(glowOf(*engine)->glowTexture, 0);
        EXPECT_EQ(blurOf(*engine)->frameTexture, 0);
    }
    resize(*engine, 0, kWidth, kHeight);
    frame();
    const int32_t textures[] = {bloomOf(*engine)->bloomTexture, glowOf(*engine)->glowTexture,
                                blurOf(*engine)->frameTexture};
    uint32_t ids[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(textures[i], 0);
        ids[i] = entry(textures[i]).id;
    }
    frame();
    EXPECT_EQ(bloomOf(*engine)->bloomTexture, textures[0]);
    EXPECT_EQ(glowOf(*engine)->glowTexture, textures[1]);
    EXPECT_EQ(blurOf(*engine)->frameTexture, textures[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entry(textures[i]).id, ids[i]);

    resize(*engine, 0, 128, 96);  // the square textures shrink to 64, the frame to 128 x 128
    frame();
    EXPECT_EQ(entry(bloomOf(*engine)->bloomTexture).width, 64);
    EXPECT_EQ(entry(blurOf(*engine)->frameTexture).height, 128);
}

}  // namespace

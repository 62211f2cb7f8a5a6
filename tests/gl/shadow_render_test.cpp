// Stencil shadows under Xvfb: a box between a light and a wall, its volume counted into the
// stencil (read back after each pass) and the wall darkened behind it and nowhere else; the
// whole volume with "volume"; several shadows darkening once with the highest entry's colour.
#include <GL/glu.h>

#include "effects/shadow.h"
#include "motion/camera.h"
#include "objects/object_renderer.h"
#include "render_fixture.h"
#include "support/box_mesh.h"

namespace {

constexpr Rgb kWall = {204, 204, 204};
constexpr Rgb kBox = {0, 0, 255};

class ShadowRender : public RenderScene {
  protected:
    // A grey wall at depth 20, a blue box of edge 2 at depth 12 and a light at depth 5, all
    // on the line of sight: the box's shadow on the wall is 2.5 times its size.
    void SetUp() override {
        RenderScene::SetUp();
        if (HasFatalFailure()) return;
        addQuad(0, {0.8f, 0.8f, 0.8f, 1}, -20, 20);
        box = addBoxObject(*engine, 1, {0, 0, -12}, {1, 1, 1}, {0, 0, 1, 1});
        addLight(0, 0, 5);
    }

    int stencilAt(std::array<float, 3> point) {
        auto pixel = pixelOf(point);
        uint8_t value = 0;
        glReadPixels(pixel[0], pixel[1], 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
        return value;
    }
    // The opaque objects and then one shadow's stencil pass alone, as the main pass runs them.
    void drawStencilOnly(Shadow& shadow) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        applyCameraTransform(*engine);
        updateLights(*engine);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (int slot = 0; slot < objectCount(*engine); ++slot)
            if (SceneObject* object = objectAt(*engine, slot)) drawObject(*object, 0);
        glDepthMask(GL_FALSE);
        stencilPass(shadow);
        glDepthMask(GL_TRUE);
        glFinish();
    }
    Shadow& newShadow(int32_t caster, std::vector<float> colour = {}) {
        Shadow& shadow = *shadowAt(*engine, createShadow(*engine, caster, -1));
        activateShadow(shadow);
        for (size_t i = 0; i < colour.size(); ++i) shadow.shadowColor[i] = colour[i];
        return shadow;
    }
    static Rgb darkened(Rgb under, Rgb colour, float alpha) {
        auto mix = [&](int a, int b) { return static_cast<int>(a * (1 - alpha) + b * alpha); };
        return {mix(under.r, colour.r), mix(under.g, colour.g), mix(under.b, colour.b)};
    }

    SceneObject* box = nullptr;
};

// Points of the wall: inside the shadow beside the box, outside it, and the box's front.
constexpr std::array<float, 3> kShadowed[] = {
    {2.2f, 0, -20}, {-2.2f, 0, -20}, {0, 2.2f, -20}, {0, -2.2f, -20}, {2.2f, 2.2f, -20}};
constexpr std::array<float, 3> kLit[] = {{3, 0, -20}, {0, -3, -20}, {6, 6, -20}};
constexpr std::array<float, 3> kBoxFront = {0.5f, 0.5f, -11};

TEST_F(ShadowRender, StencilCountsTheVolumeWhereItPassesTheDepthTest) {
    Shadow& shadow = newShadow(1);
    drawStencilOnly(shadow);
    for (const auto& point : kShadowed) EXPECT_EQ(stencilAt(point), 1) << point[0] << ", " << point[1];
    for (const auto& point : kLit) EXPECT_EQ(stencilAt(point), 0) << point[0] << ", " << point[1];
    EXPECT_EQ(stencilAt(kBoxFront), 0) << "the box hides its own volume";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShadowRender, WallIsDarkenedBehindTheBoxWithTheShadowColourAndNowhereElse) {
    newShadow(1);
    drawFrame();
    const Rgb shadowed = darkened(kWall, {0, 0, 0}, 0.6f);
    for (const auto& point : kShadowed) EXPECT_TRUE(sameColour(colourAt(point), shadowed));
    for (const auto& point : kLit) EXPECT_TRUE(sameColour(colourAt(point), kWall));
    EXPECT_TRUE(sameColour(colourAt(kBoxFront), kBox));

    // The shadow follows the box when it moves (the volume is rebuilt for the dirty caster).
    clearDirtyFlags(*engine);
    box->position[0] = 2.5f;
    updateTransform(*box);
    box->dirty = 1;
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt({7.5f, 0, -20}), shadowed));
    EXPECT_TRUE(sameColour(colourAt({-2.2f, 0, -20}), kWall));
}

// Seen from the side, the volume passes in front of the wall without reaching it: its front
// and back faces cancel, unless only the front faces are counted.
TEST_F(ShadowRender, VolumeSwitchMarksEveryFrontFaceOfTheVolume) {
    Light* light = lightAt(*engine, 0);
    updateLightPosition(*light, -10, 0, 12);
    Shadow& shadow = newShadow(1);
    const std::array<float, 3> behindVolume = {3.3f, 0, -20};
    drawStencilOnly(shadow);
    EXPECT_EQ(stencilAt(behindVolume), 0);
    shadow.showVolume = 1;
    drawStencilOnly(shadow);
    EXPECT_EQ(stencilAt(behindVolume), 1);
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(behindVolume), darkened(kWall, {0, 0, 0}, 0.6f)));
}

TEST_F(ShadowRender, SeveralShadowsDarkenOnceWithTheHighestEntrysColour) {
    // Two shadows of the same box count twice into the stencil, an inactive third adds nothing
    // but decides the colour.
    newShadow(1, {1, 0, 0, 0.5f});
    newShadow(1, {0, 0, 0, 0.6f});
    drawStencilOnly(*shadowAt(*engine, 0));
    glDepthMask(GL_FALSE);
    stencilPass(*shadowAt(*engine, 1));
    glDepthMask(GL_TRUE);
    glFinish();
    EXPECT_EQ(stencilAt(kShadowed[0]), 2);

    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(kShadowed[0]), darkened(kWall, {0, 0, 0}, 0.6f)));
    createShadow(*engine, 1, -1);
    shadowAt(*engine, 2)->shadowColor[1] = 1;
    shadowAt(*engine, 2)->shadowColor[3] = 0.5f;
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(kShadowed[0]), darkened(kWall, {0, 255, 0}, 0.5f)));
    EXPECT_TRUE(sameColour(colourAt(kLit[0]), kWall));
}

// A hidden caster casts nothing; shown again after moving while hidden, its shadow lies where
// it now is.
TEST_F(ShadowRender, HiddenCasterCastsNoShadowAndShowsItsNewOneWhenSwitchedOn) {
    newShadow(1);
    const Rgb shadowed = darkened(kWall, {0, 0, 0}, 0.6f);
    const std::array<float, 3> besideMovedBox = {7.5f, 0, -20};
    auto presentFrame = [this] {
        drawFrame();
        clearDirtyFlags(*engine);
    };
    presentFrame();
    EXPECT_TRUE(sameColour(colourAt(kShadowed[0]), shadowed));
    run(1, "active", {1, 0});
    presentFrame();
    for (const auto& point : kShadowed) EXPECT_TRUE(sameColour(colourAt(point), kWall));
    run(1, "position", {1, 2.5f, 0, 12});
    presentFrame();
    EXPECT_TRUE(sameColour(colourAt(besideMovedBox), kWall));
    run(1, "active", {1, 1});
    presentFrame();
    EXPECT_TRUE(sameColour(colourAt(besideMovedBox), shadowed));
    EXPECT_TRUE(sameColour(colourAt(kShadowed[1]), kWall));
}

}  // namespace

// Flares under Xvfb with a fake clock: fading in while visible and out behind an occluder
// (the depth reads of a frame taken in one batch), the three test modes, the glare level,
// the lens discs' places and colours, points behind the eye, flip-books without frames and
// attach points the object lacks.
#include <GL/glu.h>

#include <array>
#include <cmath>

#include "effects/flare.h"
#include "motion/camera.h"
#include "platform/clock.h"
#include "render_fixture.h"

namespace {

uint32_t fakeNow = 1000;
uint32_t fakeTick() {
    return fakeNow;
}
void noSleep(uint32_t) {}

class FlareScene : public RenderScene {
  protected:
    void SetUp() override {
        fakeNow = 1000;
        platform::setClockForTesting(&fakeTick, &noSleep);
        RenderScene::SetUp();
        white = uniformTexture({255, 255, 255});
    }
    void TearDown() override {
        RenderScene::TearDown();
        platform::setClockForTesting(nullptr, nullptr);
    }
    // A free, active flare at script position (x, y, z) with a white sprite of half size 1.
    Flare& addFlare(float x, float y, float z, int test) {
        int slot = run(52, "cFlare", {-1, -1});
        float index = float(slot);
        run(5, "texture", {index, float(white)});
        run(5, "size", {index, 1});
        run(5, "color", {index, 1, 0.5f, 0.25f, 1});
        run(5, "position", {index, x, y, z});
        run(5, "test", {index, float(test)});
        run(5, "active", {index, 1});
        return *flareAt(*engine, slot);
    }
    // One frame 20 ms after the last one: every fade is due.
    Rgb frameAt(int x, int y) {
        fakeNow += 20;
        engine->frameTime = fakeNow;
        drawFrame();
        return pixelAt(x, y);
    }
    int cx() { return engine->viewWidth / 2; }
    int cy() { return engine->viewHeight / 2; }
    int white = 0;
};

TEST_F(FlareScene, FadesInWhileVisibleAndOutBehindAnOccluder) {
    Flare& flare = addFlare(0, 0, 10, 2);
    Rgb first = frameAt(cx(), cy());
    EXPECT_EQ(flare.fadeLevels[0], 25);
    EXPECT_TRUE(sameColour(first, {25, 13, 6}, 3)) << "alpha 25 / 255";
    for (int i = 0; i < 10; ++i) frameAt(cx(), cy());
    EXPECT_EQ(flare.fadeLevels[0], 275);
    EXPECT_TRUE(sameColour(frameAt(cx(), cy()), {255, 128, 64}));
    EXPECT_EQ(flare.lastVisible, 1);

    // An opaque quad in front: the flare fades out over it, then is skipped.
    addQuad(0, {0, 0, 0.5f, 1}, -5);
    Rgb fading = frameAt(cx(), cy());
    EXPECT_EQ(flare.lastVisible, 0);
    EXPECT_EQ(flare.fadeLevels[0], 250);
    EXPECT_GT(fading.r, 200) << "still drawn over the quad while it fades";
    for (int i = 0; i < 12; ++i) frameAt(cx(), cy());
    EXPECT_EQ(flare.fadeLevels[0], 0);
    EXPECT_TRUE(sameColour(frameAt(cx(), cy()), {0, 0, 128}));
}

TEST_F(FlareScene, DepthReadsOfOneFrameAnswerEachFlare) {
    // Two flares, one behind a small quad on the left, one in the open on the right.
    Flare& hidden = addFlare(-2, 0, 10, 2);
    Flare& open = addFlare(2, 0, 10, 2);
    addQuad(0, {0, 0, 0.5f, 1}, -5, 0.5f);
    engine->collections.get<SceneObject>(CollectionKind::SceneObject, 0)->position[0] = -1;
    updateTransform(*objectAt(*engine, 0));
    for (int i = 0; i < 3; ++i) frameAt(cx(), cy());
    EXPECT_EQ(hidden.fadeLevels[0], 0);
    EXPECT_EQ(hidden.lastVisible, 0);
    EXPECT_EQ(open.fadeLevels[0], 75);
    EXPECT_EQ(open.lastVisible, 1);
}

TEST_F(FlareScene, TestModesDecideHowTheSpriteMeetsTheDepthBuffer) {
    addQuad(0, {0, 0, 0.5f, 1}, -5);
    struct Case {
        int test;
        Rgb centre;
    };
    // 1: depth-tested, hidden at once; 0: drawn over everything at full alpha; 2: never seen,
    // so never faded in.
    for (Case c : {Case{1, {0, 0, 128}}, Case{0, {255, 128, 191}}, Case{2, {0, 0, 128}}}) {
        SCOPED_TRACE(c.test);
        Flare& flare = addFlare(0, 0, 10, c.test);
        EXPECT_TRUE(sameColour(frameAt(cx(), cy()), c.centre));
        run(51, "cFlare", {0});
        (void)flare;
    }
}

TEST_F(FlareScene, GlareTintsTheWholeViewInTheFlareColour) {
    Flare& flare = addFlare(0, 0, 10, 0);
    run(5, "lens", {0, 1, 0.5f, 6, 0});
    run(5, "set", {0, 9});  // no discs: the glare alone
    // At the centre f = 1.2: a tint of alpha 0.6 in (1, 0.5, 0.25).
    EXPECT_TRUE(sameColour(frameAt(5, 5), {153, 77, 38}));
    EXPECT_EQ(flare.colour[3], 1.0f);

    // Behind the eye (test 0 skips the frustum check): no mirrored glare.
    run(5, "position", {0, 0, 0, -10});
    EXPECT_TRUE(sameColour(frameAt(5, 5), kBackground));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FlareScene, LensDiscsOfEveryStyleDrawWithoutFault) {
    addFlare(1, 1, 10, 0);
    run(5, "lens", {0, 1, 0, 8, 1});
    for (int style : {0, 1, 2, 3, 4, 5, 6, -1}) {
        SCOPED_TRACE(style);
        run(5, "set", {0, float(style)});
        frameAt(cx(), cy());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    for (float segments : {0.0f, -5.0f, 1.0f}) {
        run(5, "lens", {0, 1, 0, segments, 0});
        frameAt(cx(), cy());  // must end: no rim for fewer than one segment
    }
}

// A disc sits at k times the light's place in device coordinates, so its centre and the point
// mirrored across the horizontal axis tell a correct chain from a mirrored one. Style 4, a
// light up and right of the centre, no glare, no sprite: the first disc (k 0.7, size 0.2) is
// far from the others at f = 0.4, and nothing is drawn at its mirror point.
TEST_F(FlareScene, LensDiscsLieAlongTheLineThroughTheLightAndTheCentre) {
    const struct {
        float solid;
        bool colouredCentre;
    } cases[] = {{1, true}, {0, false}};  // a solid disc glows in the centre, a ring does not
    for (const auto& c : cases) {
        SCOPED_TRACE(c.solid ? "solid" : "ring");
        engine->collections.releaseAll();
        Flare& flare = addFlare(1.64f, 3.46f, 10, 0);
        run(5, "size", {0, 0});
        run(5, "set", {0, 4});

        // The light in device coordinates, and f = (1.2 - d) x alpha x intensity.
        double modelview[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        applyCameraTransform(*engine);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(flare.position[0], flare.position[1], flare.position[2], modelview, projection,
                   viewport, &wx, &wy, &wz);
        const double x = (wx - viewport[0]) / viewport[2] * 2 - 1;
        const double y = (wy - viewport[1]) / viewport[3] * 2 - 1;
        const double d = std::sqrt(x * x + y * y);
        ASSERT_GT(y, 0.9);
        const float intensity = float(0.4 / (1.2 - d));
        run(5, "lens", {0, intensity, 0, 32, c.solid});

        const double k = 0.7, alpha = 0.4 * 0.5;
        auto windowOf = [&](double nx, double ny) {
            return std::array<int, 2>{int(viewport[0] + (nx + 1) / 2 * viewport[2]),
                                      int(viewport[1] + (ny + 1) / 2 * viewport[3])};
        };
        const auto centre = windowOf(x * k, y * k), mirror = windowOf(x * k, -y * k);
        const Rgb lit = {int(255 * alpha + 0.5), int(128 * alpha + 0.5), int(64 * alpha + 0.5)};
        EXPECT_TRUE(
            sameColour(frameAt(centre[0], centre[1]), c.colouredCentre ? lit : kBackground, 3))
            << "the disc's centre";
        EXPECT_TRUE(sameColour(pixelAt(mirror[0], mirror[1]), kBackground, 1))
            << "its mirror point";
    }
}

TEST_F(FlareScene, FlipBooksWithoutFramesAndMissingAttachPointsAreHarmless) {
    int slot = run(52, "cFlare", {-1, -1});
    run(5, "change", {float(slot), 5});
    run(5, "size", {float(slot), 1});
    run(5, "position", {float(slot), 0, 0, 10});
    run(5, "active", {float(slot), 1});
    for (int i = 0; i < 5; ++i) frameAt(cx(), cy());
    EXPECT_EQ(flareAt(*engine, slot)->currentFrame, 0) << "no frames: the flip-book stays";

    // Attached to a quad: a point naming a group and one naming a vertex it lacks draw nothing.
    addQuad(0, {0, 0, 0, 1});
    int attached = run(52, "cFlare", {0, -1});
    run(5, "add", {float(attached), 0, 5, 0});
    run(5, "add", {float(attached), 0, 0, 4000});
    run(5, "size", {float(attached), 1});
    run(5, "test", {float(attached), 0});
    run(5, "active", {float(attached), 1});
    engine->trianglesDrawn = 0;
    frameAt(cx(), cy());
    int withoutPoints = engine->trianglesDrawn;
    run(5, "add", {float(attached), 0, 0, 2});  // a real corner of the quad
    frameAt(cx(), cy());
    EXPECT_EQ(engine->trianglesDrawn, withoutPoints + 2) << "only the real point is drawn";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

// Blending, the alpha test and the additive pass under Xvfb, read back as pixels and GL state.
#include "motion/camera.h"
#include "objects/visibility.h"
#include "render_fixture.h"

namespace {

struct BlendCase {
    int32_t blendMode;
    Rgb expected;
};
class RenderBlend : public RenderScene, public ::testing::WithParamInterface<BlendCase> {};

// A quad in colour S = (0.5, 0.25, 1) with alpha 0.5 over one in D = (0.8, 0.4, 0.2): the
// group's blend mode picks the factors (source x S + destination x D, clamped to 1).
TEST_P(RenderBlend, GroupBlendModePicksTheFactors) {
    const BlendCase& c = GetParam();
    addQuad(0, {0.8f, 0.4f, 0.2f, 1}, -10);
    SceneObject* front = addQuad(1, {0.5f, 0.25f, 1, 0.5f}, -5);
    front->groups[0].blendMode = c.blendMode;
    EXPECT_TRUE(sameColour(drawCentre(), c.expected));
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending is off again after the material";
}
INSTANTIATE_TEST_SUITE_P(
    Rendering, RenderBlend,
    ::testing::Values(BlendCase{2, {204, 51, 102}},    // DST_COLOR, SRC_COLOR: 2 S D
                      BlendCase{3, {255, 128, 102}},   // DST_COLOR, ONE: S D + D
                      BlendCase{4, {227, 73, 138}},    // SRC_ALPHA, DST_COLOR: a S + D D
                      BlendCase{5, {255, 134, 179}},   // SRC_ALPHA, ONE: a S + D
                      BlendCase{6, {255, 166, 255}},   // ONE, ONE: S + D
                      BlendCase{7, {227, 57, 255}},    // SRC_COLOR, DST_COLOR: S S + D D
                      BlendCase{9, {166, 83, 153}}));  // others: standard alpha blending

struct AlphaTestCase {
    const char* name;
    uint8_t alphaTest;
    float reference;
    bool drawn;
};
void PrintTo(const AlphaTestCase& c, std::ostream* out) {
    *out << c.name;
}
class RenderAlphaTest : public RenderScene, public ::testing::WithParamInterface<AlphaTestCase> {};

// An object with the alpha test keeps the fragments whose alpha reaches the scene's reference
// (GL_GEQUAL); without it the reference does not matter. The test is off after the object.
TEST_P(RenderAlphaTest, FragmentsBelowTheReferenceAreDropped) {
    const AlphaTestCase& c = GetParam();
    SceneObject* quad = addQuad(0, {1, 0, 0, 0.5f});
    quad->alphaTest = c.alphaTest;
    engine->alphaTestRef = c.reference;
    EXPECT_TRUE(sameColour(drawCentre(), c.drawn ? Rgb{255, 0, 0} : kBackground));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderAlphaTest,
                         ::testing::Values(AlphaTestCase{"AboveReference", 1, 0.25f, true},
                                           AlphaTestCase{"EqualToReference", 1, 0.5f, true},
                                           AlphaTestCase{"BelowReference", 1, 0.75f, false},
                                           AlphaTestCase{"TestOff", 0, 0.75f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The additive pass takes the frustum planes from the matrices in force (the flares and
// particles test against them) and leaves depth writes on, blending and the alpha test off,
// whatever state it found; lighting and fog stay off, clockwise fronts culled.
using RenderPasses = RenderScene;

TEST_F(RenderPasses, AdditivePassExtractsThePlanesAndRestoresItsState) {
    for (float reference : {0.0f, 0.5f}) {
        SCOPED_TRACE(reference);
        engine->alphaTestRef = reference;
        engine->cameraPosition[0] = -7;
        engine->cameraRotation[1] = 30;
        applyCameraTransform(*engine);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_FOG);
        additivePass(*engine);

        float projection[16], modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        FrustumPlanes expected;
        frustumFromMatrices(projection, modelview, expected);
        for (int plane = 0; plane < 6; ++plane)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(engine->frustumPlanes[plane][k], expected[plane][k]) << plane;

        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_FOG));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLint frontFace = 0;
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        EXPECT_EQ(frontFace, GL_CW);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

}  // namespace

// Particle systems drawn by the additive pass under Xvfb, read back as pixels: one particle of a
// known colour in front of the eye, added to what lies behind it, alpha-blended with "blend" 0,
// hidden by nearer geometry unless "test" 0, modulated by its texture.
#include "effects/particles.h"
#include "render_fixture.h"

namespace {

constexpr uint8_t kParticleKind = 4, kNewKind = 52;

struct ParticleCase {
    const char* name;
    float blend;        // "blend"
    float depthTest;    // "test"
    float particleZ;    // script z of the emitter (the eye looks along the script's +z)
    bool grey;          // a grey quad at script z 20 behind or in front of the particle
    bool texture;       // a green texture on the particle
    Rgb expected;
};
void PrintTo(const ParticleCase& c, std::ostream* out) {
    *out << c.name;
}

class ParticleDraw : public RenderScene, public ::testing::WithParamInterface<ParticleCase> {};

TEST_P(ParticleDraw, OneParticleShowsItsColourAsTheBlendAndDepthSettingsSay) {
    const ParticleCase& c = GetParam();
    if (c.grey) addQuad(0, {0.25f, 0.25f, 0.25f, 1}, -20, 50);
    int slot = run(kNewKind, "cParticle", {-1, -1});
    ASSERT_EQ(slot, 0);
    auto particle = [&](const char* name, std::vector<float> numbers) {
        numbers.insert(numbers.begin(), float(slot));
        run(kParticleKind, name, numbers);
    };
    particle("total", {1});
    particle("rgb1", {1, 0.5f, 0.25f});
    particle("rgb2", {1, 0.5f, 0.25f});  // no fade
    particle("size", {1});
    particle("position", {0, 0, c.particleZ});
    particle("blend", {c.blend});
    particle("test", {c.depthTest});
    if (c.texture) particle("texture", {float(uniformTexture({0, 255, 0}))});
    particle("active", {1});

    drawFrame();  // the particle is born
    int triangles = engine->trianglesDrawn;
    drawFrame();  // and drawn
    EXPECT_EQ(engine->trianglesDrawn - triangles, 2);
    EXPECT_TRUE(sameColour(centre(), c.expected));
    // Size 1 at distance 10: the quad covers the centre and nothing near the edges.
    EXPECT_TRUE(sameColour(pixelAt(10, engine->viewHeight / 2), c.grey ? Rgb{64, 64, 64}
                                                                        : kBackground));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(destination, GL_ONE) << "the system restores the pass's blend function";
    EXPECT_EQ(source, GL_SRC_ALPHA);
}

INSTANTIATE_TEST_SUITE_P(
    Rendering, ParticleDraw,
    ::testing::Values(
        ParticleCase{"AdditiveOverBlack", 1, 1, 10, false, false, {255, 128, 64}},
        ParticleCase{"AdditiveOverGrey", 1, 1, 10, true, false, {255, 192, 128}},
        ParticleCase{"AlphaBlendedOverGrey", 0, 1, 10, true, false, {255, 128, 64}},
        ParticleCase{"BehindGreyIsHidden", 1, 1, 30, true, false, {64, 64, 64}},
        ParticleCase{"BehindGreyWithoutDepthTest", 1, 0, 30, true, false, {255, 192, 128}},
        ParticleCase{"TextureModulatesTheColour", 1, 1, 10, false, true, {0, 128, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

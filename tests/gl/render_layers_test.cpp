// The texture layers of a material under Xvfb: lightmaps, sphere and cube environment maps,
// emboss, dot3 normal maps, object programs and the glow-source drawing, read back as pixels.
#include <FreeImage.h>

#include <string>

#include "effects/programs.h"
#include "motion/camera.h"
#include "objects/object_renderer.h"
#include "render_fixture.h"
#include "textures/cube_map.h"

namespace {

constexpr std::array<float, 4> kWhite = {1, 1, 1, 1};

void writePng(const TempFolder& folder, const std::string& file, Rgb colour) {
    FIBITMAP* image = FreeImage_Allocate(64, 64, 24);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 64; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < 64; ++x) {
            row[x * 3 + FI_RGBA_RED] = BYTE(colour.r);
            row[x * 3 + FI_RGBA_GREEN] = BYTE(colour.g);
            row[x * 3 + FI_RGBA_BLUE] = BYTE(colour.b);
        }
    }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, folder.file(file).c_str(), 0));
    FreeImage_Unload(image);
}

using RenderLayers = RenderScene;

struct LightmapCase {
    const char* name;
    bool base;
    uint8_t modulate;
    uint8_t lightmapsOn;
    Rgb expected;
};
class RenderLightmap : public RenderScene, public ::testing::WithParamInterface<LightmapCase> {};

// Base (128, 128, 128) with the lightmap (128, 64, 0) on unit 1.
TEST_P(RenderLightmap, LightmapModulatesOrAddsOverTheBase) {
    const LightmapCase& c = GetParam();
    engine->lightmaps = c.lightmapsOn;
    SceneObject* quad = addQuad(0, kWhite);
    quad->lightmapModulate = c.modulate;
    MeshMaterial& material = materialOf(quad);
    if (c.base) material.baseTexture = int16_t(uniformTexture({128, 128, 128}));
    material.lightMap = int16_t(uniformTexture({128, 64, 0}));
    EXPECT_TRUE(sameColour(drawCentre(), c.expected));
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderLightmap,
                         ::testing::Values(LightmapCase{"Modulated", true, 1, 1, {64, 32, 0}},
                                           LightmapCase{"Added", true, 0, 1, {255, 192, 128}},
                                           LightmapCase{"WithoutBase", false, 0, 1, {128, 64, 0}},
                                           LightmapCase{
                                               "SwitchedOff", true, 0, 0, {128, 128, 128}}),
                         [](const auto& info) { return std::string(info.param.name); });

class RenderBakedLayers : public RenderScene {
  protected:
    // A quad with a grey base and a baked (128, 64, 0) lightmap on its own lightmap coordinates.
    SceneObject* bakedQuad() {
        SceneObject* quad = addQuad(0, kWhite);
        MeshMaterial& material = materialOf(quad);
        material.baseTexture = int16_t(uniformTexture({128, 128, 128}));
        material.lightMap = int16_t(uniformTexture({128, 64, 0}));
        for (int corner = 0; corner < 6; ++corner)
            material.lightmapCoords.insert(material.lightmapCoords.end(), {corner, corner, 0, 64});
        return quad;
    }
};

// Baked coordinates: the lightmap is drawn first, the base multiplied onto it at double
// intensity: 2 x 0.5 x (0.5, 0.25, 0).
TEST_F(RenderBakedLayers, BakedLightmapIsMultipliedWithTheBaseAtDoubleIntensity) {
    bakedQuad();
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{129, 64, 0})));
    EXPECT_EQ(engine->trianglesDrawn, 2);
}

// `lmmode` chooses how a lightmap painted on the model's own texture coordinates meets the
// base; a baked one is always multiplied, whatever it says.
TEST_F(RenderBakedLayers, ABakedLightmapIsMultipliedWhateverLmmodeSays) {
    SceneObject* quad = bakedQuad();
    for (uint8_t modulate : {0, 1}) {
        quad->lightmapModulate = modulate;
        quad->dirty = 1;
        EXPECT_TRUE(sameColour(drawCentre(), (Rgb{129, 64, 0}))) << "lmmode " << int(modulate);
    }
}

// The sphere map is generated from the view: with every texture coordinate at 0, the left and
// right halves of the quad still pick the left (red) and right (blue) halves of the map.
TEST_F(RenderLayers, SphereMapFollowsTheReflection) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool right = x >= 32;
            pixels.insert(pixels.end(), {uint8_t(right ? 0 : 255), 0, uint8_t(right ? 255 : 0)});
        }
    SceneObject* quad = addQuad(0, kWhite, -10, 3);
    for (float& uv : quad->groups[0].texCoords) uv = 0;
    materialOf(quad).envMap = int16_t(createTexture(*engine, pixels.data(), 64, 64));
    int offset = engine->viewWidth / 4;
    int y = engine->viewHeight / 2;
    drawFrame();
    EXPECT_TRUE(sameColour(pixelAt(engine->viewWidth / 2 - offset, y), (Rgb{255, 0, 0})));
    EXPECT_TRUE(sameColour(pixelAt(engine->viewWidth / 2 + offset, y), (Rgb{0, 0, 255})));
    engine->environmentMaps = 0;
    drawFrame();
    EXPECT_TRUE(sameColour(pixelAt(engine->viewWidth / 2 + offset, y), (Rgb{255, 255, 255})));
}

// The quad's reflection at its centre is its normal. Unturned, the normal is world +z; after a
// quarter turn the quad ahead faces world -x. Without the inverse camera rotation on the
// texture matrix both would show the same face (eye-space +z).
TEST_F(RenderLayers, CubeReflectionStaysFixedToTheWorldWhenTheCameraTurns) {
    const std::pair<const char*, Rgb> faces[] = {
        {"_right", {255, 0, 0}},    {"_left", {0, 255, 0}},   {"_top", {0, 0, 255}},
        {"_bottom", {255, 255, 0}}, {"_back", {0, 255, 255}}, {"_front", {255, 0, 255}}};
    for (const auto& face : faces)
        writePng(data, std::string("env") + face.first + ".png", face.second);
    ASSERT_NE(loadCubeMap(*engine, "env", true), 0);

    SceneObject* quad = addQuad(0, kWhite);
    materialOf(quad).envMap = int16_t(uniformTexture({255, 255, 255}));
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{0, 255, 255})));  // +z: "_back"

    engine->cameraRotation[1] = 90;  // the eye now looks along world +x
    quad->position[0] = 10;
    quad->position[2] = 0;
    quad->rotation[1] = -90;  // facing the eye: normal -x
    updateTransform(*quad);
    quad->dirty = 1;
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{0, 255, 0})));  // -x: "_left"
}

struct Dot3Case {
    const char* name;
    bool light;
    bool tangentsAtLoad;
    bool drawn;
};
class RenderNormalMap : public RenderScene, public ::testing::WithParamInterface<Dot3Case> {};

// A flat normal map lit straight on gives the full base colour; without light 0 the material
// is not drawn at all. A normal map given after loading gets its tangents on the first draw.
TEST_P(RenderNormalMap, Dot3MaterialNeedsLightZero) {
    const Dot3Case& c = GetParam();
    ASSERT_TRUE(engine->normalMaps && engine->tangentLightProgram >= 0);
    SceneObject* quad = addQuad(0, kWhite);
    MeshMaterial& material = materialOf(quad);
    material.baseTexture = int16_t(uniformTexture({200, 100, 50}));
    material.normalMap = int16_t(uniformTexture({128, 128, 255}));
    if (c.tangentsAtLoad) {
        quad->hasNormalMap = 1;
        computeTangents(*quad);
    }
    if (c.light) addLight(0, 0, 0);
    Rgb colour = drawCentre();
    if (c.drawn) {
        EXPECT_TRUE(sameColour(colour, {200, 100, 50}, 24));
        EXPECT_EQ(material.tangents.size(), 18u);
    } else {
        EXPECT_TRUE(sameColour(colour, kBackground));
    }
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderNormalMap,
                         ::testing::Values(Dot3Case{"Lit", true, true, true},
                                           Dot3Case{"NoLight", false, true, false},
                                           Dot3Case{"NoLightLateMap", false, false, false},
                                           Dot3Case{"LitLateMap", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmbossCase {
    const char* name;
    bool program;
    bool lightOn;
    Rgb expected;
};
class RenderEmboss : public RenderScene, public ::testing::WithParamInterface<EmbossCase> {};

// Height and shifted inverse both at 0.125 add to 0.25; the base (200, 100, 50) is multiplied
// onto that at double intensity. With light 0 off only the base is drawn, unblended.
TEST_P(RenderEmboss, EmbossDarkensTheBaseByTheSummedHeights) {
    const EmbossCase& c = GetParam();
    ASSERT_TRUE(engine->embossBump);
    int program = engine->embossProgram;
    if (!c.program) engine->embossProgram = -1;
    SceneObject* quad = addQuad(0, kWhite);
    MeshMaterial& material = materialOf(quad);
    material.baseTexture = int16_t(uniformTexture({200, 100, 50}));
    material.bumpTexture = int16_t(uniformTexture({32, 32, 32}));
    material.bumpShiftTexture = int16_t(uniformTexture({32, 32, 32}));
    Light* light = addLight(0, 0, 0);
    setLightEnabled(*light, c.lightOn);
    EXPECT_TRUE(sameColour(drawCentre(), c.expected));
    engine->embossProgram = program;  // deleted at shut-down
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderEmboss,
                         ::testing::Values(EmbossCase{"WithoutProgram", false, true, {100, 50, 25}},
                                           EmbossCase{"WithProgram", true, true, {100, 50, 25}},
                                           EmbossCase{"LightOff", false, false, {200, 100, 50}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProgramLightCase {
    const char* name;
    int16_t placement;
    float expected[3];  // light 0 in the object's frame
};
void PrintTo(const ProgramLightCase& c, std::ostream* out) {
    *out << c.name;
}
class RenderProgramLight : public RenderScene,
                           public ::testing::WithParamInterface<ProgramLightCase> {};

// The probe program writes local parameter 0 / 10 as the colour. The eye stands at x = 1, the
// light at (0, 5, -7), the object 10 ahead turned 90 degrees about z. In the world (placement
// 0) the light lies at (5, 0, 3) in the object's frame; fixed to the eye (placements 1 and 2)
// the object moves along with the eye, so the light is one unit further to its side.
TEST_P(RenderProgramLight, ObjectProgramReceivesLightZeroInTheFrameItIsDrawnIn) {
    const ProgramLightCase& c = GetParam();
    ASSERT_TRUE(engine->vertexPrograms);
    data.write("probe.vp",
               "!!ARBvp1.0\n"
               "OPTION ARB_position_invariant;\n"
               "PARAM light = program.local[0];\n"
               "PARAM scale = {0.1, 0.1, 0.1, 0};\n"
               "PARAM one = {0, 0, 0, 1};\n"
               "MAD result.color, light, scale, one;\n"
               "END\n");
    int program = loadProgram(*engine, "probe");
    ASSERT_GE(program, 0);
    engine->cameraPosition[0] = -1;  // the negated eye position
    SceneObject* quad = addQuad(0, kWhite);
    quad->rotation[2] = 90;
    quad->placement = c.placement;
    updateTransform(*quad);
    quad->vertexProgram = program;
    Light* light = addLight(0, 5, 7);  // script z: stored as -7
    setLightEnabled(*light, false);    // the parameter does not depend on it
    Rgb expected = {int(c.expected[0] * 25.5f + 0.5f), int(c.expected[1] * 25.5f + 0.5f),
                    int(c.expected[2] * 25.5f + 0.5f)};
    EXPECT_TRUE(sameColour(drawCentre(), expected));

    float inObject[3];
    applyCameraTransform(*engine);
    applyPlacement(*quad);
    lightInObjectSpace(*quad, inObject);
    glPopMatrix();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(inObject[i], c.expected[i], 1e-4) << i;
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderProgramLight,
                         ::testing::Values(ProgramLightCase{"World", 0, {5, 0, 3}},
                                           ProgramLightCase{"EyeRelative", 1, {5, 1, 3}},
                                           ProgramLightCase{"EyeSpace", 2, {5, 1, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GlowCase {
    const char* name;
    bool lightMap;
    int32_t blendMode;
    Rgb expected;  // over a blue background
};
class RenderGlow : public RenderScene, public ::testing::WithParamInterface<GlowCase> {};

// Lightmaps double as glow maps; everything else is drawn black. Blend mode 7 blends with the
// standard factors in the glow pass.
TEST_P(RenderGlow, GlowPassDrawsLightmapsAndBlackElsewhere) {
    const GlowCase& c = GetParam();
    SceneObject* quad = addQuad(0, {1, 1, 1, 0.5f});
    quad->groups[0].blendMode = c.blendMode;
    if (c.lightMap) materialOf(quad).lightMap = int16_t(uniformTexture({0, 200, 0}));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    drawGlowPass(*quad);
    glFinish();
    EXPECT_TRUE(sameColour(centre(), c.expected));
    EXPECT_EQ(engine->trianglesDrawn, 2);
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderGlow,
                         ::testing::Values(GlowCase{"LightmapOpaque", true, 0, {0, 200, 0}},
                                           GlowCase{"PlainOpaque", false, 0, {0, 0, 0}},
                                           GlowCase{"LightmapMode7", true, 7, {0, 100, 128}},
                                           GlowCase{"PlainMode7", false, 7, {0, 0, 128}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Object drawing under Xvfb: colour, lighting, culling, translucency, fog and placement, read
// back from the frame the scene passes drew.
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/main_loop.h"
#include "app/window_context.h"
#include "commands/command_dispatch.h"
#include "effects/programs.h"
#include "motion/view.h"
#include "objects/object_renderer.h"
#include "render_fixture.h"
#include "support/image_files.h"
#include "support/temp_folder.h"
#include "textures/screenshot.h"
#include "unit/gltf_fixtures.h"

namespace {

constexpr std::array<float, 4> kRed = {1, 0, 0, 1};
constexpr std::array<float, 4> kGreen = {0, 1, 0, 1};

using RenderObject = RenderScene;

TEST_F(RenderObject, FrameFunctionDrawsAnUnlitObjectInItsDiffuseColour) {
    addQuad(0, {0.2f, 0.6f, 1.0f, 1});
    engine->screenshotPending = 1;
    ASSERT_EQ(renderFrame(), 1);
    FIBITMAP* image = FreeImage_Load(FIF_PNG, data.file("screen1.png").c_str(), 0);
    ASSERT_NE(image, nullptr);
    const BYTE* pixel = FreeImage_GetScanLine(image, FreeImage_GetHeight(image) / 2) +
                        (FreeImage_GetWidth(image) / 2) * 3;
    EXPECT_TRUE(sameColour((Rgb{pixel[FI_RGBA_RED], pixel[FI_RGBA_GREEN], pixel[FI_RGBA_BLUE]}),
                           (Rgb{51, 153, 255})));
    FreeImage_Unload(image);
    EXPECT_EQ(engine->trianglesDrawn, 2);
    // The presented frame leaves every object clean.
    EXPECT_EQ(objectAt(*engine, 0)->dirty, 0);
}

TEST_F(RenderObject, InactiveAndCulledObjectsAreNotDrawn) {
    SceneObject* quad = addQuad(0, kRed);
    quad->active = 0;
    EXPECT_TRUE(sameColour(drawCentre(), kBackground));
    quad->active = 1;
    quad->position[2] = 10;  // behind the eye
    updateTransform(*quad);
    quad->dirty = 1;
    EXPECT_TRUE(sameColour(drawCentre(), kBackground));
    EXPECT_EQ(quad->inView, 0);
    EXPECT_EQ(engine->trianglesDrawn, 0);
}

// A lit object is lit only while a light exists; with none the lighting state is left as it
// was (off), so the object shows its plain colour. A light that exists but is switched off
// leaves only the (black) ambient term.
TEST_F(RenderObject, LightingAppliesOnlyWhenALightExists) {
    SceneObject* quad = addQuad(0, kRed);
    quad->unlit = 0;
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{255, 0, 0})));
    int slot = createLight(*engine, -1);
    ASSERT_EQ(slot, 0);
    EXPECT_TRUE(sameColour(drawCentre(), kBackground));
    quad->unlit = 1;
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{255, 0, 0})));
}

TEST_F(RenderObject, EnabledLightShadesTheObject) {
    SceneObject* quad = addQuad(0, kRed);
    quad->unlit = 0;
    addLight(0, 0, 0);  // at the eye, straight along the quad's normal
    Rgb lit = drawCentre();
    EXPECT_GT(lit.r, 200);
    EXPECT_EQ(lit.g, 0);
}

// A lit blue grid of 32 x 32 squares facing the eye, 8 wide at z = -10, with a white-specular
// light at the eye: per-vertex lighting needs the many vertices to show a highlight.
SceneObject* addLitGrid(Engine& engine) {
    auto* object = new SceneObject;
    object->engine = &engine;
    object->active = 1;
    object->unlit = 0;
    constexpr int kCells = 32;
    MeshGroup group;
    for (int y = 0; y <= kCells; ++y)
        for (int x = 0; x <= kCells; ++x) {
            group.vertices.insert(group.vertices.end(),
                                  {-4 + 8.0f * x / kCells, -4 + 8.0f * y / kCells, 0});
            group.texCoords.insert(group.texCoords.end(), {0, 0});
        }
    group.vertexCount = group.texCoordCount = (kCells + 1) * (kCells + 1);
    MeshMaterial material;
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            uint16_t corner = static_cast<uint16_t>(y * (kCells + 1) + x);
            uint16_t above = static_cast<uint16_t>(corner + kCells + 1);
            material.faces.insert(material.faces.end(),
                                  {corner, uint16_t(corner + 1), uint16_t(above + 1), corner,
                                   uint16_t(above + 1), above});
        }
    material.faceCount = kCells * kCells * 2;
    const float blue[4] = {0, 0, 1, 1}, grey[4] = {0.4f, 0.4f, 0.4f, 1};
    std::copy(blue, blue + 4, material.diffuse);
    std::copy(grey, grey + 4, material.specular);
    material.ambient[3] = 1;
    group.materials.push_back(material);
    group.materialCount = 1;
    object->groups.push_back(group);
    object->groupCount = 1;
    object->position[2] = -10;
    computeBounds(*object);
    computeNormals(*object);
    updateTransform(*object);
    engine.collections.put(CollectionKind::SceneObject, 0, object, releaseObject);
    return object;
}

// The specular colour draws a highlight where the light is mirrored towards the eye and falls
// off away from it; with the exponent 0 of old it was added flat to every lit point, so the
// lit side turned pale all over. "shininess" narrows or widens the highlight.
TEST_F(RenderObject, SpecularColourDrawsAHighlightThatShininessShapes) {
    SceneObject* grid = addLitGrid(*engine);
    Light* light = addLight(0, 0, 0);
    setLightSpecular(*light, 1, 1, 1);
    drawFrame();
    Rgb middle = colourAt({0, 0, -10}), aside = colourAt({1.5f, 0, -10}),
        edge = colourAt({3.5f, 0, -10});
    EXPECT_GT(middle.r, 80) << "a highlight where the light is mirrored: " << middle;
    EXPECT_LT(edge.r, 40) << "no highlight far from it: " << edge;
    EXPECT_GT(edge.b, 200) << "still lit blue: " << edge;
    clearDirtyFlags(*engine);

    float arguments[5] = {0, 128, 0, 0, 0};
    int32_t result = 0;
    commands::executeCommand(*engine, 1, "shininess", arguments, result);
    EXPECT_EQ(grid->groups[0].materials[0].shininess, 128.0f);
    drawFrame();
    EXPECT_LT(colourAt({1.5f, 0, -10}).r, aside.r - 20) << "a narrower highlight";
    EXPECT_GT(colourAt({0, 0, -10}).r, 80);
}

struct CullingCase {
    const char* name;
    int32_t frontFace;
    uint8_t viewTest;
    float turn;  // degrees about y; 180 shows the quad's back
    bool drawn;
};

class RenderCulling : public RenderScene, public ::testing::WithParamInterface<CullingCase> {};

// The CPU test drops back faces whatever frontFace says; without it only GL culling remains.
TEST_P(RenderCulling, BackFacesFollowTheCpuTestAndTheCullMode) {
    const CullingCase& c = GetParam();
    SceneObject* quad = addQuad(0, kRed);
    quad->frontFace = c.frontFace;
    quad->viewTest = c.viewTest;
    quad->rotation[1] = c.turn;
    updateTransform(*quad);
    EXPECT_TRUE(sameColour(drawCentre(), c.drawn ? Rgb{255, 0, 0} : kBackground));
}

INSTANTIATE_TEST_SUITE_P(
    Rendering, RenderCulling,
    ::testing::Values(CullingCase{"FrontNoCulling", kFrontFaceNoCulling, 1, 0, true},
                      CullingCase{"BackNoCullingCpuTest", kFrontFaceNoCulling, 1, 180, false},
                      CullingCase{"BackNoCullingNoTest", kFrontFaceNoCulling, 0, 180, true},
                      CullingCase{"BackCcwNoTest", kFrontFaceCcw, 0, 180, false},
                      CullingCase{"FrontCwNoTest", kFrontFaceCw, 0, 0, false},
                      CullingCase{"BackCwNoTest", kFrontFaceCw, 0, 180, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Culling is redone only for dirty objects: a clean object keeps last frame's lists.
TEST_F(RenderObject, CleanObjectKeepsItsVisibleFaces) {
    SceneObject* quad = addQuad(0, kRed);
    quad->frontFace = kFrontFaceNoCulling;
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{255, 0, 0})));
    quad->rotation[1] = 180;
    updateTransform(*quad);
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{255, 0, 0})));
    quad->dirty = 1;
    EXPECT_TRUE(sameColour(drawCentre(), kBackground));
}

// Commands that change which faces are drawn mark the object for a new culling, so a clean
// object shows the change in the next frame: one switched on after its first frames went by
// (its lists were never built), or one whose culling is switched off while its back faces
// are towards the eye.
struct RecullCase {
    const char* name;
    uint8_t startsActive;
    float turn;  // degrees about y; 180 shows the quad's back
    std::vector<std::pair<const char*, std::vector<float>>> commands;
};

class RenderRecull : public RenderScene, public ::testing::WithParamInterface<RecullCase> {};

TEST_P(RenderRecull, CommandShowsTheObjectInTheNextFrame) {
    const RecullCase& c = GetParam();
    SceneObject* quad = addQuad(0, kRed);
    quad->active = c.startsActive;
    quad->frontFace = kFrontFaceNoCulling;
    quad->rotation[1] = c.turn;
    updateTransform(*quad);
    for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(sameColour(drawCentre(), kBackground));
    for (const auto& [name, numbers] : c.commands) {
        std::vector<float> request = {0};
        request.insert(request.end(), numbers.begin(), numbers.end());
        run(1, name, request);
    }
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{255, 0, 0})));
}

INSTANTIATE_TEST_SUITE_P(
    Rendering, RenderRecull,
    ::testing::Values(RecullCase{"Active", 0, 0, {{"active", {1}}}},
                      RecullCase{"ActiveWithoutViewTest", 0, 0, {{"test", {0}}, {"active", {1}}}},
                      RecullCase{"ActiveLit", 0, 0, {{"lighted", {1}}, {"active", {1}}}},
                      RecullCase{"ViewTestOff", 1, 180, {{"test", {0}}}},
                      RecullCase{"CullOff", 1, 180, {{"cull", {5}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An OBJ file names no colours the reader uses: its model draws in the default grey, opaque,
// lit or not, instead of a black hole in front of what lies behind it.
struct PlainObjCase {
    const char* name;
    bool lit;
    Rgb expected;
};

class RenderPlainObj : public RenderScene, public ::testing::WithParamInterface<PlainObjCase> {};

TEST_P(RenderPlainObj, ModelWithoutMaterialsDrawsInTheDefaultGrey) {
    const PlainObjCase& c = GetParam();
    data.write("plain.obj", "v -2 -2 0\nv 2 -2 0\nv 2 2 0\nv -2 2 0\nf 1 2 3\nf 1 3 4\n");
    int32_t slot = run(50, "plain", {-1});
    ASSERT_GE(slot, 0);
    addQuad(1, kRed, -20, 8);  // behind it, larger
    run(1, "position", {float(slot), 0, 0, 10});
    run(1, "lighted", {float(slot), c.lit ? 1.0f : 0.0f});
    run(1, "active", {float(slot), 1});
    if (c.lit) addLight(0, 0, 0);  // at the eye, along the square's normal
    EXPECT_TRUE(sameColour(drawCentre(), c.expected, 12));
}

INSTANTIATE_TEST_SUITE_P(Rendering, RenderPlainObj,
                         ::testing::Values(PlainObjCase{"Unlit", false, {204, 204, 204}},
                                           PlainObjCase{"Lit", true, {255, 255, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An 8 x 8 RGB image of pure green.
std::vector<uint8_t> solidGreen() {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 8 * 8; ++i) pixels.insert(pixels.end(), {0, 255, 0});
    return pixels;
}

// An OBJ with its material library draws in the library's colours and textures: one half of
// the square in the blue of its Kd, the other in the green of its map_Kd image.
TEST_F(RenderObject, ObjWithItsLibraryDrawsInTheFilesColoursAndTextures) {
    ASSERT_NO_FATAL_FAILURE(writeImage(data, "leaf.png", 8, 8, 3, solidGreen()));
    data.write("halves.mtl",
               "newmtl paint\nKd 0 0 1\nnewmtl leaf\nKd 1 1 1\nmap_Kd textures\\leaf.png\n");
    data.write("halves.obj",
               "mtllib halves.mtl\nv -2 -2 0\nv 2 -2 0\nv 2 2 0\nv -2 2 0\n"
               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
               "usemtl paint\nf 1/1 2/2 3/3\nusemtl leaf\nf 1/1 3/3 4/4\n");
    int32_t slot = run(50, "halves", {-1});
    ASSERT_GE(slot, 0);
    run(1, "position", {float(slot), 0, 0, 10});
    run(1, "active", {float(slot), 1});
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt({1, -1, -10}), {0, 0, 255}, 12)) << "the Kd half";
    EXPECT_TRUE(sameColour(colourAt({-1, 1, -10}), {0, 255, 0}, 12)) << "the map_Kd half";
}

// A .glb's own image is decoded from memory into the texture table and drawn; an embedded
// "image" that is no image leaves the material its colour, and the model still loads.
TEST_F(RenderObject, GlbDrawsItsEmbeddedTextureOrItsColourWithoutOne) {
    TempFolder images("gl_images");
    ASSERT_NO_FATAL_FAILURE(writeImage(images, "green.png", 8, 8, 3, solidGreen()));
    struct Case {
        const char* name;
        std::string imageBytes;
        Rgb expected;
    } cases[] = {
        {"tiled", fileContents(images.file("green.png")), {0, 255, 0}},
        {"broken", "this is not an image at all", {255, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gltf::Model model;
        gltf::Mesh square = gltf::square(0);
        for (float& p : square.positions) p *= 2;
        model.meshes.push_back(square);
        model.nodes = {{0, {}, "", ""}};
        model.roots = {0};
        model.images = {c.imageBytes};
        model.textures = {R"({"source":0})"};
        model.materials = {R"({"pbrMetallicRoughness":{"baseColorFactor":[1,1,0,1],)"
                           R"("baseColorTexture":{"index":0}}})"};
        data.write(std::string(c.name) + ".glb", gltf::glbBytes(gltf::partsOf(model)));
        int32_t slot = run(50, c.name, {-1});
        ASSERT_GE(slot, 0);
        ASSERT_EQ(objectAt(*engine, slot)->groupCount, 1);
        run(1, "position", {float(slot), 0, 0, 10});
        run(1, "active", {float(slot), 1});
        drawFrame();
        EXPECT_TRUE(sameColour(colourAt({0.5f, 0.5f, -10}), c.expected, 12));
        run(1, "active", {float(slot), 0});
    }
}

// A glTF model's vertex colours are drawn, times its base colour, lit or not: the square's
// left corners green, its right corners blue, under a base colour that halves the blue.
TEST_F(RenderObject, GltfVertexColoursAreDrawnTimesTheBaseColour) {
    gltf::Model model;
    gltf::Mesh square = gltf::square(0);
    for (float& p : square.positions) p *= 2;
    square.colors = {0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1};
    model.meshes.push_back(square);
    model.nodes = {{0, {}, "", ""}};
    model.roots = {0};
    model.materials = {R"({"pbrMetallicRoughness":{"baseColorFactor":[1,1,0.5,1]}})"};
    data.write("painted.glb", gltf::glbBytes(gltf::partsOf(model)));
    int32_t slot = run(50, "painted", {-1});
    ASSERT_GE(slot, 0);
    run(1, "position", {float(slot), 0, 0, 10});
    run(1, "active", {float(slot), 1});
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt({-1.8f, 0, -10}), {0, 255, 0}, 16)) << "left";
    EXPECT_TRUE(sameColour(colourAt({1.8f, 0, -10}), {0, 0, 128}, 16)) << "right";
    run(1, "lighted", {float(slot), 1});
    addLight(0, 0, 0);
    drawFrame();
    Rgb lit = colourAt({-1.8f, 0, -10});
    EXPECT_GT(lit.g, 150) << lit;
    EXPECT_LT(lit.r, 20) << lit;
}

// A square OBJ written as one face, in the forms exporters write, covers its whole square:
// every point of a grid over it shows the model, none the red square behind.
struct ObjFaceCase {
    const char* name;
    const char* lines;  // after the four corners of the square
};

class RenderObjFace : public RenderScene, public ::testing::WithParamInterface<ObjFaceCase> {};

TEST_P(RenderObjFace, AQuadFaceCoversItsWholeSquare) {
    data.write("square.obj",
               std::string("v -2 -2 0\nv 2 -2 0\nv 2 2 0\nv -2 2 0\n") + GetParam().lines);
    int32_t slot = run(50, "square", {-1});
    ASSERT_GE(slot, 0);
    addQuad(1, kRed, -20, 8);  // behind it, larger
    run(1, "position", {float(slot), 0, 0, 10});
    run(1, "active", {float(slot), 1});
    drawFrame();
    for (float x = -1.8f; x <= 1.81f; x += 0.6f)
        for (float y = -1.8f; y <= 1.81f; y += 0.6f)
            EXPECT_TRUE(sameColour(colourAt({x, y, -10}), {204, 204, 204}, 12))
                << "at (" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Rendering, RenderObjFace,
    ::testing::Values(ObjFaceCase{"Plain", "f 1 2 3 4\n"},
                      ObjFaceCase{"Normals", "vn 0 0 1\nf 1//1 2//1 3//1 4//1\n"},
                      ObjFaceCase{
                          "TexturesAndNormals",
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class RenderZeroAlpha : public RenderScene, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(RenderZeroAlpha, MaterialWithDiffuseAlphaZeroIsNeverDrawn) {
    SceneObject* quad = addQuad(0, {1, 0, 0, 0});
    materialOf(quad).translucent = GetParam();
    quad->hasTranslucent = GetParam();
    EXPECT_TRUE(sameColour(drawCentre(), kBackground));
    EXPECT_EQ(engine->trianglesDrawn, 0);
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderZeroAlpha, ::testing::Values(0, 1));

// The translucent pass runs after every opaque object, whatever the slot order, and blends
// with the standard alpha factors (or the group's blend mode).
TEST_F(RenderObject, TranslucentPassBlendsOverOpaqueObjects) {
    SceneObject* glass = addQuad(0, {0, 1, 0, 0.5f}, -5);
    materialOf(glass).translucent = 1;
    glass->hasTranslucent = 1;
    addQuad(1, kRed, -10);
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{128, 128, 0})));
    glass->groups[0].blendMode = 6;  // (ONE, ONE)
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{255, 255, 0})));
    // Not translucent: drawn in the opaque pass only, still with the group's blend mode.
    materialOf(glass).translucent = 0;
    glass->groups[0].blendMode = 0;
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{0, 255, 0})));
}

struct FogCase {
    uint8_t sceneFog;
    uint8_t objectFog;
    Rgb expected;
};
class RenderFog : public RenderScene, public ::testing::WithParamInterface<FogCase> {};

TEST_P(RenderFog, FogAppliesPerObjectWhileTheSceneFogIsOn) {
    const FogCase& c = GetParam();
    engine->fogStart = 1;
    engine->fogEnd = 2;  // the quad at distance 10 is fully fogged
    applyFog(*engine);
    const float blue[4] = {0, 0, 1, 1};
    glFogfv(GL_FOG_COLOR, blue);
    engine->fogOn = c.sceneFog;
    SceneObject* quad = addQuad(0, kRed);
    quad->fogEnabled = c.objectFog;
    EXPECT_TRUE(sameColour(drawCentre(), c.expected));
}
INSTANTIATE_TEST_SUITE_P(Rendering, RenderFog,
                         ::testing::Values(FogCase{1, 1, {0, 0, 255}}, FogCase{1, 0, {255, 0, 0}},
                                           FogCase{0, 1, {255, 0, 0}}));

// A two-triangle floor much larger than the fog range, centred under the eye: every corner
// lies beyond the fog's end (and the near ones behind the eye), so fog taken from the corners
// would cover it whole. Worked out per pixel, the near floor shows its own colour and the far
// floor fades into the fog with its distance.
TEST_F(RenderObject, FogOverALargeFloorFadesWithTheDistanceOfEachPixel) {
    setFogColor(*engine, 0, 0, 1);
    engine->fogStart = 40;
    engine->fogEnd = 140;
    applyFog(*engine);
    SceneObject* floor = addQuad(0, kRed);
    const float h = 150;
    floor->groups[0].vertices = {-h, 0, h, h, 0, h, h, 0, -h, -h, 0, -h};
    floor->position[1] = -2;
    computeBounds(*floor);
    computeNormals(*floor);
    updateTransform(*floor);
    drawFrame();
    struct Case {
        float distance;
        Rgb expected;  // linear fog: (end - distance) / (end - start) of the floor's colour
    } cases[] = {{10, {255, 0, 0}},   {30, {255, 0, 0}},   {65, {191, 0, 64}},
                 {90, {128, 0, 128}}, {115, {64, 0, 191}}, {145, {0, 0, 255}}};
    for (const Case& c : cases) {
        EXPECT_TRUE(sameColour(colourAt({0, -2, -c.distance}), c.expected, 8))
            << "floor at distance " << c.distance;
    }
}

// A vertex program hands the fog its own coordinate, a distance in front of the eye: here 90
// for every vertex, half-way into the range, whatever the quad's real depth.
TEST_F(RenderObject, FogTakesAVertexProgramsCoordinateAsADistance) {
    ASSERT_TRUE(engine->vertexPrograms);
    data.write("fog90.vp",
               "!!ARBvp1.0\n"
               "OPTION ARB_position_invariant;\n"
               "MOV result.color, vertex.color;\n"
               "MOV result.fogcoord.x, 90;\n"
               "END\n");
    int program = loadProgram(*engine, "fog90");
    ASSERT_GE(program, 0);
    setFogColor(*engine, 0, 0, 1);
    engine->fogStart = 40;
    engine->fogEnd = 140;
    applyFog(*engine);
    SceneObject* programmed = addQuad(0, kRed);
    programmed->vertexProgram = program;
    EXPECT_TRUE(sameColour(drawCentre(), {128, 0, 128}, 8));
    programmed->vertexProgram = -1;
    EXPECT_TRUE(sameColour(drawCentre(), {255, 0, 0}, 8)) << "at distance 10, no fog";
}

struct PlacementCase {
    const char* name;
    int16_t placement;
    float cameraPosition[3];
    float cameraTurn;  // degrees about y
    bool drawn;
};
class RenderPlacement : public RenderScene, public ::testing::WithParamInterface<PlacementCase> {};

// Mode 1 cancels the camera translation but turns with the view; mode 2 lives in eye space.
TEST_P(RenderPlacement, PlacementModesFollowTheEye) {
    const PlacementCase& c = GetParam();
    for (int i = 0; i < 3; ++i) engine->cameraPosition[i] = c.cameraPosition[i];
    engine->cameraRotation[1] = c.cameraTurn;
    SceneObject* quad = addQuad(0, kRed);
    quad->placement = c.placement;
    EXPECT_TRUE(sameColour(drawCentre(), c.drawn ? Rgb{255, 0, 0} : kBackground));
}
INSTANTIATE_TEST_SUITE_P(
    Rendering, RenderPlacement,
    ::testing::Values(PlacementCase{"WorldMovedAway", 0, {-100, 0, 0}, 0, false},
                      PlacementCase{"EyeRelativeMovedAway", 1, {-100, 0, 0}, 0, true},
                      PlacementCase{"EyeRelativeTurned", 1, {0, 0, 0}, 90, false},
                      PlacementCase{"EyeSpaceMovedAndTurned", 2, {-100, 0, 0}, 90, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A closed sphere of `radius` around its origin, wound counter-clockwise seen from outside.
SceneObject* addSphere(Engine* engine, int slot, float radius) {
    constexpr int kSlices = 24, kStacks = 12;
    constexpr float kPi = 3.14159265f;
    auto* object = new SceneObject;
    object->engine = engine;
    object->active = 1;
    MeshGroup group;
    for (int stack = 0; stack <= kStacks; ++stack) {
        float polar = kPi * stack / kStacks;
        for (int slice = 0; slice <= kSlices; ++slice) {
            float azimuth = 2 * kPi * slice / kSlices;
            group.vertices.insert(
                group.vertices.end(),
                {radius * std::sin(polar) * std::cos(azimuth), radius * std::cos(polar),
                 -radius * std::sin(polar) * std::sin(azimuth)});
            group.texCoords.insert(group.texCoords.end(),
                                   {float(slice) / kSlices, float(stack) / kStacks});
        }
    }
    group.vertexCount = group.texCoordCount = (kStacks + 1) * (kSlices + 1);
    MeshMaterial material;
    for (int stack = 0; stack < kStacks; ++stack)
        for (int slice = 0; slice < kSlices; ++slice) {
            auto at = [](int st, int sl) { return uint16_t(st * (kSlices + 1) + sl); };
            uint16_t a = at(stack, slice), b = at(stack + 1, slice);
            uint16_t c = at(stack + 1, slice + 1), d = at(stack, slice + 1);
            if (stack != 0) material.faces.insert(material.faces.end(), {a, b, d});
            if (stack != kStacks - 1) material.faces.insert(material.faces.end(), {b, c, d});
        }
    material.faceCount = int32_t(material.faces.size() / 3);
    for (float& channel : material.diffuse) channel = 1;
    material.ambient[3] = material.specular[3] = 1;
    group.materials.push_back(material);
    group.materialCount = 1;
    object->groups.push_back(group);
    object->groupCount = 1;
    computeBounds(*object);
    computeNormals(*object);
    engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
    return object;
}

struct WholeSphereCase {
    const char* name;
    int16_t placement;
    float cameraPosition[3];  // the negated eye position
    float cameraTurn;         // degrees about y
    float radius, drawScale;  // drawn radius 2 either way
};
void PrintTo(const WholeSphereCase& c, std::ostream* out) {
    *out << c.name;
}
class RenderWholeSphere : public RenderScene,
                          public ::testing::WithParamInterface<WholeSphereCase> {};

// A sphere drawn 12 ahead of the eye covers a full disc: the CPU culling keeps every face the
// eye sees, wherever the camera stands, however the object is placed or scaled.
TEST_P(RenderWholeSphere, SphereAheadOfTheEyeCoversAFullDisc) {
    const WholeSphereCase& c = GetParam();
    for (int i = 0; i < 3; ++i) engine->cameraPosition[i] = c.cameraPosition[i];
    engine->cameraRotation[1] = c.cameraTurn;
    SceneObject* sphere = addSphere(engine, 0, c.radius);
    sphere->placement = c.placement;
    sphere->position[2] = -12;
    sphere->drawScaleEnabled = c.drawScale != 1;
    for (float& scale : sphere->drawScale) scale = c.drawScale;
    updateTransform(*sphere);
    drawFrame();
    // The disc's radius on screen: 2 / 12 of the half height over tan(fov / 2).
    float onScreen = (2.0f / 12.0f) * (engine->viewHeight / 2.0f) /
                     std::tan(engine->fieldOfView * 3.14159265f / 360.0f);
    int cx = engine->viewWidth / 2, cy = engine->viewHeight / 2;
    int reach = int(onScreen * 0.8f);
    const int probes[][2] = {{0, 0}, {-reach, 0}, {reach, 0}, {0, -reach}, {0, reach}};
    for (const auto& probe : probes)
        EXPECT_TRUE(sameColour(pixelAt(cx + probe[0], cy + probe[1]), (Rgb{255, 255, 255})))
            << "at " << probe[0] << ", " << probe[1];
    EXPECT_TRUE(sameColour(pixelAt(cx + int(onScreen * 1.2f), cy), kBackground));
}
INSTANTIATE_TEST_SUITE_P(
    Rendering, RenderWholeSphere,
    ::testing::Values(WholeSphereCase{"EyeRelativeCameraAside", 1, {-40, 0, 0}, 0, 2, 1},
                      WholeSphereCase{"EyeSpaceCameraAsideAndTurned", 2, {-40, 0, 5}, 90, 2, 1},
                      WholeSphereCase{"WorldDrawnSmaller", 0, {0, 0, 0}, 0, 8, 0.25f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderObject, DrawScaleChangesTheDrawnSizeOnly) {
    SceneObject* quad = addQuad(0, kRed, -10, 0.5f);
    int x = engine->viewWidth / 2 + engine->viewWidth / 8;
    int y = engine->viewHeight / 2;
    drawFrame();
    EXPECT_TRUE(sameColour(pixelAt(x, y), kBackground));
    clearDirtyFlags(*engine);
    quad->drawScaleEnabled = 1;
    quad->drawScale[0] = quad->drawScale[1] = 8;
    quad->dirty = 1;
    drawFrame();
    EXPECT_TRUE(sameColour(pixelAt(x, y), (Rgb{255, 0, 0})));
}

}  // namespace

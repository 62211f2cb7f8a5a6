// Texture effects under Xvfb, read back from the back buffer and with glGetTexImage: the view
// of the effect's own camera in a texture and on a quad, the field of view, targets larger than
// the window, windows too small for a target, the view restored afterwards, linear filtering
// after the first copy, the six cube faces in GL's orientation with the object hidden,
// the off-screen pass flag, the frame's step 7, and scrolling by half a unit on the fake clock.
#include "effects/render_to_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/main_loop.h"
#include "app/window_context.h"
#include "effects/texture_effects.h"
#include "gl/render_fixture.h"
#include "motion/view.h"
#include "platform/clock.h"
#include "platform/report.h"
#include "textures/cube_map.h"

namespace {

constexpr uint8_t kTexGfxKind = 2, kFlareKind = 5, kNewKind = 52;
constexpr Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0};

uint32_t fakeNow = 0;
uint32_t fakeTick() {
    return fakeNow;
}

class RenderToTexture : public RenderScene {
  protected:
    // The texture's level 0 (or one cube face) as RGB rows, bottom-up.
    std::vector<uint8_t> readTexture(GLenum bindTarget, GLenum image, int index) {
        const TextureEntry& entry = engine->textures[index];
        std::vector<uint8_t> pixels(size_t(entry.width) * entry.height * 3);
        glBindTexture(bindTarget, entry.id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(image, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    Rgb texel(const std::vector<uint8_t>& pixels, int index, float s, float t) {
        const TextureEntry& entry = engine->textures[index];
        int x = int(s * entry.width), y = int(t * entry.height);
        const uint8_t* p = &pixels[(size_t(y) * entry.width + x) * 3];
        return {p[0], p[1], p[2]};
    }

    // A quad of colour `colour` centred at (x, y, z) in the world.
    SceneObject* addQuadAt(int slot, Rgb colour, float x, float y, float z, float half) {
        SceneObject* object =
            addQuad(slot, {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1}, z, half);
        object->position[0] = x;
        object->position[1] = y;
        updateTransform(*object);
        return object;
    }

    // The screen (object 0, white, in front of the main camera, showing texture `target`),
    // and far to the right, out of the main view, a red quad with a green one above it: the
    // scene the effect's camera looks at, from (100, 0, 0) towards -z. A TexGfx on the screen
    // in entry 0, switched on, due now.
    TexGfx& buildScreenScene(int target) {
        addQuad(0, {1, 1, 1, 1})->groups[0].materials[0].baseTexture = int16_t(target);
        addQuadAt(1, kRed, 100, 0, -10, 2);
        addQuadAt(2, kGreen, 100, 3, -10, 1);
        int slot = run(kNewKind, "cTexgfx", {0});
        EXPECT_EQ(slot, 0);
        run(kTexGfxKind, "active", {0, 1});
        run(kTexGfxKind, "position", {0, -100, 0, 0});
        run(kTexGfxKind, "reflect", {0, 0, 0, -1});
        engine->frameTime += 100;
        drawCentre();  // the frame that finds the screen in view
        return *texGfxAt(*engine, slot);
    }
};

TEST_F(RenderToTexture, TheEffectsCameraViewLandsInTheTextureAndOnTheQuad) {
    int target = uniformTexture({0, 0, 255});
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, engine->textures[target].id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    ASSERT_NE(filter, GL_LINEAR) << "uploaded with mipmaps";
    EXPECT_TRUE(sameColour(drawCentre(), {0, 0, 0})) << "nothing on the screen yet";
    TexGfx& fx = buildScreenScene(target);

    float projection[16], projectionAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const float fov = engine->fieldOfView;
    renderTextureEffects(*engine);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(fx.nextRenderTime, int32_t(engine->frameTime));

    std::vector<uint8_t> view = readTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, target);
    EXPECT_TRUE(sameColour(texel(view, target, 0.5f, 0.5f), kRed));
    EXPECT_TRUE(sameColour(texel(view, target, 0.5f, 0.9f), kGreen)) << "the green quad on top";
    EXPECT_TRUE(sameColour(texel(view, target, 0.05f, 0.05f), kBackground));
    glBindTexture(GL_TEXTURE_2D, engine->textures[target].id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR) << "older mipmap levels would show the old image";

    // The engine's view is as before.
    EXPECT_EQ(engine->viewWidth, 1200);
    EXPECT_EQ(engine->viewHeight, 800);
    EXPECT_EQ(engine->viewport[2], 1200);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1200);
    EXPECT_EQ(viewport[3], 800);
    EXPECT_EQ(engine->fieldOfView, fov);
    EXPECT_EQ(engine->cameraPosition[0], 0.0f);
    EXPECT_EQ(engine->offscreenPassFlag, 0);
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(projectionAfter[i], projection[i]) << i;

    EXPECT_TRUE(sameColour(drawCentre(), kRed)) << "the screen shows the effect's view";
}

TEST_F(RenderToTexture, FieldOfViewOutsideOneTo179KeepsTheScenes) {
    const int target = uniformTexture({0, 0, 255});
    TexGfx& fx = buildScreenScene(target);
    // At 20 degrees the red quad (4 units wide, 10 away) fills the whole view.
    const struct {
        int32_t fov;
        bool filled;
    } cases[] = {{20, true}, {-1, false}, {0, false}, {180, false}, {1000, false}};
    for (const auto& c : cases) {
        fx.renderFov = c.fov;
        fx.nextRenderTime = int32_t(engine->frameTime);
        drawCentre();  // the screen in view again, as each frame finds it
        renderTextureEffects(*engine);
        std::vector<uint8_t> view = readTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, target);
        EXPECT_TRUE(sameColour(texel(view, target, 0.05f, 0.05f), c.filled ? kRed : kBackground))
            << "fov " << c.fov;
        EXPECT_EQ(engine->fieldOfView, 40.0f);
    }
}

TEST_F(RenderToTexture, TargetsLargerThanTheWindowAreRemadeAndSmallWindowsRenderNothing) {
    std::vector<uint8_t> pixels(1024 * 1024 * 3, 0);
    const int target = createTexture(*engine, pixels.data(), 1024, 1024);
    TexGfx& fx = buildScreenScene(target);
    renderTextureEffects(*engine);
    EXPECT_EQ(engine->textures[target].width, 512) << "fits the 800-pixel side";
    std::vector<uint8_t> view = readTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, target);
    EXPECT_TRUE(sameColour(texel(view, target, 0.5f, 0.5f), kRed));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // A render is due only once per interval.
    fx.renderInterval = 50;
    fx.nextRenderTime = int32_t(engine->frameTime);
    drawCentre();
    renderTextureEffects(*engine);
    EXPECT_EQ(fx.nextRenderTime, int32_t(engine->frameTime + 50));
    engine->frameTime += 49;
    drawCentre();
    renderTextureEffects(*engine);
    EXPECT_EQ(fx.nextRenderTime, int32_t(engine->frameTime + 1)) << "not due yet";

    // A 48-pixel window cannot hold a 64-pixel target: nothing is drawn or remade.
    const uint32_t id = engine->textures[target].id;
    drawCentre();
    resize(*engine, 0, 48, 48);
    engine->frameTime += 100;
    renderTextureEffects(*engine);
    EXPECT_EQ(engine->textures[target].id, id);
    EXPECT_EQ(engine->textures[target].width, 512);
    EXPECT_EQ(fx.nextRenderTime, int32_t(engine->frameTime - 99));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderToTexture, RenderRunsAtStepSevenOfTheFrame) {
    const int target = uniformTexture({0, 0, 255});
    buildScreenScene(target);
    // Step 7 runs before the frame is drawn; the frame clears over the off-screen view, so
    // the drawn frame shows the screen with the view, not the view itself.
    fakeNow = engine->frameTime + 100;
    platform::setClockForTesting(&fakeTick, nullptr);
    EXPECT_EQ(renderFrame(), 1);
    platform::setClockForTesting(nullptr, nullptr);
    std::vector<uint8_t> view = readTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, target);
    EXPECT_TRUE(sameColour(texel(view, target, 0.5f, 0.5f), kRed));
    EXPECT_EQ(engine->offscreenPassFlag, 0);
    EXPECT_TRUE(sameColour(drawCentre(), kRed));
}

TEST_F(RenderToTexture, FlaresDrawNoLensChainInTheEffectsView) {
    const int target = uniformTexture({0, 0, 255});
    const float white = float(uniformTexture({255, 255, 255}));
    // A flare drawn over everything, with a glare and no discs, where the effect looks.
    const float flare = float(run(kNewKind, "cFlare", {-1, -1}));
    for (auto [name, numbers] : std::initializer_list<std::pair<const char*, std::vector<float>>>{
             {"texture", {flare, white}},
             {"size", {flare, 1}},
             {"color", {flare, 1, 0.5f, 0.25f, 1}},
             {"position", {flare, 100, 0, 10}},
             {"test", {flare, 0}},
             {"lens", {flare, 1, 0.5f, 6, 0}},
             {"set", {flare, 9}},
             {"active", {flare, 1}}})
        run(kFlareKind, name, numbers);
    buildScreenScene(target);
    renderTextureEffects(*engine);
    std::vector<uint8_t> view = readTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, target);
    EXPECT_TRUE(sameColour(texel(view, target, 0.5f, 0.5f), {255, 128, 64})) << "the sprite";
    EXPECT_TRUE(sameColour(texel(view, target, 0.05f, 0.05f), kBackground)) << "no glare";

    // The same camera on the screen tints the whole view: the glare is there to be left out.
    engine->cameraPosition[0] = -100;
    drawFrame();
    EXPECT_TRUE(sameColour(pixelAt(5, 5), {153, 77, 38}));
}

// A fingerprint of every texture of the table: its GL name, kind, size and texels (all six
// faces of a cube map).
std::vector<uint64_t> textureChecksums(Engine& engine) {
    std::vector<uint64_t> sums;
    for (int i = 0; i < kTextureCount; ++i) {
        const TextureEntry& entry = engine.textures[i];
        uint64_t sum = 1469598103934665603ull;
        auto mix = [&sum](uint64_t value) { sum = (sum ^ value) * 1099511628211ull; };
        mix(entry.id);
        mix(entry.cubeMap);
        mix(uint64_t(entry.width) << 16 | uint16_t(entry.height));
        if (entry.inUse && entry.id != 0) {
            const GLenum bind = entry.cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            glBindTexture(bind, entry.id);
            GLint width = 0, height = 0;
            const GLenum first = entry.cubeMap ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X) : bind;
            glGetTexLevelParameteriv(first, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(first, 0, GL_TEXTURE_HEIGHT, &height);
            std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
            for (int face = 0; face < (entry.cubeMap ? 6 : 1); ++face) {
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glGetTexImage(entry.cubeMap ? GLenum(first + face) : bind, 0, GL_RGBA,
                              GL_UNSIGNED_BYTE, texels.data());
                for (uint8_t texel : texels) mix(texel);
            }
        }
        sums.push_back(sum);
    }
    return sums;
}

// A live 2D view aimed at a cube map: GL cannot bind it as a 2D texture, and the copy would
// land in whatever 2D texture was bound last. It is refused, also when the cube map is larger
// than the window (which used to remake it as a 2D texture), and --verbose says so.
TEST_F(RenderToTexture, ALiveViewNeverWritesOutsideA2DTarget) {
    const int screen = uniformTexture({0, 0, 255});
    // The red quad's texture, drawn in the view and as large as the cube map: the last 2D
    // texture bound, where a wrong copy would land whole.
    std::vector<uint8_t> pixels(512 * 512 * 3, 255);
    const int paint = createTexture(*engine, pixels.data(), 512, 512);
    buildScreenScene(screen);
    materialOf(objectAt(*engine, 1)).baseTexture = int16_t(paint);
    const int cube = firstFreeEntry(*engine);
    ASSERT_TRUE(createRenderTexture(*engine, cube, true));
    ASSERT_EQ(engine->textures[cube].width, 512);
    run(kTexGfxKind, "target", {0, float(1000 + cube)});
    TexGfx& fx = *texGfxAt(*engine, 0);

    platform::setVerbose(true);
    for (int window : {0, 300}) {
        SCOPED_TRACE(window ? "the cube map larger than the window" : "the cube map fits");
        if (window) resize(*engine, 0, window, window);
        fx.nextRenderTime = int32_t(engine->frameTime);
        drawCentre();
        glBindTexture(GL_TEXTURE_2D, engine->textures[paint].id);
        const std::vector<uint64_t> before = textureChecksums(*engine);
        glBindTexture(GL_TEXTURE_2D, engine->textures[paint].id);
        testing::internal::CaptureStderr();
        renderTextureEffects(*engine);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<uint64_t> after = textureChecksums(*engine);
        for (int i = 0; i < kTextureCount; ++i) EXPECT_EQ(after[i], before[i]) << "entry " << i;
        EXPECT_EQ(engine->textures[cube].cubeMap, 1);
        if (!window) {
            EXPECT_NE(said.find("texture " + std::to_string(cube) + " is a cube map"),
                      std::string::npos)
                << said;
        } else {
            EXPECT_EQ(said, "") << "said once";
        }
    }
    platform::setVerbose(false);

    // Aimed at the screen's own 2D texture again, the view lands there.
    run(kTexGfxKind, "target", {0, float(1000 + screen)});
    resize(*engine, 0, 1200, 800);
    fx.nextRenderTime = int32_t(engine->frameTime);
    drawCentre();
    renderTextureEffects(*engine);
    std::vector<uint8_t> view = readTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, screen);
    EXPECT_TRUE(sameColour(texel(view, screen, 0.5f, 0.5f), kRed));
}

// Room walls at distance 10 in every direction, each in four quadrants; the colour says which
// wall (red channel) and on which side of the two other axes (green, blue) a point lies.
Rgb wallColour(int axis, int sign, const float direction[3]) {
    int wall = axis * 2 + (sign > 0 ? 0 : 1);
    int minor1 = axis == 0 ? 1 : 0, minor2 = axis == 2 ? 1 : 2;
    return {30 + 40 * wall, direction[minor1] > 0 ? 200 : 60, direction[minor2] > 0 ? 200 : 60};
}

SceneObject* buildRoom(Engine& engine) {
    auto* object = new SceneObject;
    object->engine = &engine;
    object->active = 1;
    object->frontFace = kFrontFaceNoCulling;
    MeshGroup group;
    for (int axis = 0; axis < 3; ++axis) {
        int minor1 = axis == 0 ? 1 : 0, minor2 = axis == 2 ? 1 : 2;
        for (int sign : {1, -1})
            for (int s1 : {1, -1})
                for (int s2 : {1, -1}) {
                    const uint16_t first = uint16_t(group.vertexCount);
                    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    for (const auto& c : corners) {
                        float p[3];
                        p[axis] = 10.0f * sign;
                        p[minor1] = 10.0f * s1 * c[0];
                        p[minor2] = 10.0f * s2 * c[1];
                        group.vertices.insert(group.vertices.end(), {p[0], p[1], p[2]});
                        group.texCoords.insert(group.texCoords.end(), {c[0], c[1]});
                        ++group.vertexCount;
                    }
                    // Wound to face the inside: back faces are dropped before drawing.
                    const float* v = &group.vertices[3 * size_t(first)];
                    const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
                    const float e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
                    const float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1],
                                             e1[2] * e2[0] - e1[0] * e2[2],
                                             e1[0] * e2[1] - e1[1] * e2[0]};
                    const bool inward = normal[axis] * float(sign) < 0;
                    const uint16_t b = uint16_t(first + (inward ? 1 : 3));
                    const uint16_t d = uint16_t(first + (inward ? 3 : 1));
                    MeshMaterial material;
                    material.faces = {first, b, uint16_t(first + 2), first, uint16_t(first + 2), d};
                    material.faceCount = 2;
                    float direction[3];
                    direction[axis] = float(sign);
                    direction[minor1] = float(s1);
                    direction[minor2] = float(s2);
                    Rgb colour = wallColour(axis, sign, direction);
                    material.diffuse[0] = colour.r / 255.0f;
                    material.diffuse[1] = colour.g / 255.0f;
                    material.diffuse[2] = colour.b / 255.0f;
                    material.diffuse[3] = 1;
                    group.materials.push_back(material);
                }
    }
    group.texCoordCount = group.vertexCount;
    group.materialCount = int32_t(group.materials.size());
    object->groups.push_back(group);
    object->groupCount = 1;
    computeBounds(*object);
    computeNormals(*object);
    updateTransform(*object);
    return object;
}

// The direction GL looks up for (s, t) of a cube face (GL_TEXTURE_CUBE_MAP_POSITIVE_X + face).
void faceDirection(int face, float s, float t, float direction[3]) {
    const float sc = 2 * s - 1, tc = 2 * t - 1;
    const float table[6][3] = {{1, -tc, -sc}, {-1, -tc, sc}, {sc, 1, tc},
                               {sc, -1, -tc}, {sc, -tc, 1},  {-sc, -tc, -1}};
    std::memcpy(direction, table[face], sizeof(table[face]));
}

TEST_F(RenderToTexture, EachCubeFaceShowsItsDirectionInGlOrientationWithoutTheObject) {
    ASSERT_TRUE(cubeMapsSupported(*engine));
    engine->collections.put(CollectionKind::SceneObject, 1, buildRoom(*engine), releaseObject);
    // The reflective object at the origin; its quad hangs in the direction (0.5, 0.5, -1),
    // where the -z face would show it if it were drawn.
    SceneObject* orb = addQuad(0, {1, 1, 1, 1}, 0, 1);
    for (size_t i = 0; i < orb->groups[0].vertices.size(); i += 3) {
        orb->groups[0].vertices[i] += 2.5f;
        orb->groups[0].vertices[i + 1] += 2.5f;
        orb->groups[0].vertices[i + 2] -= 5;
    }
    computeBounds(*orb);
    updateTransform(*orb);
    const int cube = firstFreeEntry(*engine);
    ASSERT_TRUE(createRenderTexture(*engine, cube, true));
    orb->cubeMap = cube;

    run(kNewKind, "cTexgfx", {0});
    run(kTexGfxKind, "active", {0, 1});
    run(kTexGfxKind, "target", {0, 999});
    run(kTexGfxKind, "reflect", {0, 0, 0, -1});
    ASSERT_EQ(texGfxAt(*engine, 0)->layer, kLayerCubeMap);
    engine->cameraPosition[2] = -3;  // the main camera elsewhere: the views stand at the object
    engine->frameTime += 100;
    drawCentre();
    ASSERT_TRUE(orb->inView);
    renderTextureEffects(*engine);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(orb->active, 1);
    EXPECT_EQ(engine->cameraPosition[2], -3.0f);

    for (int face = 0; face < 6; ++face) {
        std::vector<uint8_t> pixels =
            readTexture(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube);
        for (float s : {0.25f, 0.75f})
            for (float t : {0.25f, 0.75f}) {
                float d[3];
                faceDirection(face, s, t, d);
                int axis = 0;
                for (int a = 1; a < 3; ++a)
                    if (std::fabs(d[a]) > std::fabs(d[axis])) axis = a;
                EXPECT_TRUE(sameColour(texel(pixels, cube, s, t),
                                       wallColour(axis, d[axis] > 0 ? 1 : -1, d)))
                    << "face " << face << " at (" << s << ", " << t << ")";
            }
    }
}

TEST_F(RenderToTexture, CubeMapViewsNeedACubeMap) {
    // None at all, or a 2D texture where the cube map should be (GL cannot bind it as one).
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "a 2D texture" : "no cube map");
        engine->collections.releaseAll();
        SceneObject* orb = addQuad(0, {1, 1, 1, 1});
        if (flat) orb->cubeMap = int16_t(uniformTexture({9, 9, 9}));
        run(kNewKind, "cTexgfx", {0});
        run(kTexGfxKind, "active", {0, 1});
        run(kTexGfxKind, "target", {0, 999});
        run(kTexGfxKind, "reflect", {0, 0, 0, -1});
        engine->frameTime += 100;
        drawCentre();
        ASSERT_TRUE(orb->inView);
        TexGfx& fx = *texGfxAt(*engine, 0);
        const int32_t due = fx.nextRenderTime;
        renderTextureEffects(*engine);
        EXPECT_EQ(fx.nextRenderTime, due) << "skipped";
        EXPECT_EQ(fx.reportedSkippedRender, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Half a unit per step on the fake clock through the frame function: the picture moves by
// half the texture and comes back after two steps, with the coordinates back where they were
// on a repeating texture, and a whole unit further on a clamped one.
TEST_F(RenderToTexture, ScrollingByHalfAUnitWrapsOnRepeatingTextures) {
    // Left half black, right half white.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) pixels.push_back(x < 32 ? 0 : 255);
    writeImage(data, "halves.png", 64, 64, 3, pixels);
    const struct {
        int wrap;
        bool reduced;
    } cases[] = {{GL_REPEAT, true}, {GL_CLAMP_TO_EDGE, false}};
    for (const auto& c : cases) {
        engine->collections.releaseAll();
        const int texture = loadTexture(*engine, "halves", c.wrap);
        ASSERT_NE(texture, 0);
        SceneObject* quad = addQuad(0, {1, 1, 1, 1}, -10, 3);
        quad->groups[0].materials[0].baseTexture = int16_t(texture);
        const std::vector<float> start = quad->groups[0].texCoords;
        const int slot = run(kNewKind, "cTexgfx", {0});
        run(kTexGfxKind, "active", {float(slot), 1});
        run(kTexGfxKind, "shift", {float(slot), 0.5f, 0, 100});

        fakeNow = engine->frameTime;
        platform::setClockForTesting(&fakeTick, nullptr);
        std::vector<Rgb> leftQuarter;
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(renderFrame(), 1);
            drawFrame();
            leftQuarter.push_back(pixelAt(435, 400));  // u = 0.25
            fakeNow += 101;
        }
        platform::setClockForTesting(nullptr, nullptr);
        // Frame 0 is not due yet (10 ms after creation); frames 1 and 2 each step.
        EXPECT_TRUE(sameColour(leftQuarter[0], {0, 0, 0}));
        const std::vector<float>& uv = quad->groups[0].texCoords;
        if (c.reduced) {
            EXPECT_TRUE(sameColour(leftQuarter[1], {255, 255, 255})) << "half a unit on";
            EXPECT_TRUE(sameColour(leftQuarter[2], {0, 0, 0})) << "a whole unit: as at first";
            EXPECT_EQ(uv, start) << "whole units taken back";
        } else {
            for (size_t i = 0; i < uv.size(); i += 2) EXPECT_EQ(uv[i], start[i] + 1.0f) << i;
        }
        freeTexture(*engine, texture);
    }
}

}  // namespace

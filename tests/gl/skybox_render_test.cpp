// The sky box under Xvfb: which face the camera sees straight ahead for each turn, the box's
// colour, its own rotation applied after the camera's, faces scattered over the texture table,
// and objects beyond the box still drawn in front of it.
#include <string>

#include "effects/skybox.h"
#include "render_fixture.h"

namespace {

// ORDER SkyFace: each face in a colour of its own.
constexpr Rgb kFaceColours[kSkyFaceCount] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
};
const char* const kSuffixes[kSkyFaceCount] = {"_top",   "_bottom", "_left",
                                              "_right", "_back",   "_front"};

class SkyboxScene : public RenderScene {
  protected:
    Skybox& makeSky(const char* name = "sky") {
        for (int face = 0; face < kSkyFaceCount; ++face) {
            const Rgb& c = kFaceColours[face];
            writeUniformImage(data, std::string(name) + kSuffixes[face] + ".png",
                              {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
        EXPECT_EQ(run(52, "cSkybox"), 1);
        run(7, name);
        run(7, "active", {1});
        return *skyboxOf(*engine);
    }
};

TEST_F(SkyboxScene, EachTurnOfTheCameraShowsItsFaceStraightAhead) {
    makeSky();
    struct Case {
        float x, y;  // the camera's stored rotation
        SkyFace face;
    };
    const Case cases[] = {
        {0, 0, SkyFace::Front},  {0, 90, SkyFace::Right},   {0, -90, SkyFace::Left},
        {0, 180, SkyFace::Back}, {90, 0, SkyFace::Bottom}, {-90, 0, SkyFace::Top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.x << ", " << c.y);
        engine->cameraRotation[0] = c.x;
        engine->cameraRotation[1] = c.y;
        // The camera's position never moves the box.
        engine->cameraPosition[0] = 5000;
        EXPECT_TRUE(sameColour(drawCentre(), kFaceColours[int(c.face)]));
    }
}

TEST_F(SkyboxScene, ColourRotationAndObjectsBeyondTheBox) {
    Skybox& sky = makeSky();
    run(7, "color", {0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(sameColour(drawCentre(), {128, 0, 128}));
    run(7, "color", {1, 1, 1});

    // The box turns after the camera: camera y 90 then box x 90 faces the right side (the
    // other order would face the bottom).
    engine->cameraRotation[1] = 90;
    run(7, "rotation", {90, 0, 0});
    EXPECT_TRUE(sameColour(drawCentre(), kFaceColours[int(SkyFace::Right)]));
    engine->cameraRotation[1] = 0;
    run(7, "rotation", {0, 0, 0});

    // A box of half size 10 with an object 50 away: the object covers the box.
    run(7, "size", {20});
    addQuad(0, {0.25f, 0.5f, 0.75f, 1}, -50, 10);
    EXPECT_TRUE(sameColour(drawCentre(), {64, 128, 191}));

    run(7, "active", {0});
    engine->collections.remove(CollectionKind::SceneObject, 0);
    EXPECT_TRUE(sameColour(drawCentre(), kBackground)) << "an inactive box draws nothing";
    EXPECT_EQ(sky.active, 0);
}

TEST_F(SkyboxScene, FacesOutsideConsecutiveEntriesAndAMissingFaceStillDraw) {
    // The front face is loaded first, alone, so the six faces are not consecutive; the left
    // face is missing and draws untextured in the box's colour.
    writeUniformImage(data, "far_front.png", {255, 0, 255});
    ASSERT_GT(run(50, "far_front"), 0);
    for (int face = 0; face < kSkyFaceCount; ++face) {
        if (face == int(SkyFace::Front) || face == int(SkyFace::Left)) continue;
        const Rgb& c = kFaceColours[face];
        writeUniformImage(data, std::string("far") + kSuffixes[face] + ".png",
                          {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    }
    run(52, "cSkybox");
    run(7, "far");
    run(7, "active", {1});
    EXPECT_TRUE(sameColour(drawCentre(), kFaceColours[int(SkyFace::Front)]));
    engine->cameraRotation[1] = 90;
    EXPECT_TRUE(sameColour(drawCentre(), kFaceColours[int(SkyFace::Right)]));
    engine->cameraRotation[1] = -90;
    EXPECT_TRUE(sameColour(drawCentre(), {255, 255, 255})) << "the missing face";
}

}  // namespace

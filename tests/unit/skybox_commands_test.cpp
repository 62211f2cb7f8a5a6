// The sky box without a GL context: `new`, `delete` and `status` of cSkybox, its commands with
// their conversions, names that hold a keyword, and face names that load nothing.
#include <gtest/gtest.h>

#include <memory>

#include "commands/command_dispatch.h"
#include "effects/skybox.h"
#include "engine/engine.h"

using namespace commands;

namespace {

constexpr uint8_t kSkyboxKind = 7, kDeleteKind = 51, kNewKind = 52, kStatusKind = 53;

class SkyboxCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->dataFolder = "/nonexistent/";
    }
    // The dispatcher's answer (0 handled, 1 not recognised); `result` gets the value.
    int send(uint8_t kind, const char* name, float a0 = 0, float a1 = 0, float a2 = 0,
             int32_t* result = nullptr) {
        const float a[5] = {a0, a1, a2, 0, 0};
        int32_t value = 777;
        int answer = executeCommand(*engine, kind, name, a, value);
        if (result) *result = value;
        return answer;
    }
    int32_t value(uint8_t kind, const char* name, float a0 = 0, float a1 = -1) {
        int32_t result = 0;
        EXPECT_EQ(send(kind, name, a0, a1, 0, &result), 0) << name;
        return result;
    }
    void skybox(const char* name, float a0 = 0, float a1 = 0, float a2 = 0) {
        EXPECT_EQ(send(kSkyboxKind, name, a0, a1, a2), 0) << name;
    }
    std::unique_ptr<Engine> engine;
};

}  // namespace

TEST_F(SkyboxCommands, OneSkyboxAtATimeWithItsDefaults) {
    EXPECT_EQ(value(kStatusKind, "cSkybox"), 0) << "none yet";
    skybox("active", 1);  // ignored: no sky box
    EXPECT_EQ(value(kNewKind, "cSkybox"), 1);
    EXPECT_EQ(value(kNewKind, "cSkybox"), 0) << "one exists";
    const Skybox* created = skyboxOf(*engine);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->active, 0);
    EXPECT_EQ(created->halfSize, 4000) << "half the far plane of 8000";
    EXPECT_EQ(created->texture, 0);
    EXPECT_EQ(created->engine, engine.get());
    for (float c : created->colour) EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(value(kStatusKind, "cSkybox"), 0);

    skybox("active", 1);
    EXPECT_EQ(value(kStatusKind, "cSkybox"), 1);
    EXPECT_EQ(value(kDeleteKind, "cSkybox"), 1);
    EXPECT_EQ(skyboxOf(*engine), nullptr);
    EXPECT_EQ(value(kStatusKind, "cSkybox"), 0);
    // Any name, even one naming no keyword and no texture, is ignored without a sky box.
    EXPECT_EQ(send(kSkyboxKind, "nosuchsky"), 0);

    engine->farPlane = 301.9f;
    EXPECT_EQ(value(kNewKind, "cSkybox"), 1);
    EXPECT_EQ(skyboxOf(*engine)->halfSize, 150);
}

TEST_F(SkyboxCommands, CommandsConvertTheirArguments) {
    value(kNewKind, "cSkybox");
    Skybox& box = *skyboxOf(*engine);
    skybox("active", 0.5f);
    EXPECT_EQ(box.active, 0) << "bool(int): 0.5 is false";
    skybox("active", -1.5f);
    EXPECT_EQ(box.active, 1);

    struct SizeCase {
        float size;
        int32_t half;
    };
    for (SizeCase c : {SizeCase{101, 50}, SizeCase{-3, -1}, SizeCase{7.9f, 3}, SizeCase{0, 0}}) {
        skybox("size", c.size);
        EXPECT_EQ(box.halfSize, c.half) << c.size;
    }
    skybox("rotation", 10.5f, -20, 30);
    EXPECT_EQ(box.rotation[0], 10.5f);
    EXPECT_EQ(box.rotation[1], -20.0f);
    EXPECT_EQ(box.rotation[2], 30.0f);
    box.colour[3] = 0.25f;
    skybox("color", 0.5f, 0.25f, 0.125f);
    EXPECT_EQ(box.colour[0], 0.5f);
    EXPECT_EQ(box.colour[1], 0.25f);
    EXPECT_EQ(box.colour[2], 0.125f);
    EXPECT_EQ(box.colour[3], 1.0f) << "alpha is always 1";

    // A face name holding a keyword runs that keyword.
    skybox("mysizedsky", 64);
    EXPECT_EQ(box.halfSize, 32);
    // A face name whose top face does not load is not recognised; the box is unchanged.
    EXPECT_EQ(send(kSkyboxKind, "clouds"), 1);
    EXPECT_EQ(box.texture, 0);
}

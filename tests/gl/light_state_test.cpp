// Lights against a real GL context (run under Xvfb): what `new cLight`, the light commands,
// the per-frame step and `delete cLight` hand to GL, read back with glGetLight* and glIsEnabled.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "gl/started_engine.h"
#include "objects/light.h"
#include "objects/scene_object.h"
#include "support/command_requests.h"

namespace {

using Vec4 = std::array<float, 4>;

class LightState : public StartedEngine {
  protected:
    // GL transforms a light's position by the modelview matrix current when it is set. With the
    // identity loaded, the values read back are the ones the engine handed over.
    void SetUp() override {
        StartedEngine::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Kind 52 creates, 51 deletes and 6 changes a light in the calls below. For kind 6, a0 is the
    // light's slot and the values start at a1.
    int32_t request(uint8_t kind, const char* name, float a0 = 0, float a1 = 0, float a2 = 0,
                    float a3 = 0) {
        return requestCommand(*engine, kind, name, a0, a1, a2, a3);
    }
    int newLight(float object = -1) { return request(52, "cLight", object, -1); }

    // For GL_POSITION this returns the stored eye-space position, not the arguments of the call
    // that set it.
    static Vec4 lightVector(GLenum light, GLenum parameter) {
        Vec4 value{};
        glGetLightfv(light, parameter, value.data());
        return value;
    }
    static void expectNear(const Vec4& actual, const Vec4& expected) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
    }
};

TEST_F(LightState, NewLightHandsItsDefaultsAndStaysOff) {
    glEnable(GL_LIGHT0);  // left on by someone else: the new light must still start off
    ASSERT_EQ(newLight(), 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    expectNear(lightVector(GL_LIGHT0, GL_DIFFUSE), {1, 1, 1, 1});
    expectNear(lightVector(GL_LIGHT0, GL_AMBIENT), {0, 0, 0, 1});
    // GL's own initial specular for GL_LIGHT0 is white, so black here shows that the engine's
    // default was really handed over.
    expectNear(lightVector(GL_LIGHT0, GL_SPECULAR), {0, 0, 0, 1});
    expectNear(lightVector(GL_LIGHT0, GL_POSITION), {1, 1, 1, 1});
    GLint localViewer = 0;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightState, CommandsReachTheGlLight) {
    // Slot 0 is filled first so that the commands address slot 1, which shows that the slot number
    // selects the GL light.
    newLight();
    ASSERT_EQ(newLight(), 1);
    // A fraction counts as on; cutting 0.5 down to an integer would leave the light off.
    request(6, "active", 1, 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    request(6, "diffuse", 1, 0.5f, 0.25f, 0.125f);
    request(6, "ambient", 1, 0.1f, 0.2f, 0.3f);
    request(6, "specular", 1, 0.4f, 0.5f, 0.6f);
    expectNear(lightVector(GL_LIGHT1, GL_DIFFUSE), {0.5f, 0.25f, 0.125f, 1});
    expectNear(lightVector(GL_LIGHT1, GL_AMBIENT), {0.1f, 0.2f, 0.3f, 1});
    expectNear(lightVector(GL_LIGHT1, GL_SPECULAR), {0.4f, 0.5f, 0.6f, 1});

    // The z axis is negated on its way to GL, so 3 reads back as -3, and w is 1, which makes the
    // light positional.
    request(6, "position", 1, 1, 2, 3);
    expectNear(lightVector(GL_LIGHT1, GL_POSITION), {1, 2, -3, 1});

    request(6, "exponent", 1, 12);
    request(6, "cutoff", 1, 30);
    request(6, "attenuation", 1, 2);
    request(6, "direction", 1, 0, -1, 1);
    GLfloat value = 0;
    glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, &value);
    EXPECT_EQ(value, 12.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &value);
    EXPECT_EQ(value, 30.0f);
    glGetLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, &value);
    EXPECT_EQ(value, 2.0f);
    Vec4 direction{};
    glGetLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction.data());
    EXPECT_EQ(direction[1], -1.0f);
    EXPECT_EQ(direction[2], 1.0f) << "no axis negated";

    request(6, "active", 1, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightState, FrameStepHandsFreeLightsAgainUnderTheCurrentModelView) {
    newLight();
    request(6, "position", 0, 1, 2, 3);
    // Moving the matrix does not move a light already set. Only handing the position over again in
    // updateLights gives x = 1 + 10 = 11; without that it would still read 1.
    glTranslatef(10, 0, 0);  // the camera of the next frame
    updateLights(*engine);
    expectNear(lightVector(GL_LIGHT0, GL_POSITION), {11, 2, -3, 1});
}

TEST_F(LightState, DeletionDisablesAndReusedGlLightsStayValid) {
    // Fills every slot in order and then switches all the lights on, so the checks after the
    // deletion can tell the deleted light from its neighbour.
    for (int i = 0; i < kLightSlots; ++i) ASSERT_EQ(newLight(), i);
    for (int i = 0; i < kLightSlots; ++i) request(6, "active", float(i), 1);
    EXPECT_EQ(request(51, "cLight", 0), 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));

    // The count is still 8: GL_LIGHT0 + 8 does not exist, so the free GL light is taken.
    ASSERT_EQ(newLight(), 0);
    // The slot and its GL light are checked separately, because a new light could land in slot 0
    // yet hold an invalid GL name. The diffuse read-back and glGetError then confirm that GL
    // accepts it.
    EXPECT_EQ(lightAt(*engine, 0)->glLight, GL_LIGHT0);
    request(6, "diffuse", 0, 0.5f, 0.5f, 0.5f);
    expectNear(lightVector(GL_LIGHT0, GL_DIFFUSE), {0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The light in slot 0 was never activated after its reuse, so the others, still on from the
    // loop above, are the ones that show deletion switching lights off.
    EXPECT_EQ(request(51, "all"), 1);
    for (int i = 0; i < kLightSlots; ++i) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
}

}  // namespace

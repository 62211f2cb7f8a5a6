// The object matrix against the one the GL fixed-function pipeline builds from the same
// translate and rotates (run under Xvfb).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "objects/scene_object.h"
#include "gl/shared_gl_window.h"
#include "platform/window.h"

namespace {

using ObjectMatrixGl = SharedGlWindow<64, 64>;

TEST_F(ObjectMatrixGl, EqualsGlTranslateThenRotateAboutXYZ) {
    struct Case {
        float position[3];
        // Degrees, as glRotatef takes them; the cases include negative angles and 725, just over
        // two full turns.
        float rotation[3];
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 2, -3}, {0, 0, 0}},
        {{0, 0, 0}, {90, 0, 0}},
        {{0, 0, 0}, {0, 90, 0}},
        {{0, 0, 0}, {0, 0, 90}},
        {{5, -7, 11}, {30, 45, 60}},
        {{-120.5f, 33.25f, 900}, {-17.5f, 200, 725}},
        {{0.001f, 0, -0.002f}, {359.9f, -0.1f, 180}},
    };
    // The calls below act on the selected matrix stack, and the result is read back from the
    // modelview one.
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        glLoadIdentity();
        glTranslatef(c.position[0], c.position[1], c.position[2]);
        // Each call multiplies on the right, giving T * Rx * Ry * Rz, so a vertex turns about z
        // first and is moved last.
        glRotatef(c.rotation[0], 1, 0, 0);
        glRotatef(c.rotation[1], 0, 1, 0);
        glRotatef(c.rotation[2], 0, 0, 1);
        float gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);

        SceneObject object;
        for (int axis = 0; axis < 3; ++axis) {
            object.position[axis] = c.position[axis];
            object.rotation[axis] = c.rotation[axis];
        }
        updateTransform(object);
        // GL returns columns one after another, so elements 12 to 14 hold the translation and
        // modelMatrix must use the same layout.
        for (int i = 0; i < 16; ++i) {
            // Grows with the element: 2e-6 at 0, but about 0.0018 for a translation of 900, where
            // floats are coarser.
            float tolerance = 2e-6f * (1.0f + std::fabs(gl[i]));
            EXPECT_NEAR(object.modelMatrix[i], gl[i], tolerance)
                << "element " << i << " for rotation " << c.rotation[0] << " " << c.rotation[1]
                << " " << c.rotation[2];
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

// The rendering tests' fixture: a whole engine on a hidden window (run under Xvfb), objects
// built in code (a 2-triangle quad facing the camera), and a frame drawn with the scene passes
// whose pixels are read back from the back buffer before any swap.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "effects/scene_passes.h"
#include "engine/engine.h"
#include "gl/started_engine.h"
#include "motion/camera.h"
#include "objects/light.h"
#include "objects/scene_object.h"
#include "textures/texture_table.h"

struct Rgb {
    int r, g, b;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// Equal within `tolerance` per channel (rounding in the combiners and blending).
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
inline ::testing::AssertionResult sameColour(const Rgb& actual, const Rgb& expected,
                                            int tolerance = 4) {
    if (near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual << ", expected " << expected;
}

constexpr Rgb kBackground = {0, 0, 0};

class RenderScene : public StartedEngine {
  protected:
    // A square of edge 2 x `half` in the z = 0 plane of its object, wound counter-clockwise
    // seen from +z, with texture coordinates 0..1, placed at (0, 0, z) in front of the eye.
    SceneObject* addQuad(int slot, std::array<float, 4> diffuse, float z = -10, float half = 2) {
        auto* object = new SceneObject;
        object->engine = engine;
        object->active = 1;
        MeshGroup group;
        group.vertices = {-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0};
        group.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
        group.vertexCount = group.texCoordCount = 4;
        MeshMaterial material;
        material.faces = {0, 1, 2, 0, 2, 3};
        material.faceCount = 2;
        for (int i = 0; i < 4; ++i) material.diffuse[i] = diffuse[i];
        material.ambient[3] = material.specular[3] = 1;
        group.materials.push_back(material);
        group.materialCount = 1;
        object->groups.push_back(group);
        object->groupCount = 1;
        object->position[2] = z;
        computeBounds(*object);
        computeNormals(*object);
        updateTransform(*object);
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return object;
    }
    static MeshMaterial& materialOf(SceneObject* object) { return object->groups[0].materials[0]; }

    // A uniform 64 x 64 RGB texture; its index.
    int uniformTexture(Rgb colour) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 64 * 64; ++i) {
            pixels.push_back(uint8_t(colour.r));
            pixels.push_back(uint8_t(colour.g));
            pixels.push_back(uint8_t(colour.b));
        }
        return createTexture(*engine, pixels.data(), 64, 64);
    }

    // A free light in entry 0 at script position (x, y, z), enabled.
    Light* addLight(float x, float y, float z) {
        int slot = createLight(*engine, -1);
        Light* light = lightAt(*engine, slot);
        updateLightPosition(*light, x, y, z);
        setLightEnabled(*light, true);
        return light;
    }

    // One frame as the frame function draws it, stopped before the swap.
    void drawFrame() {
        Engine& e = *engine;
        e.trianglesDrawn = 0;
        glDrawBuffer(GL_BACK);
        glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        applyCameraTransform(e);
        mainPass(e);
        additivePass(e);
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The back-buffer pixel at (x, y) of the view, y = 0 at the bottom.
    Rgb pixelAt(int x, int y) {
        uint8_t rgba[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    Rgb centre() { return pixelAt(engine->viewWidth / 2, engine->viewHeight / 2); }
    // The window pixel of a point of the scene (engine axes) under the engine's camera.
    std::array<int, 2> pixelOf(std::array<float, 3> point) {
        applyCameraTransform(*engine);
        double modelview[16], projection[16], x, y, z;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(point[0], point[1], point[2], modelview, projection, viewport, &x, &y, &z);
        return {static_cast<int>(x), static_cast<int>(y)};
    }
    Rgb colourAt(std::array<float, 3> point) {
        auto pixel = pixelOf(point);
        return pixelAt(pixel[0], pixel[1]);
    }
    // Draws a frame, clears the dirty flags as a presented frame does, and reads the centre.
    Rgb drawCentre() {
        drawFrame();
        Rgb colour = centre();
        clearDirtyFlags(*engine);
        return colour;
    }
};

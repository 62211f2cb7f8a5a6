// A water surface under Xvfb: a lit horizontal grid seen from above, one drop in its middle.
// The step rebuilds the grid's normals, so the slope facing the light turns brighter than the
// slope facing away; with the old flat normals both sides would keep one colour.
#include "app/main_loop.h"
#include "effects/water.h"
#include "render_fixture.h"

namespace {

constexpr uint8_t kWaterKind = 3, kNewKind = 52;
constexpr int kGrid = 33;  // vertices per side, 1 unit apart, the middle one at the origin

class WaterLighting : public RenderScene {
  protected:
    // A lit grey grid in the xz plane, rows towards -z, two counter-clockwise triangles per
    // cell seen from above, 10 units below the eye.
    SceneObject* addGrid(int slot) {
        auto* object = new SceneObject;
        object->engine = engine;
        object->active = 1;
        object->unlit = 0;
        MeshGroup group;
        const float half = (kGrid - 1) / 2.0f;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                group.vertices.insert(group.vertices.end(), {x - half, 0, half - y});
                group.texCoords.insert(group.texCoords.end(), {0, 0});
            }
        group.vertexCount = group.texCoordCount = kGrid * kGrid;
        MeshMaterial material;
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x) {
                uint16_t a = uint16_t(x + y * kGrid), b = uint16_t(a + 1);
                uint16_t c = uint16_t(a + kGrid + 1), d = uint16_t(a + kGrid);
                material.faces.insert(material.faces.end(), {a, b, c, a, c, d});
            }
        material.faceCount = int32_t(material.faces.size() / 3);
        const float grey[4] = {0.8f, 0.8f, 0.8f, 1}, ambient[4] = {0.1f, 0.1f, 0.1f, 1};
        for (int i = 0; i < 4; ++i) {
            material.diffuse[i] = grey[i];
            material.ambient[i] = ambient[i];
        }
        material.specular[3] = 1;
        group.materials.push_back(material);
        group.materialCount = 1;
        object->groups.push_back(group);
        object->groupCount = 1;
        object->position[1] = -10;
        computeBounds(*object);
        computeNormals(*object);
        updateTransform(*object);
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return object;
    }
};

TEST_F(WaterLighting, TheDropsSlopesAreLitByTheirNewNormals) {
    addGrid(0);
    addLight(-30, 10, 0);  // high on the left
    engine->cameraRotation[0] = 90;  // looking straight down
    const int middle = kGrid / 2;
    int water = run(kNewKind, "cWater", {0, -1});
    ASSERT_EQ(water, 0);
    run(kWaterKind, "wave", {float(water), 2, 3, 0});  // one vertex, height 3, no springs
    run(kWaterKind, "coord", {float(water), float(middle), float(middle)});
    run(kWaterKind, "speed", {float(water), 10, 10});
    run(kWaterKind, "active", {float(water), 1});

    // One grid unit is about 110 pixels here; the samples lie half-way down either slope.
    const int cx = engine->viewWidth / 2, cy = engine->viewHeight / 2, offset = 50;
    drawFrame();
    Rgb left = pixelAt(cx - offset, cy), right = pixelAt(cx + offset, cy);
    EXPECT_TRUE(sameColour(left, right)) << "flat: one colour, " << left << " and " << right;
    EXPECT_GT(left.r, 20) << "the grid is lit";

    engine->frameTime += 11;
    updateScene(*engine);
    EXPECT_GT(objectAt(*engine, 0)->groups[0].vertices[3 * (middle + middle * kGrid) + 1], 2.0f);
    drawFrame();
    left = pixelAt(cx - offset, cy);
    right = pixelAt(cx + offset, cy);
    EXPECT_GT(left.r, right.r + 30) << "the slope facing the light is brighter: " << left
                                    << " against " << right;
}

}  // namespace

// Deform animators without a window: the kind-9 commands, the step with its parts in order
// (scale, colour, spin, move), its timing with a virtual tick, objects that are missing,
// inactive or empty, growth that would leave the finite floats, and new, delete and status.
#include "motion/deform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

// Runs deform animators on a clock that the tests set by hand. A test puts a quad into an object
// slot, creates a deform that targets it, switches parts on by command and then activates it.
// frameAt sets the engine's tick and updates the scene, which is where a deform that is due
// changes its target. The first step falls due at tick 1010, so frames start there, and results
// are read from both the deform entry and the object.
constexpr uint8_t kDeformKind = 9;

class Deforms : public CommandRequests {
  protected:
    int newDeform(float target) { return request(kNewKind, "cDeform", target, -1); }
    void deform(const char* name, int slot, float a1 = 0, float a2 = 0, float a3 = 0,
                float a4 = 0) {
        EXPECT_EQ(request(kDeformKind, name, float(slot), a1, a2, a3, a4), 0) << name;
    }
    // Dereferences the entry, so the slot must hold a live deform.
    Deform& at(int slot) { return *deformAt(*engine, slot); }

    // A flat quad of edge 2 around the origin with one material (or none).
    SceneObject& addQuad(int slot, bool withMaterial = true) {
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->active = 1;
        MeshGroup group;
        group.vertices = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        group.vertexCount = 4;
        if (withMaterial) {
            MeshMaterial material;
            material.faces = {0, 1, 2, 0, 2, 3};
            material.faceCount = 2;
            for (float& c : material.diffuse) c = 1;
            group.materials.push_back(material);
            // A second copy of the material shows whether a colour step reaches more than the
            // first one.
            group.materials.push_back(material);
            group.materialCount = 2;
        }
        object->groups.push_back(group);
        object->groupCount = 1;
        computeBounds(*object);
        computeNormals(*object);
        updateTransform(*object);
        // Cleared after the setup calls, so a dirty flag seen later comes from a step.
        object->dirty = 0;
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return *object;
    }

    void frameAt(uint32_t now) {
        engine->frameTime = now;
        updateScene(*engine);
    }
};

TEST_F(Deforms, CommandsSetTheirPartsAndKeepThemOn) {
    // Truncated, not rounded: 2.9 becomes object 2.
    int slot = newDeform(2.9f);
    Deform& d = at(slot);
    EXPECT_EQ(d.target, 2);
    EXPECT_EQ(d.interval, 10);
    EXPECT_EQ(d.nextTime, 1010) << "first step 10 ms after creation";
    EXPECT_EQ(d.scaleFactors[0], 1);
    EXPECT_EQ(d.colourStep[3], 1);
    deform("object", slot, 65540, 100);  // short: 65540 is 4
    EXPECT_EQ(d.target, 4);
    EXPECT_EQ(d.interval, 100);
    deform("speed", slot, 250.7f);
    EXPECT_EQ(d.interval, 250);
    deform("spin", slot, 1, 2, 3);
    deform("position", slot, 4, 5, 6);
    deform("blend", slot, 0.1f, 0.2f, 0.3f, -0.4f);
    deform("scale", slot, 1.5f, 1, 0, 0.25f);
    EXPECT_TRUE(d.spinOn && d.moveOn && d.colourOn && d.scaleOn);
    EXPECT_EQ(d.spinStep[2], 3);
    EXPECT_EQ(d.shiftStep[0], 4);
    EXPECT_EQ(d.colourStep[3], -0.4f);
    EXPECT_EQ(d.scaleFactors[0], 1.5f);
    EXPECT_EQ(d.scaleStep, 0.25f);
    // Zero steps are stored but do not switch the part off.
    deform("spin", slot, 0, 0, 0);
    EXPECT_EQ(d.spinOn, 1) << "a part stays on";
    // The value is cut to int before it becomes a bool, so 0.5 turns into 0 and means off. The Csg
    // mode differs: there 0.5 counts as true.
    deform("active", slot, 0.5f);  // bool(int)
    EXPECT_EQ(d.active, 0);
    deform("active", slot, 1);
    EXPECT_EQ(request(kStatusKind, "cDeform", float(slot)), 1);
}

TEST_F(Deforms, OneStepAppliesScaleColourSpinAndMoveInOrder) {
    SceneObject& object = addQuad(0);
    int slot = newDeform(0);
    deform("scale", slot, 2, 1, 0, 1);  // factors grow by 1 first: 3, 2, and 0 stays 0
    deform("blend", slot, -0.25f, 0, 0, -0.5f);
    deform("spin", slot, 10, 20, 30);
    deform("position", slot, 1, 2, 3);
    deform("active", slot, 1);
    frameAt(1010);

    const float* v = object.groups[0].vertices.data();
    // Index 3 is the x of the second corner, 1 * 3 = 3, and index 7 the y of the third, 1 * 2 = 2.
    // Growth comes before scaling; with the factors as sent they would be 2 and 1.
    EXPECT_EQ(v[3], 3);
    EXPECT_EQ(v[7], 2);
    EXPECT_EQ(v[4 * 3 - 1], 0);
    EXPECT_EQ(object.localBox[1][0], 3) << "bounds rebuilt";
    EXPECT_EQ(at(slot).scaleFactors[0], 3);
    EXPECT_EQ(at(slot).scaleFactors[2], 0) << "a zero factor never grows";

    for (const MeshMaterial& material : object.groups[0].materials) {
        // Diffuse starts at 1, so red is 1 - 0.25 and alpha 1 - 0.5. These fractions are exact in
        // binary, which allows an exact comparison. Alpha below 1 must also mark the material and
        // the object translucent.
        EXPECT_EQ(material.diffuse[0], 0.75f);
        EXPECT_EQ(material.diffuse[3], 0.5f);
        EXPECT_EQ(material.translucent, 1);
    }
    EXPECT_EQ(object.hasTranslucent, 1);

    EXPECT_EQ(object.rotation[0], 10);
    EXPECT_EQ(object.rotation[1], 20);
    EXPECT_EQ(object.rotation[2], -30) << "z stored negated";
    EXPECT_EQ(object.position[0], 1);
    EXPECT_EQ(object.position[2], -3);
    EXPECT_EQ(object.modelMatrix[14], -3) << "transform rebuilt after the move";
    EXPECT_EQ(object.dirty, 1);
}

TEST_F(Deforms, StepsOncePerIntervalWithoutCatchingUpAndOnlyForActiveObjects) {
    SceneObject& object = addQuad(0);
    int slot = newDeform(0);
    deform("object", slot, 0, 100);
    deform("position", slot, 1, 0, 0);
    deform("active", slot, 1);
    frameAt(1010);
    // The step at 1010 makes the next one due at 1110, so this frame must do nothing.
    frameAt(1050);
    EXPECT_EQ(object.position[0], 1);
    frameAt(5000);  // late: one step, not forty
    EXPECT_EQ(object.position[0], 2);
    object.active = 0;
    frameAt(5100);
    frameAt(5200);
    EXPECT_EQ(object.position[0], 2) << "paused with its object";
    object.active = 1;
    frameAt(5300);
    EXPECT_EQ(object.position[0], 3) << "resumed without catching up";

    // The tick wraps: still one step per interval.
    at(slot).nextTime = static_cast<int32_t>(0xFFFFFFF0u);
    frameAt(0xFFFFFFF0u);
    frameAt(0x00000010u);
    frameAt(0x00000060u);
    EXPECT_EQ(object.position[0], 5);
}

TEST_F(Deforms, TargetsOutsideTheObjectsAndEmptyModelsAreSafe) {
    SceneObject& empty = addQuad(0, false);  // a model without materials
    int slot = newDeform(0);
    // An alpha step of -0.5 would make any material translucent, so hasTranslucent staying 0 shows
    // that nothing was coloured.
    deform("blend", slot, 0, 0, 0, -0.5f);
    deform("position", slot, 1, 0, 0);
    deform("active", slot, 1);
    frameAt(1010);
    EXPECT_EQ(empty.position[0], 1) << "only the colour part is skipped";
    EXPECT_EQ(empty.hasTranslucent, 0);

    // 40000 does not fit a signed 16-bit target and wraps to 40000 - 65536 = -25536, another
    // negative index.
    for (float target : {199.0f, -1.0f, 32767.0f, 40000.0f}) {
        int other = newDeform(target);
        deform("position", other, 1, 0, 0);
        deform("active", other, 1);
    }
    // The new deforms are due by now as well. If one of them reached object 0, x would be more
    // than 2.
    frameAt(2000);
    EXPECT_EQ(empty.position[0], 2) << "only deform 0 reaches object 0";
}

TEST_F(Deforms, GrowthStopsBeforeTheMeshLeavesTheFiniteFloats) {
    SceneObject& object = addQuad(0);
    int slot = newDeform(0);
    // The x factor grows to 1100, 1200 and so on, and each step multiplies the vertices again, so
    // without a limit x would pass the largest float, about 3.4e38, after roughly a dozen of the
    // 50 steps.
    deform("scale", slot, 1000, 1, 1, 100);
    deform("active", slot, 1);
    for (uint32_t now = 1010; now < 1010 + 50 * 10; now += 10) frameAt(now);
    for (float c : object.groups[0].vertices) EXPECT_TRUE(std::isfinite(c));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(std::isfinite(object.localBox[1][axis]));
        EXPECT_TRUE(std::isfinite(object.worldBox[1][axis]));
    }
    // Dividing an infinite vector by its infinite length gives NaN, so this catches an overflow
    // inside the normal calculation even where the vertices are finite.
    for (float c : object.groups[0].normals) EXPECT_FALSE(std::isnan(c));
    // Without a lower bound the test would also pass if the scale were never applied.
    EXPECT_GT(object.groups[0].vertices[3], 1e15f) << "it did grow up to the limit";
    EXPECT_TRUE(std::isfinite(at(slot).scaleFactors[0]));
}

TEST_F(Deforms, NewDeleteAndStatusAddressOnlyDeformEntries) {
    EXPECT_EQ(newDeform(0), 0);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(newDeform(70000), 1);
    EXPECT_EQ(at(1).target, 4464) << "kept in 16 bits";
    for (float index : {-1.0f, 199.0f, 1e9f, NAN}) {
        EXPECT_EQ(request(kStatusKind, "cDeform", index), 0);
        EXPECT_EQ(request(kDeleteKind, "cDeform", index), 0);
    }
    // The refused deletes above must not have removed either entry.
    EXPECT_EQ(deformCount(*engine), 2);
    EXPECT_EQ(request(kDeleteKind, "cDeform", 1), 1);
    EXPECT_EQ(deformCount(*engine), 1);
    EXPECT_EQ(request(kDeleteKind, "cDeform", 0), 1);
    EXPECT_EQ(deformCount(*engine), 0);
    EXPECT_EQ(request(kDeformKind, "spin", 0), 0) << "an empty entry is ignored";
    // Both entries were deleted, so numbering starts at 0 again. Once every slot is filled, the
    // next request must answer -1 and not reuse one.
    for (int i = 0; i < kDeformSlots; ++i) ASSERT_EQ(newDeform(0), i);
    EXPECT_EQ(newDeform(0), -1);
}

}  // namespace

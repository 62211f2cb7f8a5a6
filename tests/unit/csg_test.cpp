// CSG without a GL context: `new`, `delete`, `status` and the `csg` commands, and which objects
// carry the operand flag (the opaque pass leaves those to their Csg) after every change of an
// operand, a mode or a Csg.
#include "effects/csg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "support/box_mesh.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

// Sends Csg commands to an engine that has no window and reads the effect from the Csg entries and
// from the operand and dirty flags of the scene objects. Every test starts with six boxes in
// object slots 0 to 5 and their dirty flags cleared. A Csg entry must exist before a command can
// change it, and it starts inactive, so tests that need flagged operands send "active" first.
// Commands update the flags at once, while an object destroyed or loaded later is noticed by
// updateCsgOperands.
constexpr uint8_t kCsgKind = 14;

class CsgOperands : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        for (int slot = 0; slot < 6; ++slot) addBoxObject(*engine, slot, {0, 0, 0}, {1, 1, 1});
        clearDirtyFlags(*engine);
    }

    int32_t request(uint8_t kind, const char* name, float a0 = 0, float a1 = 0, float a2 = 0,
                    float a3 = 0) {
        return requestCommand(*engine, kind, name, a0, a1, a2, a3);
    }
    int newCsg(float a = -1, float b = -1) { return request(kNewKind, "cCSG", a, b); }
    // The slot travels as the first argument, so the command's own values start at the second.
    // Result 0 is expected even when an activation is refused; use status() to see whether it
    // took.
    void csg(int slot, const char* name, float a1 = 0, float a2 = 0, float a3 = 0) {
        EXPECT_EQ(request(kCsgKind, name, float(slot), a1, a2, a3), 0);
    }
    int status(int slot) { return request(kStatusKind, "cCSG", float(slot)); }
    // Dereferences the slot's object, so ask only about slots that still hold one.
    int flag(int object) { return objectAt(*engine, object)->csgOperand; }

    std::unique_ptr<Engine> engine;
};

TEST_F(CsgOperands, NewKeepsBothOperandsInactiveAsAnIntersection) {
    EXPECT_EQ(newCsg(2, 5), 0);
    const Csg* created = csgAt(*engine, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->object1, 2);
    EXPECT_EQ(created->object2, 5);
    EXPECT_EQ(created->opMode, 1);
    EXPECT_EQ(status(0), 0);
    EXPECT_EQ(flag(2), 0);

    // 65539 - 65536 = 3, the low 16 bits.
    EXPECT_EQ(newCsg(65536 + 3), 1) << "object 1 kept in 16 bits";
    EXPECT_EQ(csgAt(*engine, 1)->object1, 3);
    EXPECT_EQ(csgAt(*engine, 1)->object2, -1) << "no second value";
    csg(1, "active");
    EXPECT_EQ(status(1), 0) << "nothing to cut with yet";
    csg(1, "object2", 4);
    csg(1, "active");
    EXPECT_EQ(status(1), 1);
}

TEST_F(CsgOperands, ActiveNeedsTwoExistingObjectsAndMarksThemForWholeFaceLists) {
    // Leaves a hole below object 5, so index 4 is within the range but empty, a different case
    // from 500, which lies past the end.
    destroyObject(*engine, 4);
    struct Case {
        const char* what;
        float object1, object2;
        bool activates;
    };
    const Case cases[] = {
        {"both exist", 1, 2, true},
        {"an empty entry inside the object range", 1, 4, false},
        {"past the objects", 1, 500, false},
        {"negative", -3, 2, false},
        {"NaN names no object", std::nanf(""), 2, false},
    };
    for (const Case& c : cases) {
        // Empties the collection so that each case gets entry 0 again. The flags are reset by hand
        // because the first case leaves objects 1 and 2 flagged, which would spoil the cases after
        // it.
        engine->collections.releaseKind(CollectionKind::Csg);
        for (int object : {1, 2}) objectAt(*engine, object)->csgOperand = 0;
        clearDirtyFlags(*engine);
        EXPECT_EQ(newCsg(c.object1, c.object2), 0);
        csg(0, "active");
        EXPECT_EQ(status(0), c.activates ? 1 : 0) << c.what;
        // Object 1 exists in the second and third cases too, yet must stay unflagged: one valid
        // operand is not enough to mark either of the pair.
        EXPECT_EQ(flag(1), c.activates && c.object1 == 1 ? 1 : 0) << c.what;
        EXPECT_EQ(flag(2), c.activates ? 1 : 0) << c.what;
        EXPECT_EQ(objectAt(*engine, 2)->dirty, c.activates ? 1 : 0) << c.what;
    }
}

TEST_F(CsgOperands, AReplacedOperandReturnsToTheSceneUnlessAnotherActiveCsgNamesIt) {
    EXPECT_EQ(newCsg(0, 1), 0);
    // Both entries share object 1, which is what keeps it flagged when Csg 0 lets go of it below.
    EXPECT_EQ(newCsg(2, 1), 1);
    csg(0, "active");
    csg(1, "active");
    // Changing an operand of an active Csg moves the flag from object 0 to object 3 within the
    // command, with no second "active".
    csg(0, "object1", 3);
    EXPECT_EQ(flag(0), 0) << "replaced: drawn by the scene again";
    EXPECT_EQ(flag(3), 1) << "the new operand of an active Csg is not drawn twice";
    EXPECT_EQ(objectAt(*engine, 3)->dirty, 1);
    csg(0, "object2", 4);
    EXPECT_EQ(flag(1), 1) << "Csg 1 still cuts with object 1";
    EXPECT_EQ(flag(4), 1);
    // Csg 0 now holds 500 and 4. With half of the pair gone, both 3, just replaced, and 4, still
    // named, lose their flags.
    csg(0, "object1", 500);
    EXPECT_EQ(csgAt(*engine, 0)->object1, 500) << "stored; the draw skips it";
    EXPECT_EQ(flag(3), 0);
    EXPECT_EQ(flag(4), 0) << "its partner is gone: a plain object again";

    // An inactive Csg flags nothing it is given.
    EXPECT_EQ(newCsg(0, 0), 2);
    csg(2, "object2", 5);
    EXPECT_EQ(flag(5), 0);
}

TEST_F(CsgOperands, SettingsSwitchesOffAndFreesTheOldOperands) {
    EXPECT_EQ(newCsg(0, 1), 0);
    csg(0, "active");
    csg(0, "settings", 65536 + 2, 5, 0.5f);
    // This reference is read again after later commands, so they must change the entry in place
    // and not replace it.
    const Csg& changed = *csgAt(*engine, 0);
    EXPECT_EQ(changed.object1, 2) << "short";
    EXPECT_EQ(changed.object2, 5);
    EXPECT_EQ(changed.opMode, 1) << "bool(float): 0.5 is true";
    EXPECT_EQ(status(0), 0);
    // Covers the old pair 0 and 1 as well as the new pair 2 and 5: "settings" leaves the Csg off,
    // so neither pair may be flagged until the next "active".
    for (int object : {0, 1, 2, 5}) EXPECT_EQ(flag(object), 0) << object;
    csg(0, "active");
    EXPECT_EQ(flag(2), 1);
    EXPECT_EQ(flag(5), 1);
    csg(0, "opmode", 0);
    EXPECT_EQ(changed.opMode, 0);
    EXPECT_EQ(status(0), 1) << "the mode alone keeps it on";
}

TEST_F(CsgOperands, DeleteFreesOnlyOperandsNoOtherActiveCsgNames) {
    EXPECT_EQ(newCsg(0, 1), 0);
    EXPECT_EQ(newCsg(2, 1), 1);
    EXPECT_EQ(newCsg(3, 4), 2);
    csg(0, "active");
    csg(1, "active");
    EXPECT_EQ(request(kDeleteKind, "cCSG", 0), 1);
    EXPECT_EQ(csgAt(*engine, 0), nullptr);
    EXPECT_EQ(flag(0), 0);
    EXPECT_EQ(flag(1), 1) << "Csg 1 still needs it";
    EXPECT_EQ(request(kDeleteKind, "cCSG", 1), 1);
    EXPECT_EQ(flag(1), 0);
    EXPECT_EQ(flag(2), 0);
    // The count reaches up to the last used entry: 0 and 1 are empty, but entry 2 is in use, so it
    // is still 3.
    EXPECT_EQ(csgCount(*engine), 3);
    EXPECT_EQ(newCsg(0, 1), 0) << "the lowest empty entry";
    // A deleted operand object, the whole cleanup, an index outside the collection.
    csg(2, "active");
    // Operand 3 goes before its Csg does, so the delete must cope with an empty slot and still
    // free partner 4.
    destroyObject(*engine, 3);
    EXPECT_EQ(request(kDeleteKind, "cCSG", 2), 1);
    EXPECT_EQ(flag(4), 0);
    // Deleting an index outside the collection still answers 1, unlike "cDeform", which answers 0.
    EXPECT_EQ(request(kDeleteKind, "cCSG", 900), 1);
    EXPECT_EQ(status(900), 0);
    csg(0, "active");
    EXPECT_EQ(request(kDeleteKind, "all"), 1);
    EXPECT_EQ(csgCount(*engine), 0);
}

// The flags follow deletes and loads at the start of each frame's opaque objects.
TEST_F(CsgOperands, AnOperandDeletedAfterActivationIsSkippedAndItsPartnerDrawnPlain) {
    EXPECT_EQ(newCsg(0, 1), 0);
    csg(0, "active");
    destroyObject(*engine, 1);
    SceneObject& base = *objectAt(*engine, 0);
    // Known values, so the checks after drawCsg can tell that the skipped draw left the object's
    // own state alone.
    base.viewTest = 1;
    base.frontFace = kFrontFaceCw;
    // Clears what came before, so the dirty flag checked below can only come from
    // updateCsgOperands.
    clearDirtyFlags(*engine);
    updateCsgOperands(*engine);
    EXPECT_EQ(flag(0), 0) << "the opaque pass draws it";
    EXPECT_EQ(base.dirty, 1) << "culled again: the Csg drew it whole";
    drawCsg(*csgAt(*engine, 0));
    EXPECT_EQ(base.viewTest, 1);
    EXPECT_EQ(base.frontFace, kFrontFaceCw);
    // An object loaded into the named entry later becomes the operand.
    addBoxObject(*engine, 1, {0, 0, 0}, {1, 1, 1});
    // Loading alone flags nothing. The Csg stayed active throughout, so the next update marks both
    // operands without a new command.
    EXPECT_EQ(flag(1), 0);
    updateCsgOperands(*engine);
    EXPECT_EQ(flag(0), 1);
    EXPECT_EQ(flag(1), 1);
}

}  // namespace

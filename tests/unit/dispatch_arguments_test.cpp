// The argument conversions shared by every command, and the index rule seen through the
// dispatch: a number that names no entry reaches none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "objects/scene_object.h"

using namespace commands;

namespace {

// Checks how command arguments, which arrive as floats, become integers, booleans and indices,
// first by calling the conversions on tables of values and then by running whole commands through
// executeCommand. The conversion tests need no engine. The IndexRule fixture builds a fresh Engine
// holding one object at index 0 for each test, so a bad index that turned into 0 would show up as
// an object that was moved, reported or deleted.
struct ConversionCase {
    float value;
    int32_t asInt;
    bool asBoolInt;
    bool asBoolFloat;
};

TEST(CommandArguments, TruncationAndTheTwoBooleans) {
    // The fractions tell the two booleans apart: 0.5 truncates to 0, so toBoolInt gives false,
    // while toBoolFloat sees a nonzero float and gives true. 1e-30 shows that no small threshold
    // counts as zero.
    const ConversionCase cases[] = {
        {0.5f, 0, false, true},
        {0.7f, 0, false, true},
        {-0.5f, 0, false, true},
        {0.0f, 0, false, false},
        {-0.0f, 0, false, false},
        {1.0f, 1, true, true},
        {2.9f, 2, true, true},
        {-2.9f, -2, true, true},
        {-1.0f, -1, true, true},
        {1e-30f, 0, false, true},
        {16777216.0f, 16777216, true, true},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(toInt(c.value), c.asInt) << c.value;
        EXPECT_EQ(toBoolInt(c.value), c.asBoolInt) << c.value;
        EXPECT_EQ(toBoolFloat(c.value), c.asBoolFloat) << c.value;
    }
}

TEST(CommandArguments, NumbersAnIntCannotHoldSaturateAndNanIsZero) {
    EXPECT_EQ(toInt(1e10f), INT32_MAX);
    EXPECT_EQ(toInt(-1e10f), INT32_MIN);
    // 2147483648 is 2^31, one more than INT32_MAX. Casting such a float straight to int32_t is
    // undefined in C++, so the range has to be settled on the float.
    EXPECT_EQ(toInt(2147483648.0f), INT32_MAX);
    EXPECT_EQ(toInt(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(toInt(std::numeric_limits<float>::infinity()), INT32_MAX);
    EXPECT_EQ(toInt(std::numeric_limits<float>::quiet_NaN()), 0);
    // NaN compares unequal to 0, so it is true as a float although toInt turns it into 0.
    EXPECT_TRUE(toBoolFloat(std::numeric_limits<float>::quiet_NaN()));
}

TEST(CommandArguments, ShortKeepsTheLow16BitsOfTheIntAndNegateFlipsTheSign) {
    EXPECT_EQ(toShort(1200.7f), 1200);
    EXPECT_EQ(toShort(-3.9f), -3);
    // 40000 does not fit 16 bits: 40000 - 65536 = -25536. 65536 has 16 zero low bits and becomes
    // 0.
    EXPECT_EQ(toShort(40000.0f), -25536);
    EXPECT_EQ(toShort(65536.0f), 0);
    EXPECT_EQ(negate(2.5f), -2.5f);
    // -0.0f == 0.0f holds, so only the sign bit can show that zero was negated.
    EXPECT_TRUE(std::signbit(negate(0.0f)));
}

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(CommandArguments, AnIndexTruncatesButNanInfinitiesAndHugeNumbersNameNoEntry) {
    // 2147483520 is the largest float below 2^31 and is still an index. -2^31 is refused here
    // although toInt accepts it.
    const struct {
        float value;
        int32_t index;
    } cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {0.5f, 0},
        {-1.0f, -1},  // stays -1: some commands read it as "none" or "every"
        {2147483520.0f, 2147483520},
        {kNan, kNoEntry},
        {-kNan, kNoEntry},
        {kInfinity, kNoEntry},
        {-kInfinity, kNoEntry},
        {1e10f, kNoEntry},
        {-1e10f, kNoEntry},
        {2147483648.0f, kNoEntry},
        {-2147483648.0f, kNoEntry},
    };
    for (const auto& c : cases) EXPECT_EQ(toIndex(c.value), c.index) << c.value;
    EXPECT_NE(kNoEntry, -1);
    EXPECT_LT(kNoEntry, 0);
}

// Object 0 exists, active, at (1, 2, 3) (stored (1, 2, -3)). A target that names no
// entry must not reach entry 0, as truncating NaN to 0 would.
class IndexRule : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->position[0] = 1;
        object->position[1] = 2;
        object->position[2] = -3;
        object->active = 1;
        // The collection gets the release function together with the pointer, so the test does not
        // delete the object itself.
        engine->collections.put(CollectionKind::SceneObject, 0, object, releaseObject);
    }
    int32_t execute(uint8_t kind, const char* name, float a0, float a1 = 0, float a2 = 0,
                    float a3 = 0) {
        const float arguments[5] = {a0, a1, a2, a3, 0};
        // 777 is no expected answer, so a command that left the result unwritten would be noticed.
        int32_t result = 777;
        EXPECT_EQ(executeCommand(*engine, kind, name, arguments, result), 0) << name;
        return result;
    }
    const SceneObject* object0() { return objectAt(*engine, 0); }

    std::unique_ptr<Engine> engine;
};

TEST_F(IndexRule, TargetsAndQueriesThatNameNoEntryLeaveEntryZeroAlone) {
    for (float index : {kNan, kInfinity, -kInfinity, 1e10f, -1e10f}) {
        execute(1, "position", index, 5, 6, 7);
        EXPECT_EQ(object0()->position[0], 1) << index;
        EXPECT_EQ(execute(53, "cObjPX", index), 0) << index;
        EXPECT_EQ(execute(53, "cObject", index), 0) << index;
        // A delete that fell back to index 0 would remove the object; the ASSERT then stops the
        // test before the next round dereferences it.
        execute(51, "cObject", index);
        ASSERT_NE(object0(), nullptr) << index;
    }
    // The same requests with index 0.4 do reach object 0.
    EXPECT_EQ(execute(53, "cObjPX", 0.4f), 1);
    EXPECT_EQ(execute(53, "cObject", 0.4f), 1);
    execute(1, "position", 0.4f, 5, 6, 7);
    EXPECT_EQ(object0()->position[0], 5);
    // The command was given z = 7; the position is stored with z negated and the query answers the
    // stored value.
    EXPECT_EQ(execute(53, "cObjPZ", 0.4f), -7);
}

}  // namespace

// The argument conversions shared by every command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "commands/command_arguments.h"

using namespace commands;

namespace {

struct ConversionCase {
    float value;
    int32_t asInt;
    bool asBoolInt;
    bool asBoolFloat;
};

TEST(CommandArguments, TruncationAndTheTwoBooleans) {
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
    EXPECT_EQ(toInt(2147483648.0f), INT32_MAX);
    EXPECT_EQ(toInt(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(toInt(std::numeric_limits<float>::infinity()), INT32_MAX);
    EXPECT_EQ(toInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_TRUE(toBoolFloat(std::numeric_limits<float>::quiet_NaN()));
}

TEST(CommandArguments, ShortKeepsTheLow16BitsOfTheIntAndNegateFlipsTheSign) {
    EXPECT_EQ(toShort(1200.7f), 1200);
    EXPECT_EQ(toShort(-3.9f), -3);
    EXPECT_EQ(toShort(40000.0f), -25536);
    EXPECT_EQ(toShort(65536.0f), 0);
    EXPECT_EQ(negate(2.5f), -2.5f);
    EXPECT_TRUE(std::signbit(negate(0.0f)));
}

}  // namespace

// The veil on the fake clock, without a GL context: the colour it passes through and holds, a
// new veil starting where the last one is, "status veiling", the wrap of the tick, and values
// that cannot make a veil (a message, the veil unchanged).
#include "effects/veil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "platform/report.h"

using namespace commands;

namespace {

// Passed to executeCommand: the first with "veil", which starts one, the second with "veiling",
// which asks whether one is still moving.
constexpr uint8_t kSceneKind = 0, kStatusKind = 53;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Global because the report sink is a plain function that cannot reach the fixture; SetUp empties
// it so no test sees another's messages.
std::vector<std::string> reports;
void keepReport(const std::string& caption, const std::string& text) {
    reports.push_back(caption + ": " + text);
}

class VeilMoves : public ::testing::Test {
  protected:
    void SetUp() override {
        reports.clear();
        platform::setReportSinkForTesting(&keepReport);
        engine.frameTime = 50000;
    }
    void TearDown() override { platform::setReportSinkForTesting(nullptr); }

    // A refused veil comes through here too and must still return 0 with result 0; only the report
    // tells it apart. A failed ASSERT leaves this helper, not the calling test.
    void veil(float r, float g, float b, float a, float ms) {
        const float arguments[5] = {r, g, b, a, ms};
        int32_t result = 777;
        ASSERT_EQ(executeCommand(engine, kSceneKind, "veil", arguments, result), 0);
        EXPECT_EQ(result, 0);
    }
    int32_t veiling() {
        const float arguments[5] = {0, 0, 0, 0, 0};
        // Neither answer of the query, so a result left unwritten fails whether the test expects 0
        // or 1.
        int32_t result = 777;
        EXPECT_EQ(executeCommand(engine, kStatusKind, "veiling", arguments, result), 0);
        return result;
    }
    // The premultiplied colour `milliseconds` after the last look.
    std::vector<float> after(uint32_t milliseconds) {
        // The clock moves before the look and stays moved, so calls add up: after(50) then
        // after(149) looks at 199 ms. after(0) looks again at the same moment.
        engine.frameTime += milliseconds;
        float colour[4];
        currentVeilColour(engine, colour);
        return {colour[0], colour[1], colour[2], colour[3]};
    }
    Engine engine;
};

void expectColour(const std::vector<float>& actual, const std::vector<float>& expected,
                  const char* when) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << when << " [" << i << "]";
}

TEST_F(VeilMoves, ReachesItsColourOverItsTimeAndHoldsIt) {
    expectColour(after(0), {0, 0, 0, 0}, "before any veil");
    EXPECT_EQ(veiling(), 0);
    veil(1, 0.5f, 0, 1, 200);
    EXPECT_EQ(veiling(), 1);
    expectColour(after(0), {0, 0, 0, 0}, "the first frame shows the start");
    expectColour(after(50), {0.25f, 0.125f, 0, 0.25f}, "a quarter");
    EXPECT_EQ(veiling(), 1);
    // 199 of 200 ms is 0.995 of the way, and green is 0.5 * 0.995 = 0.4975.
    expectColour(after(149), {0.995f, 0.4975f, 0, 0.995f}, "just before the end");
    EXPECT_EQ(veiling(), 1);
    expectColour(after(1), {1, 0.5f, 0, 1}, "the end");
    EXPECT_EQ(veiling(), 0);
    // The steps add up past 2^32, and the last alone is over 2^31, so a signed difference of ticks
    // would turn negative here.
    for (uint32_t ms : {1000u, 3600000u, 2000000000u, 3000000000u}) {
        expectColour(after(ms), {1, 0.5f, 0, 1}, "held, also across the wrap of the tick");
        EXPECT_EQ(veiling(), 0);
    }
}

// Out to black and back in: the second veil starts from black, so the picture never shows in
// between; one given half way starts from the half-way colour.
TEST_F(VeilMoves, ANewVeilStartsFromTheColourNow) {
    veil(0, 0, 0, 1, 100);
    // Called only to move the clock to the end of the first veil.
    after(100);
    veil(0, 0, 0, 0, 100);
    expectColour(after(0), {0, 0, 0, 1}, "in: starts black");
    expectColour(after(50), {0, 0, 0, 0.5f}, "in: half way");
    veil(1, 1, 1, 1, 100);
    expectColour(after(0), {0, 0, 0, 0.5f}, "out to white: from where the last one was");
    // Half way from (0, 0, 0, 0.5) to (1, 1, 1, 1). Mixing plain colour and alpha apart would give
    // 0.5 * 0.75 = 0.375 instead of 0.5.
    expectColour(after(50), {0.5f, 0.5f, 0.5f, 0.75f}, "premultiplied: no grey step");
    veil(0, 1, 0, 0.5f, 0);
    // Green 1 at alpha 0.5 is 0.5 once premultiplied.
    expectColour(after(0), {0, 0.5f, 0, 0.5f}, "0 ms: at once");
    EXPECT_EQ(veiling(), 0);
}

TEST_F(VeilMoves, ValuesThatCannotMakeAVeilAreReportedAndChangeNothing) {
    struct Case {
        float r, g, b, a, ms;
        const char* says;
    };
    // One bad value a row, so the message must name that argument; the last texts stop early
    // because they are searched for as a part.
    const Case cases[] = {
        {kNaN, 0, 0, 1, 100, "red NaN is not from 0 to 1"},
        {0, 1.5f, 0, 1, 100, "green 1.5 is not from 0 to 1"},
        {0, 0, -0.1f, 1, 100, "blue -0.1 is not from 0 to 1"},
        {0, 0, 0, 2, 100, "alpha 2 is not from 0 to 1"},
        {0, 0, 0, kNaN, 100, "alpha NaN is not from 0 to 1"},
        {0, 0, 0, 1, -1, "time -1 is not from 0 to 86400000 milliseconds"},
        {0, 0, 0, 1, kNaN, "time NaN is not from 0 to 86400000 milliseconds"},
        {0, 0, 0, 1, std::numeric_limits<float>::infinity(), "time inf is not from"},
        {0, 0, 0, 1, 1e12f, "time 1e+12 is not from"},
    };
    veil(0.2f, 0.4f, 0.6f, 0.5f, 100);
    after(40);
    for (const Case& c : cases) {
        reports.clear();
        veil(c.r, c.g, c.b, c.a, c.ms);
        ASSERT_EQ(reports.size(), 1u) << c.says;
        EXPECT_NE(reports[0].find(std::string("scene veil: ") + c.says), std::string::npos)
            << reports[0];
        // 40 of 100 ms towards the premultiplied (0.1, 0.2, 0.3, 0.5) is 0.4 of each. The clock
        // stands still through the loop, so every case expects this same colour.
        expectColour(after(0), {0.04f, 0.08f, 0.12f, 0.2f}, c.says);
        EXPECT_EQ(veiling(), 1) << "the running move goes on";
    }
    reports.clear();
    // 86400000 is exact as a float, so the upper limit itself is tested and not a rounded
    // neighbour.
    veil(1, 0, 0, 0, 86400000);  // the edges are values
    EXPECT_TRUE(reports.empty());
}

}  // namespace

// Inputs kept from fuzzing the script front end (tests/data/fuzz/script), run through the same
// entry as the fuzz target and --check: each must come to the verdict written for it below (0
// clean, 1 rejected), never crash or hang. A new kept input needs its line in the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "script/script_program.h"
#include "script_test_support.h"

namespace {

const std::map<std::string, int> kExpectedVerdicts = {
    {"array-sizes.txt", 1},    // arrays beyond the element limit are errors of the script
    {"scratch-cells.txt", 0},  // nested assignments inside requests are fine
};

TEST(ScriptFuzzRegression, EveryKeptInputComesToItsExpectedVerdict) {
    const std::filesystem::path folder =
        std::filesystem::path(VELORIN_SOURCE_DIR) / "tests" / "data" / "fuzz" / "script";
    std::map<std::string, int> verdicts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string text;
        ASSERT_TRUE(readScriptFile(entry.path().string(), text)) << entry.path();
        ReportCapture capture;
        verdicts[entry.path().filename().string()] = checkScriptText(text);
    }
    EXPECT_EQ(verdicts, kExpectedVerdicts);
}

TEST(ScriptFuzzRegression, ReportsArraysBeyondTheLimitWithTheirLine) {
    ReportCapture capture;
    EXPECT_EQ(checkScriptText("array small[16777216];\narray huge[20000000];\n"
                              "x = 1;\narray beyond[99999999999];\n"),
              1);
    std::vector<std::string> texts;
    for (const CapturedReport& report : capture.all()) texts.push_back(report.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Script error\nline 2: array too large",
                                               "Script error\nline 4: array too large"}));
}

}  // namespace

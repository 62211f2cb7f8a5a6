// Inputs kept from fuzzing the script front end (tests/data/fuzz/script), run through the same
// entry as the fuzz target and --check: each must finish with a verdict, never crash or hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/script_program.h"
#include "script_test_support.h"

namespace {

TEST(ScriptFuzzRegression, EveryKeptInputIsCheckedToAVerdict) {
    const std::filesystem::path folder =
        std::filesystem::path(VELORIN_SOURCE_DIR) / "tests" / "data" / "fuzz" / "script";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string text;
        ASSERT_TRUE(readScriptFile(entry.path().string(), text)) << entry.path();
        ReportCapture capture;
        int verdict = checkScriptText(text);
        EXPECT_TRUE(verdict == 0 || verdict == 1) << entry.path();
        ++checked;
    }
    EXPECT_GT(checked, 0);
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

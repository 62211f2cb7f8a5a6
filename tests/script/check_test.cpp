// velorin --check: every error with its line on stderr, exit status 0 for a clean script and
// 1 otherwise, no window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_program.h"
#include "script_test_support.h"
#include "support/temp_folder.h"

namespace {

TEST(CheckScript, ReportsEveryErrorWithItsLineAndFailsTheScript) {
    TempFolder folder("check");
    folder.write(
        "broken.txt",
        "x = 1;\r\ny = ;\r\nfunction f(a) { }\r\n\r\nf();\r\nobject 1 position (1, 2);\r\n");
    ReportCapture capture;
    EXPECT_EQ(checkScript(folder.file("broken.txt")), 1);
    std::vector<std::string> texts;
    for (const CapturedReport& report : capture.all()) texts.push_back(report.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "Script error\nline 2: syntax error",
                  "script error\nline 5\nwrong number of arguments in call to 'f' (0 instead of 1)",
              }));
}

TEST(CheckScript, AcceptsACleanScriptAndRejectsAMissingFile) {
    TempFolder folder("check");
    folder.write("clean.txt",
                 "array a[3];\nfor (i = 0; i < 3; i++) a[i] = i;\nobject 0 position (1, 2, 3);\n");
    ReportCapture capture;
    EXPECT_EQ(checkScript(folder.file("clean.txt")), 0);
    EXPECT_TRUE(capture.all().empty());
    EXPECT_EQ(checkScript(folder.file("missing.txt")), 1);
}

TEST(CheckScript, CommandLineWritesErrorsWithLinesToStandardError) {
    TempFolder folder("check");
    folder.write("script.txt", "x = 1;\n\nx = = 2;\nprint \"ok\";\n");
    folder.write("clean.txt", "print \"ok\";\n");
    std::string output;
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --check " + folder.file("clean.txt"), output),
        0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check", output),
        1);
    EXPECT_EQ(output, "Test: Script error\nline 3: syntax error\n");
}

}  // namespace

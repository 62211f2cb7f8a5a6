// The locked-down window of the real program: under --kiosk no dialog waits for a visitor, and
// only the script or a signal ends the run; --title names the window's dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace {
const std::string kBinary = VELORIN_BINARY;

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A dialog on the display would block the script until dismissed; the kiosk shows none.
TEST(Kiosk, DialogsNeverBlockOnADisplay) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display, where dialogs would show";
    TempFolder data("kiosk_dialogs");
    data.write("script.txt", "print \"hello\";\nscene stop;\n");
    std::string output;
    EXPECT_EQ(
        runCommand("timeout 60 " + kBinary + " --kiosk --samples 0 --data " + data.path(), output),
        0)
        << output;
    EXPECT_NE(output.find("script print: hello"), std::string::npos) << output;
}

// A script that never stops runs until a signal, which still ends the run cleanly.
TEST(Kiosk, ASignalEndsTheRunCleanly) {
    TempFolder data("kiosk_signal");
    data.write("script.txt", "while (1) { sleep (50); }\n");
    std::string output;
    EXPECT_EQ(runCommand("timeout --preserve-status -s TERM 2 " + kBinary +
                             " --kiosk --headless --samples 0 --data " + data.path(),
                         output),
              0)
        << output;
}

// Whoever looks after a kiosk reads in its log when and why the show ended.
TEST(Kiosk, StderrSaysWhyTheShowEnded) {
    const struct {
        const char* script;
        const char* command;  // before the binary
        const char* says;
    } cases[] = {
        {"scene stop;\n", "timeout 60 ", "velorin: the show ended: the script said scene stop"},
        {"while (1) { sleep (50); }\n", "timeout --preserve-status -s TERM 2 ",
         "velorin: the show ended: the signal SIGTERM"},
    };
    for (const auto& c : cases) {
        TempFolder data("kiosk_end");
        data.write("script.txt", c.script);
        std::string output;
        runCommand(std::string(c.command) + kBinary + " --kiosk --headless --samples 0 " +
                       "--exit-keys ctrl+alt+q --data " + data.path(),
                   output);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

// Every dialog takes the --title caption; without it syntax errors say "Test" and the
// others the engine's name, as they always have.
TEST(Kiosk, TitleIsTheCaptionOfEveryDialog) {
    const struct {
        const char* script;
        const char* options;
        const char* expected;
    } cases[] = {
        {"x = = 1;\n", "", "Test: Script error"},
        {"x = = 1;\n", "--title 'Hall 3'", "Hall 3: Script error"},
        {"print \"hello\";\nscene stop;\n", "", "Velorin Engine 2.02: script print: hello"},
        {"print \"hello\";\nscene stop;\n", "--title 'Hall 3'", "Hall 3: script print: hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + c.options);
        TempFolder data("kiosk_title");
        data.write("script.txt", c.script);
        std::string output;
        runCommand("timeout 60 " + kBinary + " --batch --headless --frames 5 --data " +
                       data.path() + " " + c.options,
                   output);
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    }
}

}  // namespace

// The velorin program as users run it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace {
const std::string kBinary = VELORIN_BINARY;

TEST(Binary, EmptyDataFolderPlaysTheFramesAndExitsZero) {
    TempFolder data("bin_empty");
    std::string output;
    int status = runCommand(kBinary + " --data " + data.path() + " --batch --frames 60", output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("no script.txt"), std::string::npos) << output;
}

TEST(Binary, MissingDataFolderSaysSoAndStillRuns) {
    std::string output;
    int status = runCommand(kBinary + " --data /nonexistent/velorin --batch --frames 5", output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("data folder /nonexistent/velorin/ not found"), std::string::npos)
        << output;
}

TEST(Binary, UnknownOptionPrintsUsageAndExitsTwo) {
    std::string output;
    EXPECT_EQ(runCommand(kBinary + " --frobnicate", output), 2);
    EXPECT_NE(output.find("usage: velorin"), std::string::npos);
}

TEST(Binary, NoDisplayFailsWithAClearLineInsteadOfReportingSuccess) {
    TempFolder data("bin_nodisplay");
    std::string output;
    int status =
        runCommand("DISPLAY=:987 " + kBinary + " --data " + data.path() + " --batch", output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("cannot open a window"), std::string::npos) << output;
}

TEST(Binary, SigtermEndsTheMainLoopNormally) {
    TempFolder data("bin_sigterm");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(kBinary.c_str(), kBinary.c_str(), "--data", data.path().c_str(), "--batch",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(child, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 200 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the engine did not end within 10 s of SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal instead of leaving its loop";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Binary, ScreenshotOptionSavesTheLastFrame) {
    TempFolder data("bin_shot");
    std::string output;
    int status =
        runCommand(kBinary + " --data " + data.path() + " --batch --frames 3 --screenshot", output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(access(data.file("screen1.png").c_str(), F_OK), 0);
}

}  // namespace

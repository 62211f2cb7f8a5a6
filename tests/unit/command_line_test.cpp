// The command line of the engine.
#include <gtest/gtest.h>

#include "app/options.h"

namespace {

TEST(CommandLine, ReadsEveryOption) {
    CommandLine line = parseCommandLine(
        {"--data", "scene/", "--batch", "--frames", "60", "--verbose", "--screenshot"});
    EXPECT_TRUE(line.error.empty());
    EXPECT_EQ(line.dataFolder, "scene/");
    EXPECT_TRUE(line.batch);
    EXPECT_EQ(line.frames, 60);
    EXPECT_TRUE(line.verbose);
    EXPECT_TRUE(line.screenshot);
    EXPECT_FALSE(line.check);
}

TEST(CommandLine, CheckTakesAnOptionalFile) {
    EXPECT_EQ(parseCommandLine({"--check", "my.txt"}).checkFile, "my.txt");
    CommandLine bare = parseCommandLine({"--check", "--data", "d"});
    EXPECT_TRUE(bare.check);
    EXPECT_EQ(bare.checkFile, "");
    EXPECT_EQ(bare.dataFolder, "d");
}

TEST(CommandLine, BadLinesAreErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},       {"--data"},         {"--frames"},          {"--frames", "x"},
        {"--frames", "0"}, {"--frames", "-3"}, {"--frames", "12abc"}, {"scene"},
    };
    for (const auto& arguments : bad) {
        EXPECT_FALSE(parseCommandLine(arguments).error.empty()) << arguments[0];
    }
}

}  // namespace

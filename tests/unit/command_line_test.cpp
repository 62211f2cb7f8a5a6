// The command line of the engine.
#include <gtest/gtest.h>

#include "app/options.h"
#include "app/window_context.h"

namespace {

// Feeds argument lists to parseCommandLine and compares the fields of the result; an accepted line
// leaves error empty and a refused one fills it. A table of renderer names then checks
// chooseSamples, which turns the requested count into the one to use. The value -1 links the two:
// the parser reports it when --samples is absent, and chooseSamples then decides by renderer.
TEST(CommandLine, ReadsEveryOption) {
    CommandLine line = parseCommandLine(
        {"--data", "scene/", "--batch", "--frames", "60", "--verbose", "--screenshot", "--watch"});
    EXPECT_TRUE(line.error.empty());
    EXPECT_TRUE(line.watch);
    EXPECT_EQ(line.dataFolder, "scene/");
    EXPECT_TRUE(line.batch);
    EXPECT_EQ(line.frames, 60);
    EXPECT_TRUE(line.verbose);
    EXPECT_TRUE(line.screenshot);
    EXPECT_FALSE(line.check);
    EXPECT_EQ(line.samples, -1) << "no --samples: the window layer chooses";
}

TEST(CommandLine, SamplesTakesACountFromZeroUp) {
    // Zero is a real request for no multisampling and must stay distinct from the -1 of an absent
    // option.
    EXPECT_EQ(parseCommandLine({"--samples", "0"}).samples, 0);
    EXPECT_EQ(parseCommandLine({"--samples", "4", "--batch"}).samples, 4);
    EXPECT_EQ(parseCommandLine({"--samples", "32"}).samples, 32);
}

TEST(CommandLine, CheckTakesAnOptionalFile) {
    EXPECT_EQ(parseCommandLine({"--check", "my.txt"}).checkFile, "my.txt");
    // The word after --check is another option, so it is not taken as the file and is still parsed
    // as --data.
    CommandLine bare = parseCommandLine({"--check", "--data", "d"});
    EXPECT_TRUE(bare.check);
    EXPECT_EQ(bare.checkFile, "");
    EXPECT_EQ(bare.dataFolder, "d");
}

TEST(CommandLine, BadLinesAreErrors) {
    // Zero is refused for --frames although --samples accepts it, and 33 is one past the highest
    // sample count accepted above. Each list needs at least one word, because the first labels a
    // failure.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--data"},
        {"--frames"},
        {"--frames", "x"},
        {"--frames", "0"},
        {"--frames", "-3"},
        {"--frames", "12abc"},
        {"scene"},
        {"--samples"},
        {"--samples", ""},
        {"--samples", "-1"},
        {"--samples", "2x"},
        {"--samples", "33"},
        // A reload restarts the script: no reproducible frames.
        {"--watch", "--fixed-step", "10"},
        {"--record", "/tmp", "--watch"},
    };
    for (const auto& arguments : bad) {
        EXPECT_FALSE(parseCommandLine(arguments).error.empty()) << arguments[0];
    }
}

// Without --samples a software rasteriser gets no multisampling (it costs several times an
// empty frame there); any given count wins, and other renderers get the default.
TEST(MultisampleChoice, SoftwareRasterisersGoWithoutUnlessAsked) {
    struct Case {
        const char* renderer;
        int requested, expected;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", -1, 0},
        {"softpipe", -1, 0},
        {"Mesa X11 swrast", -1, 0},
        {"Software Rasterizer", -1, 0},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", -1, 0},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 4, 4},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 0, 0},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", -1, 2},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", -1, 2},
        {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6)", 8, 8},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", 0, 0},
        {"", -1, 2},
    };
    for (const Case& c : cases) {
        // The last argument, 2, is the default count. It is used only for a request of -1 on a
        // renderer not recognised as software, which includes an empty name; a request of 8 passes
        // through unchanged.
        EXPECT_EQ(chooseSamples(c.renderer, c.requested, 2), c.expected)
            << c.renderer << " with --samples " << c.requested;
    }
}

}  // namespace

// The command line of the engine.
#include <gtest/gtest.h>

#include "app/options.h"
#include "app/window_context.h"

namespace {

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
    EXPECT_EQ(parseCommandLine({"--samples", "0"}).samples, 0);
    EXPECT_EQ(parseCommandLine({"--samples", "4", "--batch"}).samples, 4);
    EXPECT_EQ(parseCommandLine({"--samples", "32"}).samples, 32);
}

TEST(CommandLine, SizeTakesWidthByHeightWithinTheFrameBounds) {
    const struct {
        const char* text;
        int width, height;
    } good[] = {
        {"1280x720", 1280, 720}, {"16x16", 16, 16},         {"8192x8192", 8192, 8192},
        {"640X480", 640, 480},   {"2000x1500", 2000, 1500}, {"0800x0600", 800, 600},
    };
    for (const auto& c : good) {
        CommandLine line = parseCommandLine({"--size", c.text});
        EXPECT_TRUE(line.error.empty()) << c.text << ": " << line.error;
        EXPECT_EQ(line.width, c.width) << c.text;
        EXPECT_EQ(line.height, c.height) << c.text;
    }
    EXPECT_EQ(parseCommandLine({"--batch"}).width, 0) << "no --size: the default window";
}

TEST(CommandLine, KioskFullscreenAndTitle) {
    CommandLine boxed = parseCommandLine({"--size", "1920x1080", "--fullscreen"});
    EXPECT_TRUE(boxed.error.empty()) << "letterboxed: " << boxed.error;
    EXPECT_EQ(boxed.width, 1920);
    CommandLine line = parseCommandLine({"--kiosk", "--fullscreen", "--title", "Hall 3 -x"});
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_TRUE(line.kiosk);
    EXPECT_TRUE(line.fullscreen);
    EXPECT_EQ(line.title, "Hall 3 -x");
    EXPECT_EQ(parseCommandLine({"--title", "--kiosk"}).title, "--kiosk") << "any text";
}

TEST(CommandLine, DialogsOnlyWhereSomeoneCanDismissThem) {
    const struct {
        std::vector<std::string> arguments;
        bool headless, allowed;
    } cases[] = {
        {{}, false, true},           {{}, true, false},
        {{"--batch"}, false, false}, {{"--kiosk"}, false, false},
        {{"--check"}, false, false}, {{"--fullscreen", "--title", "Hall"}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dialogsAllowed(parseCommandLine(c.arguments), c.headless), c.allowed)
            << (c.arguments.empty() ? "" : c.arguments[0]) << (c.headless ? " headless" : "");
    }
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
        {"--size"},
        {"--size", ""},
        {"--size", "1280"},
        {"--size", "1280x"},
        {"--size", "x720"},
        {"--size", "15x100"},
        {"--size", "100x15"},
        {"--size", "8193x100"},
        {"--size", "100x8193"},
        {"--size", "0x0"},
        {"--size", "-640x480"},
        {"--size", "640x-480"},
        {"--size", "640x480x2"},
        {"--size", "640*480"},
        {"--size", " 640x480"},
        {"--size", "640x480 "},
        {"--size", "+640x480"},
        {"--size", "99999999999x480"},
        {"--title"},
    };
    for (const auto& arguments : bad) {
        std::string shown;
        for (const std::string& argument : arguments) shown += "[" + argument + "]";
        EXPECT_FALSE(parseCommandLine(arguments).error.empty()) << shown;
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
        EXPECT_EQ(chooseSamples(c.renderer, c.requested, 2), c.expected)
            << c.renderer << " with --samples " << c.requested;
    }
}

}  // namespace

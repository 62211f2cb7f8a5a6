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
    // -1 stands for an option not given, since 0 is a count a user may ask for.
    EXPECT_EQ(line.samples, -1) << "no --samples: the window layer chooses";
}

TEST(CommandLine, SamplesTakesACountFromZeroUp) {
    EXPECT_EQ(parseCommandLine({"--samples", "0"}).samples, 0);
    EXPECT_EQ(parseCommandLine({"--samples", "4", "--batch"}).samples, 4);
    // 32 is the highest count taken; 33 is among the bad lines below.
    EXPECT_EQ(parseCommandLine({"--samples", "32"}).samples, 32);
}

TEST(CommandLine, SizeTakesWidthByHeightWithinTheFrameBounds) {
    // Both bounds, 16 and 8192, are themselves allowed. The separator may be a capital X, and
    // leading zeros are read as decimal, so "0800" is 800.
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
    // The second value says whether the run is headless, the third whether dialogs are allowed.
    // Being headless is enough to forbid them, and so is each of --batch, --kiosk and --check with
    // a display present. Fullscreen alone does not forbid them.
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
    // The argument after --check is its file only if it is not itself an option. Here --data
    // follows, so the file stays empty and "d" still becomes the data folder.
    CommandLine bare = parseCommandLine({"--check", "--data", "d"});
    EXPECT_TRUE(bare.check);
    EXPECT_EQ(bare.checkFile, "");
    EXPECT_EQ(bare.dataFolder, "d");
}

TEST(CommandLine, JoinTakesItsOutputTheChunksInOrderAndASound) {
    // Arguments that belong to no option are the chunks. They keep their order even with --sound
    // and --verbose between them, and the order matters because it is the order in which they are
    // joined.
    CommandLine line = parseCommandLine(
        {"--join", "out.MKV", "c1.mkv", "--sound", "all.wav", "c2.mkv", "--verbose", "c3.mkv"});
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.joinOutput, "out.MKV");
    EXPECT_EQ(line.joinSound, "all.wav");
    EXPECT_EQ(line.joinChunks, (std::vector<std::string>{"c1.mkv", "c2.mkv", "c3.mkv"}));
    EXPECT_TRUE(line.verbose);
    EXPECT_EQ(parseCommandLine({"--join", "o.mp4", "--frames", "5", "a.mp4"}).error,
              "--join takes only --sound and --verbose, not --frames");
}

TEST(CommandLine, BadLinesAreErrors) {
    // Many entries lie just past a limit: 33 samples, a side of 15 or 8193, 241 frames a second.
    // Others begin with a valid number and go on, such as "12abc" or "640x480x2", so the whole
    // argument has to be read. The very long numbers must be refused and not wrap round into
    // range. A duration of 1.2345, with four decimals, is refused, while 0.101 is taken further
    // down.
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
        {"--fps"},
        {"--fps", "0"},
        {"--fps", "30/0"},
        {"--fps", "abc"},
        {"--fps", "241"},
        {"--fps", "1/2"},  // below one frame a second
        {"--fps", "30/"},
        {"--fps", "/30"},
        {"--fps", "-30"},
        {"--fps", "30.5"},
        {"--fps", "30/1/1"},
        {"--fps", "99999999999"},
        {"--fps", "30", "--fixed-step", "33"},
        {"--watch", "--fps", "30"},
        {"--duration", "2"},  // no fixed clock
        {"--duration", "2", "--fps", "30", "--frames", "10"},
        {"--fps", "30", "--duration"},
        {"--fps", "30", "--duration", "0"},
        {"--fps", "30", "--duration", "-1"},
        {"--fps", "30", "--duration", "1.2345"},
        {"--fps", "30", "--duration", "x"},
        {"--fps", "30", "--duration", "."},
        {"--join"},
        {"--join", "out.avi", "a.mp4"},
        {"--join", "out.mp4"},  // no chunk
        {"--join", "out.mp4", "--frames", "5", "a.mp4"},
        {"--join", "out.mp4", "a.mp4", "--record", "b.mp4"},
        {"--join", "out.mp4", "--join", "b.mp4", "a.mp4"},
        {"--join", "out.mp4", "--sound"},
        {"--sound", "s.wav"},  // no --join
    };
    for (const auto& arguments : bad) {
        // The brackets make an empty argument or a stray space visible in the failure message.
        // Only the presence of an error is checked here, not its wording.
        std::string shown;
        for (const std::string& argument : arguments) shown += "[" + argument + "]";
        EXPECT_FALSE(parseCommandLine(arguments).error.empty()) << shown;
    }
}

TEST(CommandLine, FpsTakesWholeOrRationalRatesKeptReduced) {
    // The upper limit applies to the rate and not to the numerator: 480/2 is accepted because it
    // comes to 240. The fraction is kept in lowest terms, so 60/2 is stored as 30/1.
    struct Case {
        std::vector<std::string> arguments;
        long numerator, denominator;
    } cases[] = {
        {{"--fps", "30"}, 30, 1},
        {{"--fps", "24"}, 24, 1},
        {{"--fps", "1"}, 1, 1},
        {{"--fps", "240"}, 240, 1},
        {{"--fps", "30000/1001"}, 30000, 1001},
        {{"--fps", "24000/1001"}, 24000, 1001},
        {{"--fps", "60/2"}, 30, 1},
        {{"--fps", "480/2"}, 240, 1},
    };
    for (const Case& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        EXPECT_TRUE(line.error.empty()) << c.arguments[1] << ": " << line.error;
        EXPECT_EQ(line.fpsNumerator, c.numerator) << c.arguments[1];
        EXPECT_EQ(line.fpsDenominator, c.denominator) << c.arguments[1];
        EXPECT_TRUE(fixedClockGiven(line));
    }
    // Recording to a folder does not fix the clock by itself; a fixed step does, just as --fps
    // does.
    EXPECT_FALSE(fixedClockGiven(parseCommandLine({"--record", "/tmp"})));
    EXPECT_TRUE(fixedClockGiven(parseCommandLine({"--fixed-step", "40"})));
}

// --duration S is the frames whose start lies within S seconds: ceil(S * rate).
TEST(CommandLine, DurationIsTheFramesItCoversRoundedUp) {
    // 0.1 s at 30 frames a second is exactly 3 frames, so the slightest excess in the arithmetic
    // would wrongly round up to 4, whereas 0.101 s gives 3.03 and really is 4. A fixed step is in
    // milliseconds: 40 gives 25 frames in one second, and a step of 60000 still gives one frame
    // for a thousandth of a second.
    struct Case {
        std::vector<std::string> arguments;
        long frames;
    } cases[] = {
        {{"--fps", "30", "--duration", "3"}, 90},
        {{"--duration", "3", "--fps", "30"}, 90},  // in either order
        {{"--fps", "30", "--duration", "0.1"}, 3},
        {{"--fps", "30", "--duration", "0.101"}, 4},
        {{"--fps", "30", "--duration", ".5"}, 15},
        {{"--fps", "24", "--duration", "2.5"}, 60},
        {{"--fps", "30000/1001", "--duration", "10"}, 300},  // 299.7
        {{"--fps", "24000/1001", "--duration", "1"}, 24},    // 23.98
        {{"--fixed-step", "40", "--duration", "1"}, 25},
        {{"--fixed-step", "33", "--duration", "1"}, 31},  // 30.3
        {{"--fixed-step", "60000", "--duration", "0.001"}, 1},
    };
    for (const Case& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        EXPECT_TRUE(line.error.empty())
            << c.arguments[1] << " " << c.arguments[3] << ": " << line.error;
        EXPECT_EQ(line.frames, c.frames) << c.arguments[1] << " " << c.arguments[3];
    }
}

// --crf, --preset and --speed choose a video's encoder: each only for a video target whose
// codec takes it, a CRF within that codec's range.
TEST(CommandLine, EncoderOptionsFitTheirVideoTarget) {
    // -1, the empty string and -1 are the values of a CRF, a preset and a speed not given. They
    // differ from 0, which is a valid CRF and a valid speed.
    struct Good {
        std::vector<std::string> arguments;
        int crf;
        const char* preset;
        int speed;
    } good[] = {
        {{"--record", "a.mp4", "--crf", "0"}, 0, "", -1},
        {{"--crf", "51", "--record", "a.MKV"}, 51, "", -1},  // in either order
        {{"--record", "a.mov", "--preset", "ultrafast", "--crf", "23"}, 23, "ultrafast", -1},
        {{"--record", "a.mp4", "--preset", "placebo"}, -1, "placebo", -1},
        {{"--record", "a.webm", "--crf", "63", "--speed", "0"}, 63, "", 0},
        {{"--record", "a.webm", "--speed", "8"}, -1, "", 8},
        {{"--record", "a.mp4"}, -1, "", -1},  // none given: the encoder's defaults
    };
    for (const Good& c : good) {
        CommandLine line = parseCommandLine(c.arguments);
        EXPECT_TRUE(line.error.empty()) << c.arguments[1] << ": " << line.error;
        EXPECT_EQ(line.crf, c.crf) << c.arguments[1];
        EXPECT_EQ(line.preset, c.preset) << c.arguments[1];
        EXPECT_EQ(line.speed, c.speed) << c.arguments[1];
    }
    // A CRF is checked twice: 64 fails the general range of 0 to 63 whatever the target, while 52
    // passes it and is refused by the narrower range of H.264. Preset names must match in case
    // too, so "Fast" is refused. A folder or an .avi does not count as a video file here.
    struct Bad {
        std::vector<std::string> arguments;
        const char* says;
    } bad[] = {
        {{"--record", "a.mp4", "--crf"}, "--crf needs a number from 0 to 63"},
        {{"--record", "a.mp4", "--crf", "-1"}, "--crf needs a number from 0 to 63"},
        {{"--record", "a.mp4", "--crf", "18.5"}, "--crf needs a number from 0 to 63"},
        {{"--record", "a.webm", "--crf", "64"}, "--crf needs a number from 0 to 63"},
        {{"--record", "a.mp4", "--crf", "52"},
         "--crf 52: an H.264 video (.mp4, .mkv, .mov) takes a CRF from 0 to 51, not 52"},
        {{"--record", "a.mp4", "--preset"}, "--preset needs one of x264's presets"},
        {{"--record", "a.mp4", "--preset", "Fast"}, "--preset needs one of x264's presets"},
        {{"--record", "a.mp4", "--preset", "fastest"}, "--preset needs one of x264's presets"},
        {{"--record", "a.webm", "--preset", "fast"}, "--preset fast: a VP9 video (.webm) has no"},
        {{"--record", "a.webm", "--speed", "9"}, "--speed needs a number from 0 to 8"},
        {{"--record", "a.webm", "--speed", "-1"}, "--speed needs a number from 0 to 8"},
        {{"--record", "a.mkv", "--speed", "4"}, "--speed 4: an H.264 video"},
        {{"--crf", "20"}, "--crf needs --record with a video file"},
        {{"--record", "/tmp", "--crf", "20"}, "--crf needs --record with a video file"},
        {{"--record", "/tmp", "--preset", "slow"}, "--preset needs --record with a video file"},
        {{"--record", "a.avi", "--speed", "4"}, "--speed needs --record with a video file"},
    };
    for (const Bad& c : bad) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        std::string error = parseCommandLine(c.arguments).error;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the error begins with the text and lets it go on with more detail.
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << shown << " says: " << error;
    }
}

// Without --samples a software rasteriser gets no multisampling (it costs several times an
// empty frame there); any given count wins, and other renderers get the default.
TEST(MultisampleChoice, SoftwareRasterisersGoWithoutUnlessAsked) {
    // A request of -1 means that --samples was not given. Only then does the renderer's name
    // matter.
    struct Case {
        const char* renderer;
        int requested, expected;
    };
    // The name may stand anywhere in the string: zink is a layer that names llvmpipe in brackets
    // and is treated like it. An empty name matches no software renderer and gets the default.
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
        // The last argument is the default count, 2, which is the result for the other renderers
        // when nothing was asked for.
        EXPECT_EQ(chooseSamples(c.renderer, c.requested, 2), c.expected)
            << c.renderer << " with --samples " << c.requested;
    }
}

}  // namespace

// Reproducible runs of the real program: under --fixed-step the script's clock, its sleeps and
// its random numbers repeat exactly, the same command line gives byte-identical frames, and
// --record writes every drawn frame; a script that never rests does not hang the run.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {
// Both paths come from macros set by the build, so the tests do not depend on the folder they are
// run from.
const std::string kBinary = VELORIN_BINARY;
const std::string kDemo = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";

// The values the script printed, in order.
std::vector<std::string> printedValues(const std::string& output) {
    std::vector<std::string> values;
    const std::string marker = "script print: ";
    for (std::size_t at = output.find(marker); at != std::string::npos;
         at = output.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        // Takes the text up to the end of the line: "script print: 10.000000" yields "10.000000".
        // If the last line has no newline, find returns npos and substr runs to the end of the
        // output.
        values.push_back(output.substr(start, output.find('\n', start) - start));
    }
    return values;
}

// Runs a script under the given options; its exit status, output in `output`.
int runScript(const TempFolder& data, const std::string& script, const std::string& options,
              std::string& output) {
    // Replaces any earlier script.txt, so one folder can serve several runs in a row.
    data.write("script.txt", script);
    // The options are joined to the command line as text, so they must already be separated and
    // quoted as the command line needs them.
    return runCommand(kBinary + " --data " + data.path() + " --batch " + options, output);
}

TEST(FixedStepRun, TheScriptClockMovesInExactStepsAndSleepsLastExactly) {
    TempFolder data("fixed_time");
    std::string output;
    // The loop prints the time since t, before the first sleep, so an error in any one sleep would
    // carry on into the later values. The last sleep is measured alone and covers ten steps in one
    // go.
    ASSERT_EQ(runScript(data,
                        "t = time;\n"
                        "i = 0; while (i < 4) { sleep (10); print time - t; i = i + 1; }\n"
                        "a = time; sleep (100); print time - a;\n"
                        "scene stop;\n",
                        "--fixed-step 10 --frames 200", output),
              0)
        << output;
    // The printed text is compared, not rounded numbers, so even an error in the last decimal
    // fails.
    EXPECT_EQ(printedValues(output),
              (std::vector<std::string>{"10.000000", "20.000000", "30.000000", "40.000000",
                                        "100.000000"}))
        << output;
}

// Under --fps N/D frame k is at round(k * 1000 * D / N) ms: whole milliseconds, no drift. A
// sleep of 1 ends at the next frame.
TEST(FixedStepRun, FpsPutsEachFrameAtItsRoundedMillisecond) {
    struct Case {
        const char* options;
        std::vector<std::string> times;
    } cases[] = {
        {"--fps 30", {"0.000000", "33.000000", "67.000000", "100.000000", "133.000000"}},
        {"--fps 24", {"0.000000", "42.000000", "83.000000", "125.000000", "167.000000"}},
        {"--fps 30000/1001", {"0.000000", "33.000000", "67.000000", "100.000000", "133.000000"}},
        {"--fixed-step 40", {"0.000000", "40.000000", "80.000000", "120.000000", "160.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TempFolder data("fps_time");
        std::string output;
        ASSERT_EQ(runScript(data,
                            "i = 0; while (i < 5) { print time; sleep (1); i = i + 1; }\n"
                            "scene stop;\n",
                            std::string(c.options) + " --size 64x48 --frames 50", output),
                  0)
            << output;
        EXPECT_EQ(printedValues(output), c.times) << output;
    }
}

TEST(FixedStepRun, RandomNumbersRepeatUnderAFixedStepAndFollowTheSeed) {
    TempFolder data("fixed_random");
    const std::string script =
        "i = 0; while (i < 5) { print random (0, 1000); i = i + 1; }\nscene stop;\n";
    std::string first, second, seeded, seededAgain;
    ASSERT_EQ(runScript(data, script, "--fixed-step 16 --frames 50", first), 0) << first;
    ASSERT_EQ(runScript(data, script, "--fixed-step 16 --frames 50", second), 0) << second;
    // At real time the frames only bound the run, which the script's stop ends: headless frames
    // come fast, and 50 of them can be over before the script has printed.
    ASSERT_EQ(runScript(data, script, "--seed 77 --frames 100000", seeded), 0) << seeded;
    ASSERT_EQ(runScript(data, script, "--seed 77 --frames 100000", seededAgain), 0) << seededAgain;
    EXPECT_EQ(printedValues(first).size(), 5u) << first;
    EXPECT_EQ(printedValues(first), printedValues(second));
    EXPECT_EQ(printedValues(seeded), printedValues(seededAgain));
    EXPECT_NE(printedValues(first), printedValues(seeded));
}

// The red pixel count of a recorded frame's centre: 1 red, 0 blue, -1 unreadable.
int centreIsRed(const std::string& path) {
    FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!image) return -1;
    RGBQUAD pixel;
    FreeImage_GetPixelColor(image, FreeImage_GetWidth(image) / 2, FreeImage_GetHeight(image) / 2,
                            &pixel);
    FreeImage_Unload(image);
    // Limits instead of exact values; they need only tell the script's pure red from its pure
    // blue.
    return pixel.rgbRed > 200 && pixel.rgbBlue < 50 ? 1 : 0;
}

// Recorded frames are numbered from 1 and padded to six digits: 1 gives "frame000001.png".
std::string frameName(const TempFolder& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", n);
    return folder.file(name);
}

TEST(FixedStepRun, ASleepOfAHundredLastsTenFramesAtAStepOfTen) {
    TempFolder data("fixed_sleep");
    TempFolder frames("fixed_sleep_frames");
    std::string output;
    // The first sleep keeps the opening frame free of red, so the start of the red stretch can be
    // seen. Sixteen frames leave five after its end.
    ASSERT_EQ(runScript(data,
                        "sleep (10);\nscene color (1, 0, 0);\nsleep (100);\n"
                        "scene color (0, 0, 1);\n",
                        "--fixed-step 10 --frames 16 --record " + frames.path(), output),
              0)
        << output;
    // One character per frame, so a failure shows at a glance where the red stretch moved. An
    // unreadable frame counts as a dot.
    std::string reds;
    for (int n = 1; n <= 16; ++n) reds += centreIsRed(frameName(frames, n)) == 1 ? 'R' : '.';
    // The colour requests land in frames 2 and 12: exactly ten red frames between them.
    EXPECT_EQ(reds, ".RRRRRRRRRR.....");
}

TEST(FixedStepRun, TheSameCommandLineGivesTheSameFrames) {
    // Bursts of requests, waited-for results and sleeps of odd lengths, so that any change in
    // how the two threads interleave would show in some frame.
    const std::string script =
        "o = load (\"orb\"); object o active (1); object o position (0, 0, 14);\n"
        "i = 0;\n"
        "while (i < 40) {\n"
        "  j = 0; while (j < 30) { object o rotation (i * 7 + j, j * 3, 0); j = j + 1; }\n"
        "  scene color (random (0, 100) / 100, (i % 7) / 7, 0.5);\n"
        "  n = status cObjPX (o);\n"
        "  object o position (n + (i % 3 - 1) * 0.3, 0, 14);\n"
        "  sleep (i % 4 * 9);\n"
        "  i = i + 1;\n"
        "}\n";
    std::vector<std::string> runs[2];
    // Each pass has fresh data and output folders, so nothing written by the first run can reach
    // the second.
    for (auto& run : runs) {
        TempFolder data("fixed_same");
        TempFolder frames("fixed_same_frames");
        // The model and pictures for the script's load are copied from the demo, as the program
        // sees only the temporary data folder.
        for (const char* file : {"orb.gfx", "chrome.png", "chrome_ENV.png"}) {
            data.write(file, fileContents(kDemo + file));
        }
        std::string output;
        ASSERT_EQ(
            runScript(data, script, "--fixed-step 7 --frames 30 --record " + frames.path(), output),
            0)
            << output;
        // The frames are read into memory here because the folder objects end with this pass and
        // the comparison comes after both.
        for (int n = 1; n <= 30; ++n) run.push_back(fileContents(frameName(frames, n)));
    }
    for (int n = 0; n < 30; ++n) {
        // Two missing frames would be two equal empty strings. Checking the first run is enough: a
        // frame missing only from the second fails the comparison.
        ASSERT_FALSE(runs[0][n].empty()) << "frame " << n + 1 << " missing";
        // EXPECT_TRUE on the comparison keeps a failure from printing the raw bytes of two
        // pictures.
        EXPECT_TRUE(runs[0][n] == runs[1][n]) << "frame " << n + 1 << " differs between runs";
    }
}

// A triangle facing the camera, for scripts that only need some object to move.
const char* const kTriangleObj = "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n";

// The script keeps the ring full, so the render thread frees slots while the script refills
// them: what a frame takes must still depend on the script alone.
TEST(FixedStepRun, AScriptThatFillsTheRingRepeatsExactly) {
    const std::string script =
        "c = load (\"tri\"); object c active (1);\n"
        "i = 0; while (i < 5000) { object c position (i / 1000, 0, 8); i = i + 1; }\n"
        "print time;\nsleep (16);\nscene stop;\n";  // a frame is drawn: a recording needs one
    std::vector<std::string> printed[3];
    std::vector<std::string> recorded[3];
    for (int run = 0; run < 3; ++run) {
        TempFolder data("fixed_full_ring");
        TempFolder frames("fixed_full_ring_frames");
        data.write("tri.obj", kTriangleObj);
        std::string output;
        ASSERT_EQ(
            runScript(data, script,
                      "--fixed-step 16 --seed 1 --frames 80 --record " + frames.path(), output),
            0)
            << output;
        printed[run] = printedValues(output);
        ASSERT_EQ(printed[run].size(), 1u) << output;
        for (int n = 1; std::filesystem::exists(frameName(frames, n)); ++n) {
            recorded[run].push_back(fileContents(frameName(frames, n)));
        }
    }
    for (int run = 1; run < 3; ++run) {
        EXPECT_EQ(printed[run], printed[0]) << "run " << run + 1;
        ASSERT_EQ(recorded[run].size(), recorded[0].size()) << "run " << run + 1;
        for (std::size_t n = 0; n < recorded[0].size(); ++n) {
            EXPECT_TRUE(recorded[run][n] == recorded[0][n])
                << "frame " << n + 1 << " differs in run " << run + 1;
        }
    }
}

// Waiting expressions are answered within the frame's poll: a scene set up without sleeping is
// complete in the first frame, and `time` has not moved.
TEST(FixedStepRun, TwoHundredLoadsAreServedBeforeTheFirstFrame) {
    TempFolder data("fixed_loads");
    for (const char* file : {"crate.gfx", "crate.png", "crate_LITE.png"}) {
        data.write(file, fileContents(kDemo + file));
    }
    std::string output;
    ASSERT_EQ(runScript(data,
                        "n = 0;\n"
                        "for (i = 0; i < 200; i++) { x = load (\"crate\"); n = n + (x >= 0); }\n"
                        "print time;\nprint n;\nscene stop;\n",
                        "--fixed-step 16 --frames 300", output),
              0)
        << output;
    // Every object entry is filled; the 200th load finds none free.
    EXPECT_EQ(printedValues(output), (std::vector<std::string>{"0.000000", "199.000000"}))
        << output;
}

TEST(FixedStepRun, TheDemoGivesByteIdenticalScreenshots) {
    std::string pictures[2];
    for (std::string& picture : pictures) {
        TempFolder data("fixed_demo");
        for (const auto& entry : std::filesystem::directory_iterator(kDemo)) {
            std::string name = entry.path().filename().string();
            // Skips names that begin with "screen", so a screenshot lying in the demo folder
            // cannot be taken for the one this run writes.
            if (name.rfind("screen", 0) == 0) continue;
            data.write(name, fileContents(entry.path().string()));
        }
        std::string output;
        ASSERT_EQ(runCommand(kBinary + " --data " + data.path() +
                                 " --batch --fixed-step 16 --frames 120 --screenshot",
                             output),
                  0)
            << output;
        picture = fileContents(data.file("screen1.png"));
        // Without this, two runs that wrote no picture would count as identical.
        ASSERT_FALSE(picture.empty()) << output;
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Every frame has the window's size, also after the scene asks for a larger picture, and the
// run says at what rate the frames must be played.
TEST(FixedStepRun, RecordWritesEveryFrameAtTheWindowsSizeWithProgressAndRate) {
    struct Case {
        const char* script;
        const char* options;
        std::vector<std::string> said;
    } cases[] = {
        {"scene color (0, 1, 0);\n", "", {"recording at 125/2 frames a second", "frame 12/12"}},
        {"scene color (0, 1, 0);\n", "--fixed-step 40 ", {"recording at 25 frames a second"}},
        {"scene color (0, 1, 0);\nscene size (1280, 720);\n", "", {"frame 12/12"}},
        {"scene color (0, 1, 0);\nscene wantfps (30);\n",
         "",
         {"recording at 125/2 frames a second",
          "recording at 1000/33 frames a second (33 ms a frame) from frame 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempFolder data("record_frames");
        TempFolder frames("record_out");
        std::string output;
        ASSERT_EQ(
            runScript(data, c.script,
                      std::string(c.options) + "--frames 12 --record " + frames.path(), output),
            0)
            << output;
        for (int n = 1; n <= 12; ++n) {
            FIBITMAP* image = FreeImage_Load(FIF_PNG, frameName(frames, n).c_str(), 0);
            ASSERT_NE(image, nullptr) << frameName(frames, n);
            EXPECT_EQ(FreeImage_GetWidth(image), 1200u) << n;
            EXPECT_EQ(FreeImage_GetHeight(image), 800u) << n;
            // The window's top-right pixel, cleared to the scene's colour from the first frame:
            // the first frame polls, and runs the script until it rests.
            RGBQUAD corner;
            ASSERT_TRUE(FreeImage_GetPixelColor(image, FreeImage_GetWidth(image) - 1,
                                                FreeImage_GetHeight(image) - 1, &corner));
            EXPECT_EQ(corner.rgbGreen, 255) << n;
            FreeImage_Unload(image);
        }
        EXPECT_FALSE(std::filesystem::exists(frameName(frames, 13)));
        std::size_t from = 0;
        for (const std::string& text : c.said) {
            std::size_t at = output.find(text, from);
            EXPECT_NE(at, std::string::npos) << "missing \"" << text << "\" in:\n" << output;
            if (at != std::string::npos) from = at + text.size();
        }
    }
}

// A frame that cannot be written ends the run at once with the frame and the reason, and a
// failed status whether batch or not; the folder keeps the frames before it and no later one,
// so a video tool never stops silently at a gap.
TEST(FixedStepRun, AFrameThatCannotBeWrittenEndsTheRunWithoutAGap) {
    for (const char* batch : {"--batch", ""}) {
        SCOPED_TRACE(batch);
        TempFolder data("record_fail");
        TempFolder frames("record_fail_out");
        data.write("script.txt", "scene color (0, 0, 1);\n");
        std::filesystem::create_directory(frameName(frames, 3));
        std::string output;
        int status = runCommand(kBinary + " --data " + data.path() + " " + batch +
                                    " --fixed-step 10 --frames 120 --record " + frames.path(),
                                output);
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("recording stopped: frame000003.png cannot be written: Is a "
                              "directory"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("frame 120/120"), std::string::npos) << output;
        EXPECT_TRUE(std::filesystem::is_regular_file(frameName(frames, 1)));
        EXPECT_TRUE(std::filesystem::is_regular_file(frameName(frames, 2)));
        int later = 0;
        for (const auto& entry : std::filesystem::directory_iterator(frames.path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("frame", 0) == 0 && name > "frame000003.png") ++later;
        }
        EXPECT_EQ(later, 0) << "frames written after the gap";
    }
}

TEST(FixedStepRun, AFolderThatCannotTakeTheFramesIsRefusedBeforeTheWindowOpens) {
    TempFolder data("record_bad");
    data.write("not-a-folder", "x");
    for (const std::string& folder : {data.file("missing"), data.file("not-a-folder")}) {
        std::string output;
        // No display: the refusal must come before any window is tried.
        EXPECT_EQ(runCommand("DISPLAY=:987 " + kBinary + " --data " + data.path() +
                                 " --batch --frames 5 --record " + folder,
                             output),
                  2)
            << output;
        EXPECT_NE(output.find("velorin: --record: "), std::string::npos) << output;
    }
}

TEST(FixedStepRun, AScriptThatNeverRestsDoesNotHangTheRun) {
    TempFolder data("fixed_endless");
    std::string output;
    // The script never gives way, yet the run has to finish its three frames and exit with 0. The
    // text checked below reports the script; it does not count as a failure.
    EXPECT_EQ(
        runScript(data, "x = 0;\nwhile (1) { x = x + 1; }\n", "--fixed-step 10 --frames 3", output),
        0)
        << output;
    EXPECT_NE(output.find("without sleeping or waiting"), std::string::npos) << output;
}

// How many times `text` occurs in `output`.
int occurrences(const std::string& output, const std::string& text) {
    int count = 0;
    for (std::size_t at = output.find(text); at != std::string::npos;
         at = output.find(text, at + 1))
        ++count;
    return count;
}

// A script that sends requests for ever and never sleeps is said once, and the frames go on;
// a signal ends such a run too (here a kiosk's, which nothing else ends).
TEST(FixedStepRun, AScriptThatSendsWithoutEverRestingDoesNotHangTheRun) {
    const std::string script =
        "c = load (\"tri\"); object c active (1);\n"
        "while (1) { object c rotation (20, time * 0.05, 0); }\n";
    const std::string said = "went on sending requests without sleeping";
    TempFolder data("fixed_sender");
    TempFolder frames("fixed_sender_frames");
    data.write("tri.obj", kTriangleObj);
    data.write("script.txt", script);
    std::string output;
    // The deadlines only keep a run that hangs from outliving the test.
    EXPECT_EQ(runCommand("timeout -k 10 120 " + kBinary + " --data " + data.path() +
                             " --batch --size 64x48 --fixed-step 40 --frames 50 --record " +
                             frames.path(),
                         output),
              0)
        << output;
    EXPECT_EQ(occurrences(output, said), 1) << output;
    EXPECT_TRUE(std::filesystem::exists(frameName(frames, 50))) << output;

    EXPECT_EQ(runUntilSaid("timeout -k 10 120 " + kBinary + " --data " + data.path() +
                               " --kiosk --headless --size 64x48 --fixed-step 40",
                           said, "TERM", output),
              0)
        << output;
    EXPECT_EQ(occurrences(output, said), 1) << output;
}

TEST(FixedStepRun, BadValuesAreRefusedWithTheUsage) {
    for (const char* options :
         {"--fixed-step 0", "--fixed-step x", "--fixed-step", "--seed -1", "--seed 4294967296",
          "--record", "--fps 0", "--fps 30/0", "--fps abc", "--fps 241", "--fps",
          "--fps 30 --fixed-step 33", "--duration 2", "--fps 30 --duration 2 --frames 9"}) {
        std::string output;
        EXPECT_EQ(runCommand(kBinary + " " + options, output), 2) << options;
        EXPECT_NE(output.find("usage: velorin"), std::string::npos) << options;
    }
}

}  // namespace

// --from F: the frames before F run without being drawn, and every frame written from F on is
// byte for byte the frame a whole run writes at that number, with exactly its own sound; the
// sound can also be recorded alone. Bad --from values are refused, and a scene that ends
// before F leaves no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "support/temp_folder.h"
#include "support/video_facts.h"

namespace {
const std::string kBinary = VELORIN_BINARY;
const std::string kDemo = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";

std::string framePath(const TempFolder& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", n);
    return folder.file(name);
}

int runEngine(const std::string& data, const std::string& options, std::string& output) {
    return runCommand(kBinary + " --data " + data + " --batch --headless " + options, output);
}

// The samples of a 16-bit WAV file the engine wrote (its header is 44 bytes, or an RF64's
// more: the data chunk is found by name).
std::string wavSamples(const std::string& path) {
    std::string bytes = fileContents(path);
    std::size_t at = bytes.find("data");
    return at == std::string::npos ? std::string() : bytes.substr(at + 8);
}

// Frames `first`..`last` of a --from run must be the whole run's, and its soundtrack the
// whole run's sound from the start of `first`.
void expectSameRange(const TempFolder& whole, const TempFolder& part, int first, int last,
                     int samplesPerFrame) {
    for (int n = first; n <= last; ++n) {
        std::string expected = fileContents(framePath(whole, n));
        ASSERT_FALSE(expected.empty()) << "frame " << n << " missing from the whole run";
        EXPECT_TRUE(fileContents(framePath(part, n)) == expected) << "frame " << n << " differs";
    }
    EXPECT_FALSE(std::filesystem::exists(framePath(part, first - 1)));
    EXPECT_FALSE(std::filesystem::exists(framePath(part, last + 1)));
    const std::string wholeSound = wavSamples(whole.file("soundtrack.wav"));
    const std::size_t bytesPerFrame = std::size_t(samplesPerFrame) * 4;  // 16-bit stereo
    EXPECT_TRUE(wavSamples(part.file("soundtrack.wav")) ==
                wholeSound.substr((first - 1) * bytesPerFrame, (last - first + 1) * bytesPerFrame))
        << "the range's sound is not the whole run's span";
}

// The bundled demo has what frames carry over to later frames: a full-screen bloom made from
// the frame before, a live cube map drawn every 150 ms, a flare that fades by the depth it
// reads, particles, water and music.
TEST(FromFrame, TheDemosFramesFromFAreTheWholeRunsByteForByte) {
    TempFolder whole("from_demo_whole");
    TempFolder part("from_demo_part");
    std::string output;
    const std::string common = "--size 160x120 --fps 30 --record ";
    ASSERT_EQ(runEngine(kDemo, common + whole.path() + " --frames 60", output), 0) << output;
    ASSERT_EQ(runEngine(kDemo, common + part.path() + " --from 41 --frames 20", output), 0)
        << output;
    EXPECT_NE(output.find("running frames 1 to 40 without drawing them"), std::string::npos)
        << output;
    expectSameRange(whole, part, 41, 60, 1600);
}

// Each thing a frame reads back of an earlier one, in a small scene: picks ("status selection"
// reads the depth under the centre) turn the orb for good, a slow flare off the centre fades by
// the depth of its point as the orb crosses it, particles live on, seeded random numbers
// colour the sky, and a motion blur runs from frame 26 to 40, each of its frames showing the
// last one's picture. A screenshot is asked for in frame 16.
const char* const kFeedbackScene =
    "o = load (\"orb\"); object o active (1); object o position (0, 0, 14);\n"
    "halo = load (\"halo\"); spark = load (\"spark\");\n"
    "f = new cFlare; flare f texture (halo); flare f size (1.5); flare f speed (200);\n"
    "flare f position (2.5, 0, 26); flare f active (1);\n"
    "s = new cParticle; particle s texture (spark); particle s total (60);\n"
    "particle s life (30); particle s size (0.3); particle s radius (0.05);\n"
    "particle s position (0, 0, 12); particle s active (1);\n"
    "b = new cBlur; blur 0 color (0.8, 0.8, 0.8, 1); blur 0 duration (2);\n"
    "i = 0; turns = 0;\n"
    "while (1) {\n"
    "  i = i + 1;\n"
    "  if (i == 26) { blur 0 active (1); }\n"
    "  if (i == 41) { blur 0 active (0); }\n"
    "  if (i == 16) { scene save; }\n"
    "  turns = turns + status selection (0) + 1;\n"
    "  object o position ((i % 30 - 15) * 0.4, 0, 14);\n"
    "  object o rotation (turns * 13, i * 5, 0);\n"
    "  scene color (random (0, 100) / 100, 0.2, 0.3);\n"
    "  sleep (40);\n"
    "}\n";

TEST(FromFrame, WhatFramesReadBackOfEarlierOnesIsDrawnForThem) {
    TempFolder data("from_feedback");
    for (const char* file : {"orb.gfx", "chrome.png", "chrome_ENV.png", "halo.png", "spark.png"})
        data.write(file, fileContents(kDemo + file));
    data.write("script.txt", kFeedbackScene);
    TempFolder whole("from_feedback_whole");
    std::string output;
    const std::string common = "--size 160x120 --fps 25 --seed 7 --record ";
    ASSERT_EQ(runEngine(data.path(), common + whole.path() + " --frames 60", output), 0) << output;
    ASSERT_TRUE(std::filesystem::exists(data.file("screen1.png"))) << output;
    std::filesystem::remove(data.file("screen1.png"));
    // From inside the blur's run, and from after it, with the flare and the picks undrawn.
    for (int first : {31, 41, 46}) {
        SCOPED_TRACE("--from " + std::to_string(first));
        TempFolder part("from_feedback_part");
        ASSERT_EQ(runEngine(data.path(),
                            common + part.path() + " --from " + std::to_string(first) +
                                " --frames " + std::to_string(61 - first),
                            output),
                  0)
            << output;
        expectSameRange(whole, part, first, 60, 1920);
    }
    // The screenshot was asked for in a frame that was not shown.
    EXPECT_FALSE(std::filesystem::exists(data.file("screen1.png")));
}

TEST(FromFrame, AVideoOfARangeHoldsExactlyItsFramesAndTheirSound) {
    TempFolder out("from_video");
    std::string output;
    const std::string video = out.file("range.mp4");
    ASSERT_EQ(runEngine(kDemo, "--size 160x120 --fps 24 --from 25 --frames 36 --record " + video,
                        output),
              0)
        << output;
    FileFacts facts;
    ASSERT_TRUE(readFacts(video, facts));
    EXPECT_EQ(facts.videoFrames, 36);
    EXPECT_EQ(facts.rate.num, 24);
    EXPECT_EQ(facts.rate.den, 1);
    EXPECT_NEAR(facts.videoEnd, 1.5, 1e-6);
    // The sound ends with the pictures, to within the sound encoder's last frame of samples.
    EXPECT_NEAR(facts.audioEnd, facts.videoEnd, 1024 / 48000.0 + 1e-6);
}

TEST(FromFrame, TheSoundAloneIsTheSoundtrackOfTheFrames) {
    TempFolder whole("sound_whole");
    TempFolder out("sound_alone");
    std::string output;
    const std::string common = "--size 160x120 --fps 30 --frames 45 --record ";
    ASSERT_EQ(runEngine(kDemo, common + whole.path(), output), 0) << output;
    ASSERT_EQ(runEngine(kDemo, common + out.file("sound.wav"), output), 0) << output;
    EXPECT_TRUE(fileContents(out.file("sound.wav")) == fileContents(whole.file("soundtrack.wav")));
    EXPECT_FALSE(std::filesystem::exists(out.file("frame000001.png")));
    // From F, the sound of frames F on.
    ASSERT_EQ(runEngine(kDemo, "--size 160x120 --fps 30 --from 31 --frames 15 --record " +
                                   out.file("tail.wav"),
                        output),
              0)
        << output;
    EXPECT_TRUE(wavSamples(out.file("tail.wav")) ==
                wavSamples(whole.file("soundtrack.wav")).substr(30 * 1600 * 4));
    // Float samples, as mixed: twice the bytes, the same in both kinds of recording.
    TempFolder wholeFloat("sound_whole_float");
    ASSERT_EQ(runEngine(kDemo, common + wholeFloat.path() + " --float-sound", output), 0) << output;
    ASSERT_EQ(runEngine(kDemo, common + out.file("float.wav") + " --float-sound", output), 0)
        << output;
    const std::string floats = wavSamples(out.file("float.wav"));
    EXPECT_EQ(floats.size(), 45u * 1600 * 2 * 4);
    EXPECT_TRUE(floats == wavSamples(wholeFloat.file("soundtrack.wav")));
    EXPECT_TRUE(floats != wavSamples(out.file("sound.wav")));
}

TEST(FromFrame, ASceneThatEndsBeforeFSaysSoAndLeavesNoFile) {
    TempFolder data("from_ends");
    data.write("script.txt", "sleep (200); scene stop;\n");
    TempFolder out("from_ends_out");
    for (const std::string& target : {out.path(), out.file("v.mp4"), out.file("s.wav")}) {
        SCOPED_TRACE(target);
        std::string output;
        EXPECT_EQ(runEngine(data.path(), "--fps 20 --from 50 --frames 5 --record " + target,
                            output),
                  1);
        EXPECT_NE(output.find("before frame 50 (--from)"), std::string::npos) << output;
    }
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST(FromFrame, BadValuesAreRefusedWithTheUsage) {
    for (const char* options : {"--from 0", "--from x", "--from", "--from -3", "--from 10",
                                "--record x --from 10", "--from 2147483648 --fps 30",
                                "--float-sound", "--fps 30 --float-sound --record x.mp4",
                                "--fps 30 --float-sound --record x.flac"}) {
        std::string output;
        EXPECT_EQ(runCommand(kBinary + " --headless " + options, output), 2) << options;
        EXPECT_NE(output.find("usage: velorin"), std::string::npos) << options;
    }
}

TEST(FromFrame, AnEndlessRecordingShowsFramesAndSeconds) {
    TempFolder data("progress");
    data.write("script.txt", "sleep (5000); scene stop;\n");
    TempFolder out("progress_out");
    std::string output;
    ASSERT_EQ(runEngine(data.path(), "--size 64x48 --fps 30 --record " + out.file("s.wav"), output),
              0)
        << output;
    EXPECT_NE(output.find("frame 60 (2.0 s)"), std::string::npos) << output;
    EXPECT_NE(output.find("frame 120 (4.0 s)"), std::string::npos) << output;
}

// A window that plays on from F waits for each frame's time, and never for one already late.
TEST(FromFrame, ShownFramesKeepRealTime) {
    struct Case {
        uint32_t wallStart, tickStart, wallNow, tickNow, wait;
    } cases[] = {
        {1000, 40000, 1000, 40033, 33},  // a frame ahead of real time waits for it
        {1000, 40000, 1020, 40033, 13},
        {1000, 40000, 1050, 40033, 0},   // late: at once
        {4294967290u, 40000, 10, 40033, 17},  // the wall clock wraps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paceDelay(c.wallStart, c.tickStart, c.wallNow, c.tickNow), c.wait)
            << c.wallNow << " " << c.tickNow;
    }
}

}  // namespace

// --record FILE.mp4 (.mkv, .mov, .webm): the real program writes one video with the scene's
// sound, checked with FFmpeg's own libraries; a PNG recording gets the sound as
// soundtrack.wav beside its frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/sound_decoder.h"
#include "media/sound_file_writer.h"
#include "support/temp_folder.h"
#include "support/tone_scene.h"
#include "support/video_facts.h"
#include "textures/frame_recorder.h"

namespace {
const std::string kBinary = VELORIN_BINARY;

TEST(VideoRecord, TheProgramWritesOneVideoWithTheScenesSound) {
    struct Case {
        const char* file;
        int step, frames;
        AVRational rate;
        AVCodecID video, audio;
    };
    const Case cases[] = {
        {"scene.mp4", 40, 25, {25, 1}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {"scene.webm", 20, 30, {50, 1}, AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS},
        {"scene.mkv", 16, 20, {125, 2}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder data("video_record");
        writeToneScene(data);
        std::string output;
        const std::string path = data.file(c.file);
        ASSERT_EQ(runCommand(kBinary + " --data " + data.path() + " --batch --size 320x240" +
                                 " --fixed-step " + std::to_string(c.step) + " --frames " +
                                 std::to_string(c.frames) + " --record " + path,
                             output),
                  0)
            << output;
        FileFacts facts;
        ASSERT_TRUE(readFacts(path, facts)) << output;
        expectRecording(facts, c.video, c.audio, c.rate, 320, 240, c.frames);
        // The first frame already shows the scene's colour (it runs the script until it rests).
        EXPECT_GT(facts.firstPixel[0], 200);
        EXPECT_LT(facts.firstPixel[2], 60);
        EXPECT_FALSE(std::filesystem::exists(data.file("soundtrack.wav")));
    }
}

// Without --fixed-step a recording still runs on its own virtual clock: a video takes the
// step of the scene's wanted rate as the first frame leaves it, for good, and the music never
// goes to the sound device (SDL's disk driver would write it to a file).
TEST(VideoRecord, WithoutAFixedStepAVideoTakesTheScenesRateAndLeavesTheSoundDeviceAlone) {
    struct Case {
        const char* wantfps;  // the line the scene starts with
        AVRational rate;
        const char* said;
    };
    const Case cases[] = {
        {"scene wantfps (25);\n", {25, 1}, "recording at 25 frames a second (40 ms a frame)"},
        {"", {125, 2}, "recording at 125/2 frames a second (16 ms a frame)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        TempFolder data("video_wantfps");
        writeToneScene(data);
        data.write("script.txt", std::string(c.wantfps) + fileContents(data.file("script.txt")));
        const std::string path = data.file("scene.mp4");
        const std::string device = data.file("device.raw");
        std::string output;
        ASSERT_EQ(runCommand("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + device + " timeout 120 " +
                                 kBinary + " --data " + data.path() +
                                 " --batch --size 160x120 --frames 50 --record " + path,
                             output),
                  0)
            << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("from frame"), std::string::npos) << "a video's rate never changes";
        EXPECT_FALSE(std::filesystem::exists(device)) << "the sound device was opened";
        FileFacts facts;
        ASSERT_TRUE(readFacts(path, facts)) << output;
        expectRecording(facts, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, c.rate, 160, 120, 50);
    }
}

// The script's exit ends the run as "scene stop" does: the frames so far are all there, the
// video is finished and every file is under its own name.
TEST(VideoRecord, TheScriptsExitFinishesTheRecording) {
    const char* const targets[] = {"scene.mp4", "scene.mkv", "frames/"};
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        TempFolder data("video_exit");
        writeToneScene(data);
        data.write("script.txt",
                   "m = load (\"tone\");\nscene music (m);\nscene color (1, 0, 0);\n"
                   "for (i = 0; i < 30; i++) sleep 40;\nexit;\n");
        const std::string path = data.file(target);
        std::filesystem::create_directory(data.file("frames"));
        std::string output;
        ASSERT_EQ(runCommand("timeout 120 " + kBinary + " --data " + data.path() +
                                 " --batch --size 64x48 --fixed-step 40 --record " + path,
                             output),
                  0)
            << output;
        // Thirty sleeps of one frame each: the exit comes at the poll of frame 31, which is
        // not drawn.
        if (path.back() == '/') {
            EXPECT_TRUE(std::filesystem::exists(data.file("frames/frame000030.png"))) << output;
            EXPECT_FALSE(std::filesystem::exists(data.file("frames/frame000031.png")));
            ASSERT_TRUE(std::filesystem::exists(data.file("frames/soundtrack.wav"))) << output;
            // Thirty frames of 40 ms of 16-bit stereo after a header of 80 bytes, which keeps
            // room for the file to become RF64.
            EXPECT_EQ(std::filesystem::file_size(data.file("frames/soundtrack.wav")),
                      80u + 30 * 1920 * 4);
            for (const auto& entry : std::filesystem::directory_iterator(data.file("frames"))) {
                EXPECT_NE(entry.path().extension(), ".part") << entry.path();
            }
            continue;
        }
        FileFacts facts;
        ASSERT_TRUE(readFacts(path, facts)) << output;
        expectRecording(facts, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, {25, 1}, 64, 48, 30);
    }
}

// SIGINT or SIGTERM ends a recording through the normal shut-down: the file plays, stderr says
// how many frames it holds, and the status is the one shells give an interrupted program.
TEST(VideoRecord, ASignalEndsARecordingPlayableWithTheSignalsStatus) {
    struct Case {
        const char* signal;
        int status;
    };
    const Case cases[] = {{"INT", 130}, {"TERM", 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        TempFolder data("video_signal");
        writeToneScene(data);
        const std::string path = data.file("scene.mkv");
        std::string output;
        // Into a run that would go on for ever, once its first frame is on its way.
        EXPECT_EQ(runUntilSaid("timeout -k 10 120 " + kBinary + " --data " + data.path() +
                                   " --batch --size 64x48 --fixed-step 40 --record " + path,
                               "recording at", c.signal, output),
                  c.status)
            << output;
        const std::string said =
            std::string("velorin: recording interrupted by SIG") + c.signal + ": ";
        std::size_t at = output.find(said);
        ASSERT_NE(at, std::string::npos) << output;
        long written = std::atol(output.c_str() + at + said.size());
        EXPECT_NE(output.find(" frames written", at), std::string::npos) << output;
        EXPECT_GT(written, 0) << output;
        FileFacts facts;
        ASSERT_TRUE(readFacts(path, facts)) << output;
        expectRecording(facts, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, {25, 1}, 64, 48, written);
    }
}

TEST(VideoRecord, APngRecordingGetsItsSoundBesideItsFrames) {
    TempFolder data("video_record_png");
    TempFolder frames("video_record_frames");
    writeToneScene(data);
    std::string output;
    ASSERT_EQ(runCommand(kBinary + " --data " + data.path() +
                             " --batch --size 64x48 --fixed-step 40 --frames 10 --record " +
                             frames.path(),
                         output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(frames.file("frame000010.png")));
    // 10 frames of 40 ms at 48 kHz: exact.
    Sound sound;
    std::string error;
    ASSERT_TRUE(decodeSoundFile(frames.file("soundtrack.wav"), sound, error)) << error << output;
    EXPECT_EQ(sound.frames(), 10 * 1920);
}

// --fps N/D: the video's rate is exactly N/D, and each frame carries its own rounded span of
// sound, so K frames carry exactly round(K * 48000 * D / N) samples (exact in a PNG
// recording's soundtrack; a video's encoder pads its last packet).
TEST(VideoRecord, FpsGivesAnExactRateAndExactlyTheFramesSpanOfSound) {
    struct Case {
        const char* fps;
        const char* length;  // --frames or --duration
        long frames;
        AVRational rate;
        long samples;
        const char* said;
    } cases[] = {
        {"30", "--duration 3", 90, {30, 1}, 144000, "recording at 30 frames a second\n"},
        {"30000/1001",
         "--frames 20",
         20,
         {30000, 1001},
         32032,
         "recording at 30000/1001 frames a second\n"},
        {"24", "--frames 17", 17, {24, 1}, 34000, "recording at 24 frames a second\n"},
        {"24000/1001", "--duration 0.5", 12, {24000, 1001}, 24024, "at 24000/1001 frames"},
        {"25", "--frames 5", 5, {25, 1}, 9600, "recording at 25 frames a second (40 ms a frame)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        TempFolder data("video_fps");
        TempFolder frames("video_fps_frames");
        writeToneScene(data);
        const std::string options =
            std::string(" --batch --size 64x48 --fps ") + c.fps + " " + c.length + " --record ";
        const std::string path = data.file("scene.mp4");
        std::string output;
        ASSERT_EQ(runCommand("timeout 120 " + kBinary + " --data " + data.path() + options + path,
                             output),
                  0)
            << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        FileFacts facts;
        ASSERT_TRUE(readFacts(path, facts)) << output;
        EXPECT_EQ(facts.rate.num, c.rate.num);
        EXPECT_EQ(facts.rate.den, c.rate.den);
        expectRecording(facts, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, c.rate, 64, 48, c.frames);

        ASSERT_EQ(runCommand(
                      "timeout 120 " + kBinary + " --data " + data.path() + options + frames.path(),
                      output),
                  0)
            << output;
        EXPECT_TRUE(
            std::filesystem::exists(frames.file(FrameRecorder::frameFileName("", c.frames))));
        EXPECT_FALSE(
            std::filesystem::exists(frames.file(FrameRecorder::frameFileName("", c.frames + 1))));
        Sound sound;
        std::string error;
        ASSERT_TRUE(decodeSoundFile(frames.file("soundtrack.wav"), sound, error)) << error;
        EXPECT_EQ(sound.frames(), c.samples);
    }
}

// --crf, --preset and --speed reach the encoder: a lower CRF keeps more of the demo's detail
// in a larger file, and so does a faster preset or speed at the same CRF (it finds fewer of
// the savings); every file holds exactly the frames drawn, and the same options give the same
// bytes on every run.
TEST(VideoRecord, TheEncodersOptionsReachItAndKeepItsOutputTheSame) {
    const std::string demo = std::string(VELORIN_SOURCE_DIR) + "/demo/Data";
    TempFolder out("video_encoder_options");
    auto record = [&](const std::string& file, const std::string& options) {
        std::string output;
        EXPECT_EQ(runCommand("timeout 120 " + kBinary + " --data " + demo +
                                 " --batch --size 320x240 --fixed-step 40 --frames 20 " + options +
                                 " --record " + out.file(file),
                             output),
                  0)
            << output;
        FileFacts facts;
        EXPECT_TRUE(readFacts(out.file(file), facts)) << file;
        const bool vp9 = file.find(".webm") != std::string::npos;
        expectRecording(facts, vp9 ? AV_CODEC_ID_VP9 : AV_CODEC_ID_H264,
                        vp9 ? AV_CODEC_ID_OPUS : AV_CODEC_ID_AAC, {25, 1}, 320, 240, 20);
        return double(std::filesystem::file_size(out.file(file)));
    };
    struct Case {
        const char* type;
        const char* larger;
        const char* smaller;
        double factor;  // the larger file is more than `factor` times the smaller
    } cases[] = {
        {".mp4", "--crf 10", "--crf 40", 2},
        {".mkv", "--crf 23 --preset ultrafast", "--crf 23 --preset slower", 1},
        {".webm", "--crf 10", "--crf 55", 2},
        {".webm", "--crf 31 --speed 8", "--crf 31 --speed 2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.larger) + " against " + c.smaller);
        const double larger = record(std::string("larger") + c.type, c.larger);
        const double smaller = record(std::string("smaller") + c.type, c.smaller);
        // The sound is the same in both: the picture alone makes the difference.
        EXPECT_GT(larger, c.factor * smaller) << larger << " bytes against " << smaller;
    }
    for (const char* file : {"default.mp4", "again.mp4"}) record(file, "");
    EXPECT_TRUE(fileContents(out.file("default.mp4")) == fileContents(out.file("again.mp4")))
        << "the same frames and options, other bytes";
}

TEST(VideoRecord, AVideoThatCannotBeMadeOrWrittenFailsAndKeepsWhatWasWritten) {
    TempFolder data("video_record_fail");
    writeToneScene(data);
    std::string output;
    // No folder to put it in: refused before a window opens.
    EXPECT_EQ(runCommand(kBinary + " --data " + data.path() +
                             " --batch --frames 5 --record /nonexistent-velorin/a.mp4",
                         output),
              2)
        << output;
    EXPECT_NE(output.find("--record"), std::string::npos) << output;
    // A folder in the file's place.
    std::filesystem::create_directory(data.file("taken.mp4"));
    EXPECT_EQ(runCommand(kBinary + " --data " + data.path() + " --batch --frames 5 --record " +
                             data.file("taken.mp4"),
                         output),
              2)
        << output;
    // A full disk part way (the file-size limit makes writes fail as a full disk does): the
    // run fails with the reason, and the file plays up to the last frame written.
    const std::string path = data.file("full.mp4");
    int status =
        runCommand("trap '' XFSZ; ulimit -f 200; " + kBinary + " --data " + data.path() +
                       " --batch --size 640x480 --fixed-step 40 --frames 400 --record " + path,
                   output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("recording stopped"), std::string::npos) << output;
    EXPECT_EQ(output.find("frame 400/400"), std::string::npos) << output;
    FileFacts facts;
    ASSERT_TRUE(readFacts(path, facts)) << output;
    EXPECT_EQ(facts.videoStreams, 1);
    EXPECT_GT(facts.videoFrames, 0);
    EXPECT_LT(facts.videoFrames, 400);
    // The file ends at its last complete fragment: no picture in it is cut short.
    EXPECT_EQ(facts.refusedPackets, 0);
}

// Whatever keeps a recording from being made is said, with status 2, before the window
// opens: nothing is drawn and no file is left.
TEST(VideoRecord, RecordingsThatCannotBeMadeAreRefusedBeforeAnythingIsDrawn) {
    TempFolder data("video_record_refused");
    writeToneScene(data);
    struct Case {
        std::string arguments, says, file;
    };
    const Case cases[] = {
        {"--record /proc/velorin.mp4", "cannot create /proc/velorin.mp4", "/proc/velorin.mp4"},
        {"--record " + data.file("out.avi"), ".mp4, .mkv, .mov or .webm", data.file("out.avi")},
        {"--size 8192x8192 --record " + data.file("big.mp4"), "not 8192x8192",
         data.file("big.mp4")},
        {"--size 8192x8192 --record " + data.file("big.webm"), "not 8192x8192",
         data.file("big.webm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        EXPECT_EQ(runCommand(kBinary + " --data " + data.path() + " --batch --fixed-step 40 " +
                                 "--frames 5 " + c.arguments,
                             output),
                  2);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_EQ(output.find("recording at"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
    std::string usage;
    ASSERT_EQ(runCommand(kBinary + " --help", usage), 0);
    EXPECT_NE(usage.find(".mp4"), std::string::npos) << usage;
    EXPECT_NE(usage.find(".webm"), std::string::npos) << usage;
}

TEST(VideoRecord, ARunThatEndsBeforeItsFirstFrameSaysNothingWasRecorded) {
    TempFolder data("video_record_nothing");
    TempFolder frames("video_record_nothing_frames");
    data.write("script.txt", "scene stop;\n");
    for (const std::string& target : {data.file("none.mp4"), frames.path()}) {
        SCOPED_TRACE(target);
        std::string output;
        EXPECT_EQ(
            runCommand(kBinary + " --data " + data.path() +
                           " --batch --size 64x48 --fixed-step 40 --frames 5 --record " + target,
                       output),
            1);
        EXPECT_NE(output.find("nothing was recorded"), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(data.file("none.mp4")));
    EXPECT_TRUE(std::filesystem::is_empty(frames.path()));
}

// A soundtrack that cannot be written whole (here a full disk) fails the recording, and keeps
// the sound that reached the disk, with the sizes of what it holds.
TEST(VideoRecord, APngRecordingOnAFullDiskKeepsItsSoundAndFails) {
    TempFolder data("video_record_png_full");
    TempFolder frames("video_record_png_full_frames");
    writeToneScene(data);
    std::string output;
    int status = runCommand("trap '' XFSZ; ulimit -f 100; " + kBinary + " --data " + data.path() +
                                " --batch --size 64x48 --fixed-step 40 --frames 60 --record " +
                                frames.path(),
                            output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("recording stopped"), std::string::npos) << output;
    EXPECT_NE(output.find("soundtrack.wav"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(frames.file("frame000001.png")));
    Sound sound;
    std::string error;
    ASSERT_TRUE(decodeSoundFile(frames.file("soundtrack.wav"), sound, error)) << error << output;
    // All the file holds after its 80-byte header, in frames of 4 bytes.
    const auto bytes = std::filesystem::file_size(frames.file("soundtrack.wav"));
    EXPECT_GE(bytes, 40000u);
    EXPECT_EQ(sound.frames(), int64_t(bytes - 80) / 4);
}
}  // namespace

namespace {
// Live, the music goes to the sound device; a machine without one plays the scene silently,
// with nothing on stderr from the sound libraries.
TEST(LiveMusic, WithoutASoundDeviceTheScenePlaysSilentlyAndSaysNothing) {
    TempFolder data("live_music");
    writeToneScene(data);
    std::string output;
    ASSERT_EQ(runCommand(kBinary + " --data " + data.path() + " --batch --frames 30", output), 0)
        << output;
    EXPECT_EQ(output.find("ALSA"), std::string::npos) << output;
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
}
}  // namespace

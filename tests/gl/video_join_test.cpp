// --join OUT --sound WAV CHUNK...: videos recorded apart become one by stream copy, with the
// sound of the whole run encoded once; checked against the chunks (pictures) and against one
// recording of the whole run (sound, times, layout) with FFmpeg's own libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/sound_decoder.h"
#include "media/sound_file_writer.h"
#include "support/temp_folder.h"
#include "support/tone_scene.h"
#include "support/video_facts.h"
#include "support/video_frames.h"

namespace {
const std::string kBinary = VELORIN_BINARY;

// Records `frames` frames of the scene in `data` into `target` (a video file or a folder).
void record(const TempFolder& data, const std::string& options, int frames,
            const std::string& target, const std::string& size = "64x48") {
    std::string output;
    ASSERT_EQ(runCommand("timeout 120 " + kBinary + " --data " + data.path() + " --batch --size " +
                             size + " " + options + " --frames " + std::to_string(frames) +
                             " --record " + target,
                         output),
              0)
        << output;
}

int join(const std::string& arguments, std::string& output) {
    return runCommand("timeout 120 " + kBinary + " --join " + arguments, output);
}

// `sound` (interleaved stereo) as a WAV file of 32-bit float samples.
void writeFloatWav(const std::string& path, const std::vector<float>& sound) {
    std::ofstream file(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(sound.size() * 4);
    file.write("RIFF", 4);
    put32(36 + bytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(3);  // IEEE float
    put16(2);
    put32(48000);
    put32(48000 * 8);
    put16(8);
    put16(32);
    file.write("data", 4);
    put32(bytes);
    file.write(reinterpret_cast<const char*>(sound.data()), bytes);
}

bool holdsPartFile(const TempFolder& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename().string().find(".part-") != std::string::npos) return true;
    }
    return false;
}

// Three chunks (red, green, blue: each picture shows which chunk it came from) joined with the
// soundtrack of a PNG recording of the whole run: every picture of every chunk once, in order,
// decoded exactly as in its chunk; each chunk's first picture a keyframe; the times, the
// layout and the decoded sound those of one recording of the whole run.
TEST(VideoJoin, ChunksJoinIntoTheVideoOfOneRecording) {
    struct Case {
        const char* extension;
        const char* rate;
        AVRational exact;
        AVCodecID video, audio;
    };
    const Case cases[] = {
        {"mp4", "--fixed-step 40", {25, 1}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {"mkv", "--fps 24", {24, 1}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {"mov", "--fps 30000/1001", {30000, 1001}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {"webm", "--fixed-step 20", {50, 1}, AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS},
    };
    const int lengths[] = {10, 7, 8};
    const char* const colours[] = {"1, 0, 0", "0, 1, 0", "0, 0, 1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        TempFolder data("video_join");
        TempFolder frames("video_join_frames");
        const std::string extension = std::string(".") + c.extension;
        std::string chunks;
        VideoContents expected;
        for (int i = 0; i < 3; ++i) {
            writeToneScene(data, colours[i]);
            const std::string chunk = data.file("chunk" + std::to_string(i) + extension);
            record(data, c.rate, lengths[i], chunk);
            chunks += " " + chunk;
            VideoContents contents;
            ASSERT_TRUE(readContents(chunk, contents));
            ASSERT_EQ(contents.pictures.size(), std::size_t(lengths[i]));
            expected.planes.insert(expected.planes.end(), contents.planes.begin(),
                                   contents.planes.end());
            expected.keyPictures.insert(expected.keyPictures.end(), contents.keyPictures.begin(),
                                        contents.keyPictures.end());
        }
        record(data, c.rate, 25, data.file("whole" + extension));
        record(data, c.rate, 25, frames.path());

        const std::string out = data.file("joined" + extension);
        std::string output;
        ASSERT_EQ(join(out + " --sound " + frames.file("soundtrack.wav") + chunks, output), 0)
            << output;
        EXPECT_NE(output.find("joined 3 chunks, 25 frames"), std::string::npos) << output;
        FileFacts facts, wholeFacts;
        ASSERT_TRUE(readFacts(out, facts));
        ASSERT_TRUE(readFacts(data.file("whole" + extension), wholeFacts));
        expectRecording(facts, c.video, c.audio, c.exact, 64, 48, 25);
        EXPECT_EQ(facts.rate.num, c.exact.num);
        EXPECT_EQ(facts.rate.den, c.exact.den);
        EXPECT_EQ(facts.range, wholeFacts.range);
        EXPECT_EQ(facts.matrix, wholeFacts.matrix);

        VideoContents joined, whole;
        ASSERT_TRUE(readContents(out, joined));
        ASSERT_TRUE(readContents(data.file("whole" + extension), whole));
        ASSERT_EQ(joined.pictures.size(), 25u);
        EXPECT_TRUE(joined.planes == expected.planes) << "a picture changed in the copy";
        EXPECT_GT(joined.pictures[9][0], 200);
        EXPECT_GT(joined.pictures[10][1], 200);
        EXPECT_GT(joined.pictures[17][2], 200);
        EXPECT_EQ(joined.keyPictures, expected.keyPictures);
        EXPECT_TRUE(joined.keyPictures[0] && joined.keyPictures[10] && joined.keyPictures[17]);
        // Frame k at k / rate, as in the recording of the whole run (Matroska counts whole
        // milliseconds).
        ASSERT_EQ(joined.pictureTimes.size(), 25u);
        for (int k = 0; k < 25; ++k) {
            EXPECT_NEAR(joined.pictureTimes[k] - joined.pictureTimes[0],
                        double(k) * c.exact.den / c.exact.num, 0.0005)
                << k;
        }
        EXPECT_EQ(joined.pictureTimes, whole.pictureTimes);
        EXPECT_EQ(joined.soundPacketTimes, whole.soundPacketTimes);
        ASSERT_EQ(joined.sound.size(), whole.sound.size());
        EXPECT_TRUE(joined.sound == whole.sound) << "the sound differs from the recording's";
        EXPECT_EQ(facts.videoStart, wholeFacts.videoStart);
        EXPECT_EQ(facts.audioEnd, wholeFacts.audioEnd);
        EXPECT_FALSE(holdsPartFile(data));
    }
}

// The demo (music, and effects that carry over from frame to frame) rendered whole and as
// three --from ranges, its sound recorded alone in float: the join of the ranges has the
// whole recording's sound sample for sample, and its pictures differ from the whole's only by
// where keyframes fall.
TEST(VideoJoin, RangesOfTheDemoJoinIntoItsWholeRecording) {
    TempFolder out("video_join_demo");
    // Where a chunk's keyframe stands for the whole run's predicted frame, frames this small
    // fall to 37 dB at the default CRF 23 (to 41 at 16); at 1280x720 the default keeps 44 dB.
    const std::string run = "timeout 300 " + kBinary + " --data " +
                            std::string(VELORIN_SOURCE_DIR) +
                            "/demo/Data --batch --headless --size 160x120 --fps 30 ";
    const std::string video = run + "--crf 14 ";
    std::string output;
    ASSERT_EQ(runCommand(video + "--frames 60 --record " + out.file("whole.mp4"), output), 0)
        << output;
    ASSERT_EQ(
        runCommand(run + "--frames 60 --float-sound --record " + out.file("sound.wav"), output), 0)
        << output;
    std::string chunks;
    VideoContents expected;
    for (int first : {1, 21, 41}) {
        const std::string chunk = out.file("from" + std::to_string(first) + ".mp4");
        ASSERT_EQ(
            runCommand(video + "--from " + std::to_string(first) + " --frames 20 --record " + chunk,
                       output),
            0)
            << output;
        chunks += " " + chunk;
        VideoContents contents;
        ASSERT_TRUE(readContents(chunk, contents));
        expected.planes.insert(expected.planes.end(), contents.planes.begin(),
                               contents.planes.end());
    }
    const std::string joined = out.file("joined.mp4");
    ASSERT_EQ(join(joined + " --sound " + out.file("sound.wav") + chunks, output), 0) << output;
    EXPECT_EQ(output.find("samples"), std::string::npos) << "the sound is not the frames' span";

    VideoContents result, whole;
    ASSERT_TRUE(readContents(joined, result));
    ASSERT_TRUE(readContents(out.file("whole.mp4"), whole));
    ASSERT_EQ(result.pictures.size(), 60u);
    ASSERT_EQ(whole.pictures.size(), 60u);
    EXPECT_TRUE(result.planes == expected.planes);
    EXPECT_TRUE(result.keyPictures[0] && result.keyPictures[20] && result.keyPictures[40]);
    EXPECT_EQ(result.pictureTimes, whole.pictureTimes);
    ASSERT_EQ(result.sound.size(), whole.sound.size());
    EXPECT_TRUE(result.sound == whole.sound) << "the sound differs from the recording's";
    double quiet = 0;  // the largest sample: the demo's music is playing
    for (float v : whole.sound) quiet = std::max(quiet, double(std::fabs(v)));
    EXPECT_GT(quiet, 0.05);
    EXPECT_TRUE(result.planes[0] == whole.planes[0]) << "the first keyframe is the same";
    for (std::size_t k = 0; k < 60; ++k)
        EXPECT_GE(psnr(result.planes[k], whole.planes[k]), 40.0) << "frame " << k + 1;
}

// The soundtrack may differ from the frames' span by up to one frame's share (cut off, or made
// up with silence, and said); 16-bit and float soundtracks of the same samples give the same
// sound; without --sound the video has no sound stream. MP4 chunks join into an MKV.
TEST(VideoJoin, TheSoundtrackFitsTheFramesToWithinAFrame) {
    TempFolder data("video_join_sound");
    writeToneScene(data, "1, 1, 0");
    record(data, "--fixed-step 40", 10, data.file("a.mp4"));
    record(data, "--fixed-step 40", 15, data.file("b.mp4"));
    record(data, "--fixed-step 40", 25, data.file("whole.mp4"));
    for (int frames : {24, 25, 26}) {
        const std::string folder = data.file("png" + std::to_string(frames));
        std::filesystem::create_directory(folder);
        record(data, "--fixed-step 40", frames, folder);
    }
    Sound sound;
    std::string error;
    ASSERT_TRUE(decodeSoundFile(data.file("png25/soundtrack.wav"), sound, error)) << error;
    writeFloatWav(data.file("float25.wav"), sound.samples);
    VideoContents whole;
    ASSERT_TRUE(readContents(data.file("whole.mp4"), whole));

    struct Case {
        const char* soundtrack;
        const char* says;  // empty: says nothing of the sound
        bool sameSound;
    };
    const Case cases[] = {
        {"png25/soundtrack.wav", "", true},
        {"float25.wav", "", true},
        {"png26/soundtrack.wav", "1920 samples longer than the video", true},
        {"png24/soundtrack.wav", "1920 samples shorter than the video", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundtrack);
        const std::string out = data.file("joined.mp4");
        std::string output;
        ASSERT_EQ(join(out + " --sound " + data.file(c.soundtrack) + " " + data.file("a.mp4") +
                           " " + data.file("b.mp4"),
                       output),
                  0)
            << output;
        if (*c.says) {
            EXPECT_NE(output.find(c.says), std::string::npos) << output;
        } else {
            EXPECT_EQ(output.find("samples"), std::string::npos) << output;
        }
        FileFacts facts;
        ASSERT_TRUE(readFacts(out, facts));
        expectRecording(facts, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, {25, 1}, 64, 48, 25);
        VideoContents joined;
        ASSERT_TRUE(readContents(out, joined));
        ASSERT_EQ(joined.sound.size(), whole.sound.size());
        if (c.sameSound) {
            EXPECT_TRUE(joined.sound == whole.sound);
        } else {
            // The same up to the frames before the silence (and the encoder's overlap).
            const std::size_t before = (24 * 1920 - 3 * 1024) * 2;
            EXPECT_TRUE(std::equal(joined.sound.begin(), joined.sound.begin() + before,
                                   whole.sound.begin()));
            EXPECT_FALSE(joined.sound == whole.sound);
        }
    }
    std::string output;
    const std::string silent = data.file("silent.mkv");
    ASSERT_EQ(join(silent + " " + data.file("a.mp4") + " " + data.file("b.mp4"), output), 0)
        << output;
    FileFacts facts;
    ASSERT_TRUE(readFacts(silent, facts));
    EXPECT_EQ(facts.videoStreams, 1);
    EXPECT_EQ(facts.audioStreams, 0);
    EXPECT_EQ(facts.videoFrames, 25);
}

// A chunk or soundtrack that cannot make the video is refused by name with the reason, status
// 1; the file already under the output's name stays as it was, and no temporary file is left.
TEST(VideoJoin, ChunksAndSoundtracksThatCannotMakeTheVideoAreRefused) {
    TempFolder data("video_join_refused");
    writeToneScene(data, "1, 0, 0");
    record(data, "--fixed-step 40", 10, data.file("a.mp4"));
    record(data, "--fixed-step 40", 7, data.file("b.mp4"));
    record(data, "--fixed-step 40", 5, data.file("big.mp4"), "96x64");
    record(data, "--fixed-step 20", 5, data.file("fast.mp4"));
    record(data, "--fixed-step 40", 5, data.file("v.webm"));
    record(data, "--fixed-step 40", 10, data.file("a.mkv"));
    record(data, "--fixed-step 40", 60, data.file("long.mp4"));
    record(data, "--fixed-step 40", 60, data.file("long.mkv"));
    // Cut in the middle, as a copy that stopped half way leaves them.
    for (const char* name : {"long.mp4", "long.mkv"}) {
        const std::string whole = fileContents(data.file(name));
        data.write(std::string("cut-") + name, whole.substr(0, whole.size() / 2));
    }
    ASSERT_TRUE(copyWithoutPictures(data.file("a.mkv"), data.file("nokey.mkv"), {0}));
    ASSERT_TRUE(copyWithoutPictures(data.file("a.mkv"), data.file("gap.mkv"), {4}));
    data.write("notes.mp4", "not a video\n");
    // The soundtrack of a.mp4 + b.mp4 is 17 frames of 1920 samples; a frame more or less is
    // still theirs.
    std::string error;
    std::vector<float> sound((17 * 1920 + 1921) * 2, 0.25f);
    ASSERT_TRUE(writeSoundFile(data.file("long.wav"), sound.data(), 17 * 1920 + 1921, error));
    ASSERT_TRUE(writeSoundFile(data.file("short.wav"), sound.data(), 17 * 1920 - 1921, error));
    ASSERT_TRUE(writeSoundFile(data.file("mono.wav"), sound.data(), 17 * 1920, error, 44100, 1));
    ASSERT_TRUE(writeSoundFile(data.file("tune.flac"), sound.data(), 17 * 1920, error));

    const std::string a = data.file("a.mp4"), b = data.file("b.mp4");
    struct Case {
        std::string arguments, says;
    };
    const Case cases[] = {
        {a + " " + data.file("missing.mp4"),
         "cannot open the chunk " + data.file("missing.mp4") + ": No such file"},
        {a + " " + data.file("notes.mp4"),
         "chunk " + data.file("notes.mp4") + ": it is not a video"},
        {a + " " + data.file("tone.wav"), "is not a video the engine records"},
        {a + " " + data.file("big.mp4"),
         "big.mp4 does not match the first chunk (" + a + "): its size is 96x64, not 64x48"},
        {a + " " + data.file("fast.mp4"),
         "fast.mp4 does not match the first chunk (" + a + "): its rate is 50, not 25"},
        {data.file("a.mkv") + " " + data.file("v.webm"), "its codec is vp9, not h264"},
        {data.file("v.webm"), "the pictures are vp9, and a .mp4 video holds H.264"},
        {a + " " + data.file("cut-long.mp4"), "cut-long.mp4 cannot be joined: it is cut short"},
        {data.file("cut-long.mkv"), "cut-long.mkv cannot be joined: it is cut short"},
        {data.file("a.mkv") + " " + data.file("nokey.mkv"),
         "nokey.mkv does not start with a keyframe"},
        {data.file("a.mkv") + " " + data.file("gap.mkv"),
         "gap.mkv has a frame missing or doubled: its frame 5 is at 0.200 s, not at 0.160 s"},
        {"--sound " + data.file("long.wav") + " " + a + " " + b,
         "long.wav lasts 0.720 s, and the 17 frames of the video 0.680 s"},
        {"--sound " + data.file("short.wav") + " " + a + " " + b, "more than a frame apart"},
        {"--sound " + data.file("mono.wav") + " " + a,
         "must be a WAV file of stereo 48 kHz 16-bit or float samples, not pcm_s16le with 1 "
         "channels at 44100 Hz"},
        {"--sound " + data.file("tune.flac") + " " + a, "tune.flac must be a WAV file"},
        {"--sound " + data.file("missing.wav") + " " + a, "cannot open the soundtrack"},
    };
    const std::string out = data.file("out.mp4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        data.write("out.mp4", "the video made before\n");
        std::string output;
        EXPECT_EQ(join(out + " " + c.arguments, output), 1) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_TRUE(fileContents(out) == "the video made before\n") << "the older file changed";
        EXPECT_FALSE(holdsPartFile(data));
    }
    // The output is never one of its sources, which it would replace.
    std::string output;
    EXPECT_EQ(join(a + " " + a + " " + b, output), 1);
    EXPECT_NE(output.find("is the chunk"), std::string::npos) << output;
    FileFacts facts;
    ASSERT_TRUE(readFacts(a, facts));
    EXPECT_EQ(facts.videoFrames, 10);
    // No folder to put it in.
    EXPECT_EQ(join("/nonexistent-velorin/out.mp4 " + a, output), 1);
    EXPECT_NE(output.find("cannot create a file beside"), std::string::npos) << output;
}
}  // namespace

// Video files made by the writer, read back with FFmpeg's own libraries: streams, codecs,
// frame count, rate, sound length and the colours of the pictures.
#include "media/video_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/video_facts.h"

namespace {
// BGR rows bottom-up, each padded to 4 bytes, as the engine reads frames back from GL: the
// bottom half red, the top half blue.
int pitchOf(int width) {
    return (width * 3 + 3) & ~3;
}
std::vector<uint8_t> halvesPicture(int width, int height) {
    std::vector<uint8_t> pixels(std::size_t(pitchOf(width)) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[std::size_t(y) * pitchOf(width) + x * 3];
            bool bottom = y < height / 2;
            p[2] = bottom ? 220 : 20;
            p[1] = 20;
            p[0] = bottom ? 20 : 220;
        }
    }
    return pixels;
}

TEST(VideoWriter, FilesHaveTheirCodecsFramesRateAndSoundLength) {
    struct Case {
        const char* file;
        int stepMs;
        AVRational rate;
        AVCodecID video, audio;
    };
    const Case cases[] = {
        {"a.mp4", 16, {125, 2}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {"b.mkv", 40, {25, 1}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {"c.MOV", 40, {25, 1}, AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {"d.webm", 20, {50, 1}, AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS},
    };
    const int width = 96, height = 64, frames = 37;
    std::vector<uint8_t> picture = halvesPicture(width, height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder folder("video_writer");
        VideoSettings settings;
        settings.path = folder.file(c.file);
        settings.width = width;
        settings.height = height;
        settings.rateNumerator = 1000;
        settings.rateDenominator = c.stepMs;
        settings.audio = true;
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(settings, error)) << error;
        const int samplesPerFrame = 48 * c.stepMs;
        std::vector<float> tone(std::size_t(samplesPerFrame) * 2);
        for (int frame = 0; frame < frames; ++frame) {
            for (int i = 0; i < samplesPerFrame; ++i) {
                float v = 0.3f * std::sin(float(frame * samplesPerFrame + i) * 0.05f);
                tone[2 * i] = tone[2 * i + 1] = v;
            }
            ASSERT_TRUE(writer.writeFrame(picture.data(), pitchOf(width), tone.data(),
                                          samplesPerFrame, error))
                << error;
        }
        ASSERT_TRUE(writer.close(error)) << error;

        FileFacts facts;
        ASSERT_TRUE(readFacts(settings.path, facts));
        expectRecording(facts, c.video, c.audio, c.rate, width, height, frames);
        // Top row of the file is the last row read back: blue; the bottom row red.
        EXPECT_GT(facts.firstPixel[2], 180);
        EXPECT_LT(facts.firstPixel[0], 60);
        EXPECT_GT(facts.lastPixel[0], 180);
        EXPECT_LT(facts.lastPixel[2], 60);
    }
}

// A picture of one colour, with a white top row and a white bottom row when `edges`.
std::vector<uint8_t> framedPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                   bool edges = true) {
    std::vector<uint8_t> pixels(std::size_t(pitchOf(width)) * height);
    for (int y = 0; y < height; ++y) {
        bool edge = edges && (y == 0 || y == height - 1);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[std::size_t(y) * pitchOf(width) + x * 3];
            p[0] = edge ? 255 : b;
            p[1] = edge ? 255 : g;
            p[2] = edge ? 255 : r;
        }
    }
    return pixels;
}

VideoSettings settingsFor(const std::string& path, int width, int height, int stepMs, bool audio) {
    VideoSettings settings;
    settings.path = path;
    settings.width = width;
    settings.height = height;
    settings.rateNumerator = 1000;
    settings.rateDenominator = stepMs;
    settings.audio = audio;
    return settings;
}

TEST(VideoWriter, OddSizesLoseTheirRightColumnAndBottomRowAndSilentFilesHaveNoSound) {
    TempFolder folder("video_writer_odd");
    VideoSettings settings = settingsFor(folder.file("odd.mp4"), 33, 17, 40, false);
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(settings, error)) << error;
    std::vector<uint8_t> picture = framedPicture(33, 17, 0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(writer.writeFrame(picture.data(), pitchOf(33), nullptr, 0, error)) << error;
    }
    ASSERT_TRUE(writer.close(error)) << error;
    FileFacts facts;
    ASSERT_TRUE(readFacts(settings.path, facts));
    EXPECT_EQ(facts.width, 32);
    EXPECT_EQ(facts.height, 16);
    EXPECT_EQ(facts.videoFrames, 5);
    EXPECT_EQ(facts.audioStreams, 0);
    // The top row (white) is kept; the bottom one (white) is the row left out.
    EXPECT_GT(facts.firstPixel[1], 200) << int(facts.firstPixel[1]);
    EXPECT_LT(facts.lastPixel[1], 60) << int(facts.lastPixel[1]);
}

// Picture and sound in step at every rate: the picture starts at 0, a sound that begins at a
// frame is heard at that frame's time, and both end within one sound packet of each other.
// MP4 and MOV (in fragments) at steps of a second and more once failed inside the muxer.
TEST(VideoWriter, PictureAndSoundKeepTimeAtEveryStep) {
    struct Case {
        const char* file;
        int stepMs, frames, soundFrom;  // the sound starts at frame soundFrom (from 0)
        bool startsAtZero;              // .mkv moves both streams to start the AAC priming at 0
    };
    const Case cases[] = {
        {"short.mp4", 40, 30, 7, true},    {"second.mp4", 1000, 4, 1, true},
        {"ten.mov", 10000, 3, 1, true},    {"minute.mp4", 60000, 2, 1, true},
        {"second.mkv", 1000, 3, 1, false}, {"second.webm", 1000, 3, 1, true},
    };
    const int width = 64, height = 48;
    std::vector<uint8_t> picture = halvesPicture(width, height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder folder("video_writer_time");
        VideoSettings settings = settingsFor(folder.file(c.file), width, height, c.stepMs, true);
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(settings, error)) << error;
        const int samplesPerFrame = 48 * c.stepMs;
        std::vector<float> silence(std::size_t(samplesPerFrame) * 2, 0.0f);
        std::vector<float> tone(std::size_t(samplesPerFrame) * 2);
        for (int i = 0; i < samplesPerFrame; ++i) {
            tone[2 * i] = tone[2 * i + 1] = 0.5f * std::sin(float(i) * 0.2f + 1.0f);
        }
        for (int frame = 0; frame < c.frames; ++frame) {
            const float* sound = frame < c.soundFrom ? silence.data() : tone.data();
            ASSERT_TRUE(
                writer.writeFrame(picture.data(), pitchOf(width), sound, samplesPerFrame, error))
                << error;
        }
        ASSERT_TRUE(writer.close(error)) << error;

        FileFacts facts;
        ASSERT_TRUE(readFacts(settings.path, facts));
        EXPECT_EQ(facts.videoFrames, c.frames);
        EXPECT_EQ(facts.refusedPackets, 0);
        const double step = c.stepMs / 1000.0;
        if (c.startsAtZero) {
            EXPECT_NEAR(facts.videoStart, 0.0, 1e-6);
        }
        EXPECT_NEAR(facts.videoEnd - facts.videoStart, c.frames * step, 1e-6);
        EXPECT_NEAR(facts.audioOnset - facts.videoStart, c.soundFrom * step, 0.002);
        EXPECT_NEAR(facts.audioEnd, facts.videoEnd, 1024 / 48000.0 + 1e-6);
    }
}

// Players take the matrix from the stream, and assume BT.709 for HD sizes where it says none.
TEST(VideoWriter, ColoursAreTaggedAndComeBackThroughTheTaggedMatrix) {
    struct Case {
        const char* file;
        int width, height;
        AVColorSpace matrix;
    };
    const Case cases[] = {
        {"hd.mp4", 1280, 720, AVCOL_SPC_BT709},
        {"sd.mp4", 320, 240, AVCOL_SPC_SMPTE170M},
        {"hd.webm", 1280, 720, AVCOL_SPC_BT709},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder folder("video_writer_colour");
        VideoSettings settings = settingsFor(folder.file(c.file), c.width, c.height, 40, false);
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(settings, error)) << error;
        std::vector<uint8_t> red = framedPicture(c.width, c.height, 255, 0, 0, false);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(writer.writeFrame(red.data(), pitchOf(c.width), nullptr, 0, error));
        }
        ASSERT_TRUE(writer.close(error)) << error;
        FileFacts facts;
        ASSERT_TRUE(readFacts(settings.path, facts));
        EXPECT_EQ(facts.range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(facts.matrix, c.matrix);
        const bool hd = c.matrix == AVCOL_SPC_BT709;
        EXPECT_EQ(facts.primaries, hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M);
        EXPECT_EQ(facts.transfer, hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M);
        EXPECT_GE(facts.firstPixel[0], 250);
        EXPECT_LE(facts.firstPixel[1], 5);
        EXPECT_LE(facts.firstPixel[2], 5);
    }
}

TEST(VideoWriter, AFileThatCannotBeCreatedIsRefusedWithAReason) {
    VideoSettings settings;
    settings.path = "/nonexistent-folder/velorin.mp4";
    settings.width = 32;
    settings.height = 32;
    settings.rateNumerator = 25;
    VideoWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(settings, error));
    EXPECT_NE(error.find("/nonexistent-folder/velorin.mp4"), std::string::npos) << error;
    std::vector<uint8_t> picture(32 * 32 * 3);
    EXPECT_FALSE(writer.writeFrame(picture.data(), 32 * 3, nullptr, 0, error));
}

TEST(VideoWriter, KnowsItsFilesByExtension) {
    for (const char* yes : {"a.mp4", "b.MKV", "dir.x/c.mov", "d.webm"}) {
        EXPECT_TRUE(VideoWriter::isVideoFile(yes)) << yes;
    }
    for (const char* no : {"frames/", "a.png", "mp4", "dir.mp4/frames", "a.mp4.part"}) {
        EXPECT_FALSE(VideoWriter::isVideoFile(no)) << no;
    }
}
}  // namespace

namespace {
TEST(VideoWriter, RefusesFramesItsCodecCannotHold) {
    struct Case {
        const char* file;
        int width, height;
        bool fits;
    };
    const Case cases[] = {
        {"a.mp4", 8192, 4352, true},  {"a.mp4", 8192, 8192, false}, {"a.mov", 4352, 8192, true},
        {"a.mkv", 8192, 4354, false}, {"a.webm", 8192, 4352, true}, {"a.webm", 8192, 8192, false},
        {"a.mp4", 1, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        std::string error;
        EXPECT_EQ(VideoWriter::checkFrameSize(c.file, c.width, c.height, error), c.fits) << error;
        if (!c.fits) {
            EXPECT_NE(error.find(std::to_string(c.width) + "x" + std::to_string(c.height)),
                      std::string::npos)
                << error;
        }
    }
    TempFolder folder("video_writer_big");
    VideoWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(settingsFor(folder.file("big.mp4"), 8192, 8192, 40, false), error));
    EXPECT_FALSE(error.empty());
}

// A full disk part way: the writer says so, and the file ends at its last complete fragment,
// so every packet in it decodes.
TEST(VideoWriter, AFullDiskLeavesTheFileAtItsLastCompleteFragment) {
    TempFolder folder("video_writer_full");
    const std::string path = folder.file("full.mp4");
    const int width = 320, height = 240;
    // Noise costs many bytes a frame, so the limit falls inside a fragment.
    std::vector<uint8_t> noise(std::size_t(pitchOf(width)) * height);
    uint32_t seed = 1;
    auto makeNoise = [&] {
        for (uint8_t& byte : noise) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
    };
    makeNoise();
    std::vector<float> sound(1920 * 2, 0.25f);
    std::string error;
    long written = 0;
    bool failed = false;
    {
        FileSizeLimit limit(3 * 1024 * 1024 + 777);
        ASSERT_TRUE(limit.active());
        VideoWriter writer;
        ASSERT_TRUE(writer.open(settingsFor(path, width, height, 40, true), error)) << error;
        for (int frame = 0; frame < 400 && !failed; ++frame) {
            failed = !writer.writeFrame(noise.data(), pitchOf(width), sound.data(), 1920, error);
            // Fresh noise: no frame can be predicted from the one before, so every frame
            // costs as much.
            makeNoise();
        }
        written = writer.framesWritten();
        failed = !writer.close(error) || failed;
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(error.empty());
    FileFacts facts;
    ASSERT_TRUE(readFacts(path, facts));
    EXPECT_GT(facts.videoFrames, 0);
    EXPECT_LE(facts.videoFrames, written);
    EXPECT_EQ(facts.refusedPackets, 0);
}
}  // namespace

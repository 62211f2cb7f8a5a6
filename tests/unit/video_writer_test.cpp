// Video files made by the writer, read back with FFmpeg's own libraries: streams, codecs,
// frame count, rate, sound length and the colours of the pictures.
#include "media/video_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

TEST(VideoWriter, OddSizesLoseTheirLastPixelAndSilentFilesHaveNoSound) {
    TempFolder folder("video_writer_odd");
    VideoSettings settings;
    settings.path = folder.file("odd.mp4");
    settings.width = 33;
    settings.height = 17;
    settings.rateNumerator = 25;
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(settings, error)) << error;
    std::vector<uint8_t> picture = halvesPicture(33, 17);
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

// Video files made by the writer, read back with FFmpeg's own libraries: streams, codecs,
// frame count, rate, sound length and the colours of the pictures.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <string>
#include <vector>

#include "media/video_writer.h"
#include "support/temp_folder.h"

namespace {
struct FileFacts {
    int videoStreams = 0, audioStreams = 0;
    AVCodecID videoCodec = AV_CODEC_ID_NONE, audioCodec = AV_CODEC_ID_NONE;
    AVRational rate{0, 1};
    int width = 0, height = 0;
    long videoFrames = 0;
    double audioSeconds = 0;
    uint8_t firstPixel[3] = {0, 0, 0};  // RGB of the top-left pixel of the first picture
    uint8_t lastPixel[3] = {0, 0, 0};   // bottom-right
};

// Decodes the whole file: every video frame is counted, the audio's decoded samples summed.
bool readFacts(const std::string& path, FileFacts& facts) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    avformat_find_stream_info(format, nullptr);
    int videoIndex = -1, audioIndex = -1;
    AVCodecContext* decoders[2] = {nullptr, nullptr};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVCodecParameters* p = format->streams[i]->codecpar;
        int slot = -1;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++facts.videoStreams;
            facts.videoCodec = p->codec_id;
            facts.rate = format->streams[i]->avg_frame_rate;
            facts.width = p->width;
            facts.height = p->height;
            videoIndex = static_cast<int>(i);
            slot = 0;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++facts.audioStreams;
            facts.audioCodec = p->codec_id;
            audioIndex = static_cast<int>(i);
            slot = 1;
        }
        if (slot < 0) continue;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        decoders[slot] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[slot], p);
        avcodec_open2(decoders[slot], codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long audioSamples = 0;
    int audioRate = decoders[1] ? decoders[1]->sample_rate : 1;
    auto drain = [&](int slot) {
        while (avcodec_receive_frame(decoders[slot], frame) == 0) {
            if (slot == 1) {
                audioSamples += frame->nb_samples;
                continue;
            }
            // RGB of two corner pixels, through swscale.
            SwsContext* toRgb = sws_getContext(frame->width, frame->height,
                                               static_cast<AVPixelFormat>(frame->format),
                                               frame->width, frame->height, AV_PIX_FMT_RGB24,
                                               SWS_POINT, nullptr, nullptr, nullptr);
            std::vector<uint8_t> rgb(std::size_t(frame->width) * frame->height * 3);
            uint8_t* out[1] = {rgb.data()};
            int pitch[1] = {frame->width * 3};
            sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, out, pitch);
            sws_freeContext(toRgb);
            if (facts.videoFrames == 0) {
                for (int c = 0; c < 3; ++c) {
                    facts.firstPixel[c] = rgb[c];
                    facts.lastPixel[c] = rgb[rgb.size() - 3 + c];
                }
            }
            ++facts.videoFrames;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        int slot = packet->stream_index == videoIndex ? 0 : packet->stream_index == audioIndex ? 1 : -1;
        if (slot >= 0 && decoders[slot]) {
            avcodec_send_packet(decoders[slot], packet);
            drain(slot);
        }
        av_packet_unref(packet);
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (!decoders[slot]) continue;
        avcodec_send_packet(decoders[slot], nullptr);
        drain(slot);
        avcodec_free_context(&decoders[slot]);
    }
    facts.audioSeconds = double(audioSamples) / audioRate;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return true;
}

// RGBA rows bottom-up, as read back from GL: the bottom half red, the top half blue.
std::vector<uint8_t> halvesPicture(int width, int height) {
    std::vector<uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            bool bottom = y < height / 2;
            p[0] = bottom ? 220 : 20;
            p[1] = 20;
            p[2] = bottom ? 20 : 220;
            p[3] = 255;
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
            ASSERT_TRUE(writer.writeFrame(picture.data(), width * 4, tone.data(), samplesPerFrame,
                                          error))
                << error;
        }
        ASSERT_TRUE(writer.close(error)) << error;

        FileFacts facts;
        ASSERT_TRUE(readFacts(settings.path, facts));
        EXPECT_EQ(facts.videoStreams, 1);
        EXPECT_EQ(facts.audioStreams, 1);
        EXPECT_EQ(facts.videoCodec, c.video);
        EXPECT_EQ(facts.audioCodec, c.audio);
        EXPECT_EQ(facts.rate.num * c.rate.den, c.rate.num * facts.rate.den)
            << facts.rate.num << "/" << facts.rate.den;
        EXPECT_EQ(facts.width, width);
        EXPECT_EQ(facts.height, height);
        EXPECT_EQ(facts.videoFrames, frames);
        double videoSeconds = frames * c.stepMs / 1000.0;
        // Decoded sound may carry the encoder's priming samples and the padding of its last
        // block: at most two AAC blocks (1024 samples each) beyond the picture, never less.
        EXPECT_GE(facts.audioSeconds, videoSeconds - 0.001);
        EXPECT_LE(facts.audioSeconds, videoSeconds + 2 * 1024 / 48000.0) << facts.audioSeconds;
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
        ASSERT_TRUE(writer.writeFrame(picture.data(), 33 * 4, nullptr, 0, error)) << error;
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
    std::vector<uint8_t> picture(32 * 32 * 4);
    EXPECT_FALSE(writer.writeFrame(picture.data(), 32 * 4, nullptr, 0, error));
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

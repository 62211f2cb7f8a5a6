// What a video file holds, read back with FFmpeg's own libraries: its streams and codecs, the
// rate, size, colour tags and count of its pictures, when each stream starts and ends, the
// length of its sound and when it first sounds, two corner colours of its first picture, and
// how many packets the decoders refused.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

struct FileFacts {
    int videoStreams = 0, audioStreams = 0;
    AVCodecID videoCodec = AV_CODEC_ID_NONE, audioCodec = AV_CODEC_ID_NONE;
    AVRational rate{0, 1};
    int width = 0, height = 0;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    long videoFrames = 0;
    double audioSeconds = 0;
    // Seconds, from the packets' times: the first picture's, the end of the last picture, the
    // end of the last sound packet; and the time of the first decoded sample louder than 0.05
    // (-1: none).
    double videoStart = -1, videoEnd = 0, audioEnd = 0, audioOnset = -1;
    long refusedPackets = 0;            // packets cut short or refused by a decoder
    uint8_t firstPixel[3] = {0, 0, 0};  // RGB of the top-left pixel of the first picture
    uint8_t lastPixel[3] = {0, 0, 0};   // bottom-right
};

// The RGB a player shows: converted with the matrix and range the stream is tagged with, and
// where it is not tagged, with what players assume (BT.709 from 1280x720 up, BT.601 below).
inline std::vector<uint8_t> pictureAsPlayed(const AVFrame* frame) {
    SwsContext* toRgb = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    bool hd = frame->width >= 1280 || frame->height >= 720;
    int matrix = frame->colorspace == AVCOL_SPC_BT709         ? SWS_CS_ITU709
                 : frame->colorspace == AVCOL_SPC_UNSPECIFIED ? (hd ? SWS_CS_ITU709 : SWS_CS_ITU601)
                                                              : SWS_CS_ITU601;
    sws_setColorspaceDetails(toRgb, sws_getCoefficients(matrix),
                             frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> rgb(std::size_t(frame->width) * frame->height * 3);
    uint8_t* out[1] = {rgb.data()};
    int pitch[1] = {frame->width * 3};
    sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, out, pitch);
    sws_freeContext(toRgb);
    return rgb;
}

// Reads the file's first picture stream and first sound stream through their decoders:
// `onPacket(slot, packet, sent)` for each of their packets in file order (slot 0 the picture,
// 1 the sound; `sent` what the decoder said to it), `onFrame(slot, frame)` for each decoded
// frame, the decoders flushed at the end. False when the file cannot be opened.
template <class OnPacket, class OnFrame>
bool decodeStreams(const std::string& path, AVFormatContext*& format, int indices[2],
                   OnPacket onPacket, OnFrame onFrame) {
    av_log_set_level(AV_LOG_QUIET);  // a file cut short on purpose is read to its last frame
    format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    avformat_find_stream_info(format, nullptr);
    AVCodecContext* decoders[2] = {nullptr, nullptr};
    indices[0] = indices[1] = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVCodecParameters* p = format->streams[i]->codecpar;
        int slot = p->codec_type == AVMEDIA_TYPE_VIDEO   ? 0
                   : p->codec_type == AVMEDIA_TYPE_AUDIO ? 1
                                                         : -1;
        if (slot < 0 || decoders[slot]) continue;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        decoders[slot] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[slot], p);
        decoders[slot]->pkt_timebase = format->streams[i]->time_base;
        avcodec_open2(decoders[slot], codec, nullptr);
        indices[slot] = static_cast<int>(i);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&](int slot) {
        while (avcodec_receive_frame(decoders[slot], frame) == 0) onFrame(slot, frame);
    };
    while (av_read_frame(format, packet) >= 0) {
        const int slot = packet->stream_index == indices[0]   ? 0
                         : packet->stream_index == indices[1] ? 1
                                                              : -1;
        if (slot >= 0) {
            onPacket(slot, packet, avcodec_send_packet(decoders[slot], packet));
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
    av_frame_free(&frame);
    av_packet_free(&packet);
    return true;
}

// Decodes the whole file: every video frame is counted, the audio's decoded samples summed.
inline bool readFacts(const std::string& path, FileFacts& facts) {
    AVFormatContext* format = nullptr;
    int indices[2];
    long audioSamples = 0;
    int audioRate = 1;
    auto seconds = [&](int64_t time, int slot) {
        return time == AV_NOPTS_VALUE ? 0.0
                                      : time * av_q2d(format->streams[indices[slot]]->time_base);
    };
    auto onPacket = [&](int slot, const AVPacket* packet, int sent) {
        if (slot == 0 && facts.videoStart < 0) facts.videoStart = seconds(packet->pts, 0);
        double& end = slot == 0 ? facts.videoEnd : facts.audioEnd;
        end = std::max(end, seconds(packet->pts + packet->duration, slot));
        if (sent < 0 || (packet->flags & AV_PKT_FLAG_CORRUPT)) ++facts.refusedPackets;
    };
    auto onFrame = [&](int slot, const AVFrame* frame) {
        if (slot == 1) {
            audioRate = frame->sample_rate;
            bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
            bool isFloat =
                frame->format == AV_SAMPLE_FMT_FLT || frame->format == AV_SAMPLE_FMT_FLTP;
            int step = planar ? 1 : frame->ch_layout.nb_channels;
            const float* left = reinterpret_cast<const float*>(frame->extended_data[0]);
            for (int i = 0; isFloat && facts.audioOnset < 0 && i < frame->nb_samples; ++i) {
                if (std::fabs(left[i * step]) > 0.05f)
                    facts.audioOnset = seconds(frame->pts, 1) + double(i) / audioRate;
            }
            audioSamples += frame->nb_samples;
            return;
        }
        if (facts.videoFrames == 0) {
            std::vector<uint8_t> rgb = pictureAsPlayed(frame);
            for (int c = 0; c < 3; ++c) {
                facts.firstPixel[c] = rgb[c];
                facts.lastPixel[c] = rgb[rgb.size() - 3 + c];
            }
        }
        ++facts.videoFrames;
    };
    if (!decodeStreams(path, format, indices, onPacket, onFrame)) return false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) ++facts.videoStreams;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO) ++facts.audioStreams;
    }
    if (indices[0] >= 0) {
        const AVCodecParameters* p = format->streams[indices[0]]->codecpar;
        facts.videoCodec = p->codec_id;
        facts.rate = format->streams[indices[0]]->avg_frame_rate;
        facts.width = p->width;
        facts.height = p->height;
        facts.range = p->color_range;
        facts.matrix = p->color_space;
        facts.primaries = p->color_primaries;
        facts.transfer = p->color_trc;
    }
    if (indices[1] >= 0) {
        facts.audioCodec = format->streams[indices[1]]->codecpar->codec_id;
        audioRate = format->streams[indices[1]]->codecpar->sample_rate;
    }
    facts.audioSeconds = double(audioSamples) / std::max(1, audioRate);
    avformat_close_input(&format);
    return true;
}

// What a finished recording must hold: one picture stream and one sound stream of these codecs,
// `frames` pictures of `width` x `height` at `rate`, and sound as long as the pictures (decoded
// sound may carry the encoder's priming samples and the padding of its last block: at most
// two AAC blocks of 1024 samples beyond the pictures, never less).
inline void expectRecording(const FileFacts& facts, AVCodecID video, AVCodecID audio,
                            AVRational rate, int width, int height, long frames) {
    EXPECT_EQ(facts.videoStreams, 1);
    EXPECT_EQ(facts.audioStreams, 1);
    EXPECT_EQ(facts.videoCodec, video);
    EXPECT_EQ(facts.audioCodec, audio);
    EXPECT_EQ(facts.rate.num * rate.den, rate.num * facts.rate.den)
        << facts.rate.num << "/" << facts.rate.den;
    EXPECT_EQ(facts.width, width);
    EXPECT_EQ(facts.height, height);
    EXPECT_EQ(facts.videoFrames, frames);
    double seconds = double(frames) * rate.den / rate.num;
    EXPECT_GE(facts.audioSeconds, seconds - 0.001);
    EXPECT_LE(facts.audioSeconds, seconds + 2 * 1024 / 48000.0) << facts.audioSeconds;
    EXPECT_EQ(facts.refusedPackets, 0);
}

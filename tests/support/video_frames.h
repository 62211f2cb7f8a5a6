// A video file's streams read back in full with FFmpeg's own libraries, to compare files with
// each other: every decoded picture (as the player shows it, and as decoded), every decoded
// sound sample, and
// the times and key flags of the picture packets. Also a remuxer that leaves picture packets
// out, to make damaged chunks.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/video_facts.h"

// The peak signal-to-noise ratio of `picture` against `reference` (decoded planes), in dB over
// every sample of every plane, as video encoders count it; 99 for equal pictures.
inline double psnr(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& reference) {
    double error = 0;
    for (std::size_t i = 0; i < reference.size() && i < picture.size(); ++i) {
        const double d = double(picture[i]) - reference[i];
        error += d * d;
    }
    error /= double(std::max<std::size_t>(1, reference.size()));
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / error);
}

struct VideoContents {
    std::vector<std::vector<uint8_t>> pictures;  // RGB, in showing order
    std::vector<std::vector<uint8_t>> planes;    // the same as decoded: Y, then U, then V
    std::vector<float> sound;                    // every decoded sample, channels interleaved
    std::vector<double> pictureTimes;            // seconds, per picture packet in file order
    std::vector<bool> keyPictures;               // per picture packet
    std::vector<int64_t> soundPacketTimes;       // in the sound stream's time base
};

// False when the file cannot be opened.
inline bool readContents(const std::string& path, VideoContents& contents) {
    AVFormatContext* format = nullptr;
    int indices[2];
    auto onPacket = [&](int slot, const AVPacket* packet, int) {
        if (slot == 0) {
            contents.pictureTimes.push_back(packet->pts *
                                            av_q2d(format->streams[indices[0]]->time_base));
            contents.keyPictures.push_back(packet->flags & AV_PKT_FLAG_KEY);
        } else {
            contents.soundPacketTimes.push_back(packet->pts);
        }
    };
    auto onFrame = [&](int slot, const AVFrame* frame) {
        if (slot == 0) {
            contents.pictures.push_back(pictureAsPlayed(frame));
            std::vector<uint8_t> planes;
            for (int plane = 0; plane < 3; ++plane) {
                const int shift = plane == 0 ? 0 : 1;  // yuv420p
                const int width = (frame->width + shift) >> shift;
                const int height = (frame->height + shift) >> shift;
                for (int y = 0; y < height; ++y) {
                    const uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
                    planes.insert(planes.end(), row, row + width);
                }
            }
            contents.planes.push_back(std::move(planes));
            return;
        }
        const int channels = frame->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
        for (int i = 0; i < frame->nb_samples; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float* data =
                    reinterpret_cast<const float*>(frame->extended_data[planar ? c : 0]);
                contents.sound.push_back(data[planar ? i : i * channels + c]);
            }
        }
    };
    if (!decodeStreams(path, format, indices, onPacket, onFrame)) return false;
    avformat_close_input(&format);
    return true;
}

// Copies the file `from` into `to` (same container), stream for stream, leaving out the picture
// packets numbered (from 0) in `dropped`. False when a step fails.
inline bool copyWithoutPictures(const std::string& from, const std::string& to,
                                const std::set<int>& dropped) {
    AVFormatContext* in = nullptr;
    AVFormatContext* out = nullptr;
    if (avformat_open_input(&in, from.c_str(), nullptr, nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, nullptr, to.c_str()) >= 0;
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) >= 0;
        if (ok) stream->time_base = in->streams[i]->time_base;
    }
    ok = ok && avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    int picture = 0;
    while (ok && av_read_frame(in, packet) >= 0) {
        const bool isPicture =
            in->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        const bool keep = !isPicture || dropped.count(picture) == 0;
        if (isPicture) ++picture;
        if (keep) {
            av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base,
                                 out->streams[packet->stream_index]->time_base);
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
        av_packet_unref(packet);
    }
    ok = ok && av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

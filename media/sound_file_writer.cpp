// One encoder per extension; samples go through libswresample into the encoder's own sample
// format, rate and channel count, and out in the encoder's frame size (1024 frames for the
// codecs that take any size).
#include "media/sound_file_writer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "media/ffmpeg_support.h"
#include "media/sound.h"

namespace {

struct EncoderChoice {
    const char* extension;
    const char* encoder;
};

constexpr EncoderChoice kEncoders[] = {
    {"flac", "flac"}, {"ogg", "libvorbis"}, {"opus", "libopus"},
    {"mp3", "libmp3lame"}, {"wav", "pcm_s16le"},
};

const AVCodec* encoderFor(const std::string& path) {
    std::string extension = lowerExtension(path);
    for (const EncoderChoice& choice : kEncoders) {
        if (extension == choice.extension) return avcodec_find_encoder_by_name(choice.encoder);
    }
    return nullptr;
}

struct EncodeState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpen = false;

    ~EncodeState() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        if (format && fileOpen) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

bool encode(EncodeState& state, AVStream* stream, AVFrame* frame) {
    return encodeIntoFile(state.codec, frame, stream, state.format, state.packet) == 0;
}

}  // namespace

bool canWriteSoundFile(const std::string& path) {
    return encoderFor(path) && av_guess_format(nullptr, path.c_str(), nullptr);
}

bool writeSoundFile(const std::string& path, const float* stereo, int64_t frames,
                    std::string& error, int outputRate, int outputChannels) {
    const AVCodec* encoder = encoderFor(path);
    if (!encoder) {
        error = "no encoder for " + path;
        return false;
    }
    EncodeState state;
    if (avformat_alloc_output_context2(&state.format, nullptr, nullptr, path.c_str()) < 0) {
        error = "no container for " + path;
        return false;
    }
    AVStream* stream = avformat_new_stream(state.format, nullptr);
    state.codec = avcodec_alloc_context3(encoder);
    if (!stream || !state.codec) {
        error = "out of memory";
        return false;
    }
    state.codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    state.codec->sample_rate = outputRate;
    av_channel_layout_default(&state.codec->ch_layout, outputChannels == 1 ? 1 : 2);
    state.codec->bit_rate = 96000;
    // The same samples make the same file (no random stream serial, no encoder version tag).
    state.codec->flags |= AV_CODEC_FLAG_BITEXACT;
    state.format->flags |= AVFMT_FLAG_BITEXACT;
    state.codec->time_base = AVRational{1, outputRate};
    if (state.format->oformat->flags & AVFMT_GLOBALHEADER)
        state.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(state.codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, state.codec) < 0) {
        error = std::string("cannot open the ") + encoder->name + " encoder";
        return false;
    }
    stream->time_base = state.codec->time_base;

    AVChannelLayout input = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&state.resampler, &state.codec->ch_layout, state.codec->sample_fmt,
                            outputRate, &input, AV_SAMPLE_FMT_FLT, kSoundRate, 0, nullptr) < 0 ||
        swr_init(state.resampler) < 0) {
        error = "cannot convert the samples";
        return false;
    }
    if (avio_open(&state.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = "cannot create " + path;
        return false;
    }
    state.fileOpen = true;
    if (avformat_write_header(state.format, nullptr) < 0) {
        error = "cannot write the header of " + path;
        return false;
    }

    const int frameSize = state.codec->frame_size > 0 ? state.codec->frame_size : 1024;
    state.frame = av_frame_alloc();
    state.packet = av_packet_alloc();
    state.frame->nb_samples = frameSize;
    state.frame->format = state.codec->sample_fmt;
    state.frame->sample_rate = outputRate;
    av_channel_layout_copy(&state.frame->ch_layout, &state.codec->ch_layout);
    if (av_frame_get_buffer(state.frame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    // Everything is converted into a FIFO first, then taken out in whole encoder frames; only
    // the last one may be short (padded with silence for encoders of a fixed frame size).
    AVAudioFifo* fifo = av_audio_fifo_alloc(state.codec->sample_fmt,
                                            state.codec->ch_layout.nb_channels, frameSize);
    if (!fifo) {
        error = "out of memory";
        return false;
    }
    constexpr int kPiece = 4096;
    uint8_t** converted = nullptr;
    const int room = swr_get_out_samples(state.resampler, kPiece) + 64;
    bool ok = av_samples_alloc_array_and_samples(&converted, nullptr,
                                                 state.codec->ch_layout.nb_channels, room,
                                                 state.codec->sample_fmt, 0) >= 0;
    for (int64_t fed = 0; ok;) {
        const bool draining = fed >= frames;
        const int piece = draining ? 0 : static_cast<int>(std::min<int64_t>(frames - fed, kPiece));
        const uint8_t* in = reinterpret_cast<const uint8_t*>(stereo + fed * kSoundChannels);
        int made = swr_convert(state.resampler, converted, room, draining ? nullptr : &in, piece);
        fed += piece;
        ok = made >= 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), made) ==
                              made;
        if (draining && made <= 0) break;
    }
    if (converted) av_freep(&converted[0]);
    av_freep(&converted);

    int64_t pts = 0;
    while (ok && av_audio_fifo_size(fifo) > 0) {
        ok = av_frame_make_writable(state.frame) >= 0;
        if (!ok) break;
        int taken = av_audio_fifo_read(fifo, reinterpret_cast<void**>(state.frame->data),
                                       frameSize);
        int samples = taken;
        if (taken < frameSize && state.codec->frame_size > 0 &&
            !(encoder->capabilities &
              (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME))) {
            av_samples_set_silence(state.frame->data, taken, frameSize - taken,
                                   state.codec->ch_layout.nb_channels, state.codec->sample_fmt);
            samples = frameSize;
        }
        state.frame->nb_samples = samples;
        state.frame->pts = pts;
        pts += samples;
        ok = taken > 0 && encode(state, stream, state.frame);
        state.frame->nb_samples = frameSize;
    }
    av_audio_fifo_free(fifo);
    ok = ok && encode(state, stream, nullptr) && av_write_trailer(state.format) == 0;
    if (!ok) error = "cannot encode " + path;
    return ok;
}

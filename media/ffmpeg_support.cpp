/*
 * Holds small FFmpeg helpers and a sound encoder that turns interleaved stereo float samples into
 * packets in a container. Samples pass through the resampler into a FIFO, are cut there into
 * frames of the encoder's size, and leave through encodeIntoFile, which drains the codec into the
 * muxer. The encoder is opened first, then written to in pieces, then finished once. The
 * container's header has to be written between open and the first write, since packets go straight
 * to the muxer.
 */
#include "media/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "media/sound.h"
#include "platform/report.h"

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A dot before the last slash belongs to a folder: "Out.MP4" gives "mp4", "a.b/clip" and "clip."
// give an empty string.
std::string lowerExtension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The level is fixed by the first call, so verbosity has to be set before it; later changes have
// no effect here.
void useFfmpegLogLevel() {
    static std::once_flag once;
    std::call_once(once,
                   [] { av_log_set_level(platform::isVerbose() ? AV_LOG_ERROR : AV_LOG_QUIET); });
}

bool setFfmpegOption(void* object, const char* name, const std::string& value, std::string& error) {
    int result = av_opt_set(object, name, value.c_str(), 0);
    if (result < 0) {
        error =
            std::string("the option ") + name + "=" + value + " is refused: " + ffmpegError(result);
        return false;
    }
    return true;
}

// Returns 0 or a negative FFmpeg code. A null frame flushes the codec. The shift counts in the
// codec's time base because it is added before rescaling: at 1/48000, a shift of 48000 moves the
// packets by one second.
int encodeIntoFile(AVCodecContext* codec, AVFrame* frame, AVStream* stream, AVFormatContext* format,
                   AVPacket* packet, int64_t shift) {
    int result = avcodec_send_frame(codec, frame);
    // Flushing an encoder that was flushed already is no failure.
    if (result < 0 && !(frame == nullptr && result == AVERROR_EOF)) return result;
    for (;;) {
        result = avcodec_receive_packet(codec, packet);
        // EAGAIN means the codec wants another frame first, EOF that a flush has delivered its
        // last packet.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        result = av_interleaved_write_frame(format, packet);
        if (result < 0) return result;
    }
}

// Also cleans up after an open that failed halfway. The converted samples are one block behind an
// array of channel pointers, hence two frees, block first. The stream belongs to the format
// context and is not freed here.
SoundEncoder::~SoundEncoder() {
    if (converted_) av_freep(&converted_[0]);
    av_freep(&converted_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    if (fifo_) av_audio_fifo_free(fifo_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
}

bool SoundEncoder::open(AVFormatContext* format, const AVCodec* encoder, int rate, int channels,
                        int64_t bitRate, bool bitExact, std::string& error) {
    format_ = format;
    stream_ = avformat_new_stream(format, nullptr);
    codec_ = avcodec_alloc_context3(encoder);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!stream_ || !codec_ || !frame_ || !packet_) {
        error = "out of memory";
        return false;
    }
    AVCodecContext* c = codec_;
    // The encoder's first listed format is the fallback; in the loop below the last float format
    // listed wins.
    c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // Float input where the encoder takes it: no rounding on the way.
    for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) c->sample_fmt = *f;
    }
    c->sample_rate = rate;
    // Any channel count other than 1 becomes stereo.
    av_channel_layout_default(&c->ch_layout, channels == 1 ? 1 : 2);
    c->bit_rate = bitRate;
    // One tick per sample, so timestamps are plain sample counts.
    c->time_base = AVRational{1, rate};
    // The same samples make the same file (no random stream serial, no encoder version tag).
    if (bitExact) c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(c, encoder, nullptr);
    if (result >= 0) result = avcodec_parameters_from_context(stream_->codecpar, c);
    if (result < 0) {
        error =
            std::string("cannot start the ") + encoder->name + " encoder: " + ffmpegError(result);
        return false;
    }
    stream_->time_base = c->time_base;

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler_, &c->ch_layout, c->sample_fmt, rate, &stereo,
                            AV_SAMPLE_FMT_FLT, kSoundRate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        error = "cannot convert the sound for its encoder";
        return false;
    }
    // A frame size of 0 means the encoder takes any number of samples, and 1024 is then just a
    // working size. Only an encoder with a fixed size that accepts no short last frame needs
    // padding.
    frameSize_ = c->frame_size > 0 ? c->frame_size : 1024;
    padLastFrame_ =
        c->frame_size > 0 && !(encoder->capabilities &
                               (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME));
    fifo_ = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, frameSize_ * 2);
    frame_->nb_samples = frameSize_;
    frame_->format = c->sample_fmt;
    frame_->sample_rate = rate;
    if (!fifo_ || av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout) < 0 ||
        av_frame_get_buffer(frame_, 0) < 0) {
        error = "out of memory";
        return false;
    }
    return true;
}

// Grows only, and drops the old contents. The room is zeroed before allocating so that a failure
// never leaves a size without a buffer.
bool SoundEncoder::reserveConverted(int frames) {
    if (frames <= convertedRoom_) return true;
    if (converted_) av_freep(&converted_[0]);
    av_freep(&converted_);
    convertedRoom_ = 0;
    if (av_samples_alloc_array_and_samples(&converted_, nullptr, codec_->ch_layout.nb_channels,
                                           frames, codec_->sample_fmt, 0) < 0) {
        converted_ = nullptr;
        return false;
    }
    convertedRoom_ = frames;
    return true;
}

// Works in bounded pieces: 10000 frames go in as 4096, 4096 and 1808. Full frames are encoded
// after each piece, so less than one frame stays in the FIFO.
int SoundEncoder::write(const float* stereo, int64_t frames) {
    constexpr int kPiece = 4096;
    for (int64_t fed = 0; fed < frames;) {
        const int piece = static_cast<int>(std::min<int64_t>(frames - fed, kPiece));
        const float* samples = stereo + fed * kSoundChannels;
        const float* end = samples + piece * kSoundChannels;
        // A NaN would spread through the resampler's filter into its neighbours. The input is
        // const, so the piece is copied before its NaNs become silence.
        if (std::any_of(samples, end, [](float v) { return std::isnan(v); })) {
            scrubbed_.assign(samples, end);
            for (float& v : scrubbed_) v = std::isnan(v) ? 0.0f : v;
            samples = scrubbed_.data();
        }
        // The estimate is an upper bound that includes samples the resampler still holds.
        if (!reserveConverted(swr_get_out_samples(resampler_, piece))) return AVERROR(ENOMEM);
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
        int made = swr_convert(resampler_, converted_, convertedRoom_, in, piece);
        if (made < 0) return made;
        if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), made) < made) {
            return AVERROR(ENOMEM);
        }
        fed += piece;
        int result = encodeFrames(false);
        if (result < 0) return result;
    }
    return 0;
}

int SoundEncoder::finish() {
    // The resampler's tail: what it holds back to convert rates.
    for (;;) {
        int room = swr_get_out_samples(resampler_, 0);
        if (room <= 0) break;
        if (!reserveConverted(room)) return AVERROR(ENOMEM);
        int made = swr_convert(resampler_, converted_, convertedRoom_, nullptr, 0);
        if (made < 0) return made;
        // The estimate can stay above zero once the resampler is drained, so an empty result ends
        // the loop too.
        if (made == 0) break;
        if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), made) < made) {
            return AVERROR(ENOMEM);
        }
    }
    int result = encodeFrames(true);
    if (result < 0) return result;
    return encodeIntoFile(codec_, nullptr, stream_, format_, packet_, shift_);
}

// With 2500 samples waiting and frames of 1024, two frames are encoded and 452 samples stay. When
// all is set, those 452 go out as well, padded to 1024 or as a short frame.
int SoundEncoder::encodeFrames(bool all) {
    while (av_audio_fifo_size(fifo_) >= frameSize_ || (all && av_audio_fifo_size(fifo_) > 0)) {
        // The encoder may still hold a reference to the previous frame's buffer, so it must not be
        // overwritten in place.
        if (av_frame_make_writable(frame_) < 0) return AVERROR(ENOMEM);
        int taken = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), frameSize_);
        // The FIFO is not empty here; accepting a read of nothing would loop forever.
        if (taken <= 0) return AVERROR_BUG;
        int samples = taken;
        if (taken < frameSize_ && padLastFrame_) {
            av_samples_set_silence(frame_->data, taken, frameSize_ - taken,
                                   codec_->ch_layout.nb_channels, codec_->sample_fmt);
            samples = frameSize_;
        }
        frame_->nb_samples = samples;
        frame_->pts = nextPts_;
        nextPts_ += samples;
        int result = encodeIntoFile(codec_, frame_, stream_, format_, packet_, shift_);
        // Restores the full size, which the next av_frame_make_writable uses if it has to allocate
        // a new buffer.
        frame_->nb_samples = frameSize_;
        if (result < 0) return result;
    }
    return 0;
}

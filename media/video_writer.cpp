#include "media/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "media/ffmpeg_support.h"

namespace {
// One encoder with its stream.
struct Track {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    int64_t nextPts = 0;
    ~Track() {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};
}  // namespace

struct VideoWriter::State {
    VideoSettings settings;
    AVFormatContext* format = nullptr;
    Track video, audio;
    bool hasAudio = false;
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    AVAudioFifo* fifo = nullptr;  // samples in the encoder's format, waiting for a whole frame
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    bool failed = false;
    bool closed = false;
    long frames = 0;

    // The sound of a frame in the encoder's sample format, kept from frame to frame.
    uint8_t** converted = nullptr;
    int convertedFrames = 0;

    ~State() {
        freeConverted();
        sws_freeContext(scale);
        swr_free(&resample);
        if (fifo) av_audio_fifo_free(fifo);
        av_packet_free(&packet);
        if (format) {
            if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    void freeConverted() {
        if (!converted) return;
        av_freep(&converted[0]);
        av_freep(&converted);
        convertedFrames = 0;
    }

    // Room for `frames` converted frames, made anew only when a frame brings more.
    bool reserveConverted(int frames) {
        if (frames <= convertedFrames) return true;
        freeConverted();
        int lineSize = 0;
        if (av_samples_alloc_array_and_samples(&converted, &lineSize, 2, frames,
                                               audio.codec->sample_fmt, 0) < 0) {
            converted = nullptr;
            return false;
        }
        convertedFrames = frames;
        return true;
    }

    // Sends `frame` (null to flush) and writes every packet the encoder gives back.
    bool encode(Track& track, AVFrame* frame, std::string& error) {
        int result = encodeIntoFile(track.codec, frame, track.stream, format, packet);
        if (result < 0) error = "cannot encode or write: " + ffmpegError(result);
        return result >= 0;
    }

    bool openVideo(bool webm, std::string& error) {
        const AVCodec* codec = webm ? avcodec_find_encoder_by_name("libvpx-vp9")
                                    : avcodec_find_encoder_by_name("libx264");
        if (!codec) codec = avcodec_find_encoder(webm ? AV_CODEC_ID_VP9 : AV_CODEC_ID_H264);
        if (!codec) {
            error = std::string("no ") + (webm ? "VP9" : "H.264") + " encoder in this FFmpeg";
            return false;
        }
        video.stream = avformat_new_stream(format, nullptr);
        video.codec = avcodec_alloc_context3(codec);
        if (!video.stream || !video.codec) {
            error = "out of memory";
            return false;
        }
        AVCodecContext* c = video.codec;
        c->width = settings.width & ~1;
        c->height = settings.height & ~1;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = AVRational{settings.rateDenominator, settings.rateNumerator};
        c->framerate = AVRational{settings.rateNumerator, settings.rateDenominator};
        c->gop_size = 250;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (webm) {
            // Constant quality, tuned for speed: a recording must not be much slower than a run.
            av_opt_set(c->priv_data, "crf", "31", 0);
            av_opt_set(c->priv_data, "b", "0", 0);
            av_opt_set(c->priv_data, "deadline", "realtime", 0);
            av_opt_set(c->priv_data, "cpu-used", "8", 0);
            av_opt_set(c->priv_data, "row-mt", "1", 0);
            c->bit_rate = 0;
        } else {
            av_opt_set(c->priv_data, "crf", "18", 0);
            av_opt_set(c->priv_data, "preset", "superfast", 0);
        }
        int result = avcodec_open2(c, codec, nullptr);
        if (result < 0) {
            error = "cannot start the video encoder: " + ffmpegError(result);
            return false;
        }
        avcodec_parameters_from_context(video.stream->codecpar, c);
        video.stream->time_base = c->time_base;
        video.stream->avg_frame_rate = c->framerate;
        video.frame = av_frame_alloc();
        video.frame->format = c->pix_fmt;
        video.frame->width = c->width;
        video.frame->height = c->height;
        if (av_frame_get_buffer(video.frame, 0) < 0) {
            error = "out of memory";
            return false;
        }
        scale = sws_getContext(c->width, c->height, AV_PIX_FMT_BGR24, c->width, c->height,
                               AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) {
            error = "cannot convert the frames to yuv420p";
            return false;
        }
        return true;
    }

    bool openAudio(bool webm, std::string& error) {
        const AVCodec* codec =
            webm ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec && webm) codec = avcodec_find_encoder(AV_CODEC_ID_OPUS);
        if (!codec) {
            error = std::string("no ") + (webm ? "Opus" : "AAC") + " encoder in this FFmpeg";
            return false;
        }
        audio.stream = avformat_new_stream(format, nullptr);
        audio.codec = avcodec_alloc_context3(codec);
        if (!audio.stream || !audio.codec) {
            error = "out of memory";
            return false;
        }
        AVCodecContext* c = audio.codec;
        c->sample_rate = settings.sampleRate;
        av_channel_layout_default(&c->ch_layout, 2);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        // Prefer float input where the encoder takes it.
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
            if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) c->sample_fmt = *f;
        }
        c->bit_rate = 192000;
        c->time_base = AVRational{1, settings.sampleRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int result = avcodec_open2(c, codec, nullptr);
        if (result < 0) {
            error = "cannot start the audio encoder: " + ffmpegError(result);
            return false;
        }
        avcodec_parameters_from_context(audio.stream->codecpar, c);
        audio.stream->time_base = c->time_base;
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        result = swr_alloc_set_opts2(&resample, &c->ch_layout, c->sample_fmt, c->sample_rate,
                                     &stereo, AV_SAMPLE_FMT_FLT, settings.sampleRate, 0, nullptr);
        if (result < 0 || swr_init(resample) < 0) {
            error = "cannot convert the sound for its encoder";
            return false;
        }
        fifo = av_audio_fifo_alloc(c->sample_fmt, 2, 4096);
        audio.frame = av_frame_alloc();
        if (!fifo || !audio.frame) {
            error = "out of memory";
            return false;
        }
        hasAudio = true;
        return true;
    }

    // Encodes whole encoder frames from the fifo; with `all`, the last partial one too.
    bool drainAudio(bool all, std::string& error) {
        int frameSize = audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= frameSize || (all && av_audio_fifo_size(fifo) > 0)) {
            int count = std::min(frameSize, av_audio_fifo_size(fifo));
            av_frame_unref(audio.frame);
            audio.frame->nb_samples = count;
            audio.frame->format = audio.codec->sample_fmt;
            audio.frame->sample_rate = audio.codec->sample_rate;
            av_channel_layout_copy(&audio.frame->ch_layout, &audio.codec->ch_layout);
            if (av_frame_get_buffer(audio.frame, 0) < 0) {
                error = "out of memory";
                return false;
            }
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(audio.frame->data), count);
            audio.frame->pts = audio.nextPts;
            audio.nextPts += count;
            if (!encode(audio, audio.frame, error)) return false;
        }
        return true;
    }
};

bool VideoWriter::isVideoFile(const std::string& path) {
    std::string extension = lowerExtension(path);
    return extension == "mp4" || extension == "mkv" || extension == "mov" || extension == "webm";
}

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() {
    std::string ignored;
    close(ignored);
}

bool VideoWriter::open(const VideoSettings& settings, std::string& error) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.settings = settings;
    if (settings.width < 2 || settings.height < 2 || settings.rateNumerator <= 0 ||
        settings.rateDenominator <= 0) {
        error = "bad frame size or rate";
        state_.reset();
        return false;
    }
    std::string extension = lowerExtension(settings.path);
    bool webm = extension == "webm";
    const char* formatName = webm                 ? "webm"
                             : extension == "mkv" ? "matroska"
                             : extension == "mov" ? "mov"
                                                  : "mp4";
    av_log_set_level(AV_LOG_ERROR);
    if (avformat_alloc_output_context2(&s.format, nullptr, formatName, settings.path.c_str()) < 0 ||
        !s.format) {
        error = "cannot make a " + extension + " file";
        state_.reset();
        return false;
    }
    s.packet = av_packet_alloc();
    if (!s.packet || !s.openVideo(webm, error) || (settings.audio && !s.openAudio(webm, error))) {
        state_.reset();
        return false;
    }
    int result = avio_open(&s.format->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = "cannot create " + settings.path + ": " + ffmpegError(result);
        state_.reset();
        return false;
    }
    // MP4 and MOV keep their index at the end, which a full disk never lets out: written in
    // fragments of at most a second, each complete in itself, a file cut short still plays up
    // to its last whole fragment. Matroska and WebM are laid out that way already.
    AVDictionary* options = nullptr;
    if (extension == "mp4" || extension == "mov") {
        av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
    }
    result = avformat_write_header(s.format, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = "cannot write the header of " + settings.path + ": " + ffmpegError(result);
        state_.reset();
        std::remove(settings.path.c_str());
        return false;
    }
    s.headerWritten = true;
    return true;
}

bool VideoWriter::writeFrame(const uint8_t* bgr, int pitch, const float* audio, int audioFrames,
                             std::string& error) {
    if (!state_ || state_->failed || state_->closed) {
        error = "the video is not open";
        return false;
    }
    State& s = *state_;
    if (av_frame_make_writable(s.video.frame) < 0) {
        error = "out of memory";
        s.failed = true;
        return false;
    }
    // Rows arrive bottom-up: start at the last row and step backwards.
    const uint8_t* source[1] = {bgr +
                                static_cast<std::ptrdiff_t>(s.video.codec->height - 1) * pitch};
    int sourcePitch[1] = {-pitch};
    sws_scale(s.scale, source, sourcePitch, 0, s.video.codec->height, s.video.frame->data,
              s.video.frame->linesize);
    s.video.frame->pts = s.video.nextPts++;
    if (!s.encode(s.video, s.video.frame, error)) {
        s.failed = true;
        return false;
    }
    if (s.hasAudio && audio && audioFrames > 0) {
        // Same rate in and out: the conversion is only of layout and sample format.
        if (!s.reserveConverted(audioFrames)) {
            error = "out of memory";
            s.failed = true;
            return false;
        }
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(audio)};
        int count = swr_convert(s.resample, s.converted, audioFrames, in, audioFrames);
        bool ok = count >= 0 && av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(s.converted),
                                                    count) >= count;
        if (!ok) {
            error = "cannot queue the sound";
            s.failed = true;
            return false;
        }
        if (!s.drainAudio(false, error)) {
            s.failed = true;
            return false;
        }
    }
    // Writes are buffered: a full disk shows in the buffer's error once it is flushed.
    if (s.format->pb && s.format->pb->error < 0) {
        error = "cannot write " + s.settings.path + ": " + ffmpegError(s.format->pb->error);
        s.failed = true;
        return false;
    }
    ++s.frames;
    return true;
}

bool VideoWriter::close(std::string& error) {
    if (!state_ || state_->closed) return true;
    State& s = *state_;
    s.closed = true;
    bool ok = true;
    std::string first;
    // A failed encoder is not flushed again, but the trailer still goes out so that what was
    // written plays.
    if (!s.failed) {
        if (s.hasAudio && !s.drainAudio(true, first)) ok = false;
        if (ok && !s.encode(s.video, nullptr, first)) ok = false;
        if (ok && s.hasAudio && !s.encode(s.audio, nullptr, first)) ok = false;
    }
    if (s.headerWritten) {
        int result = av_write_trailer(s.format);
        if (result < 0 && ok) {
            ok = false;
            first = "cannot finish " + s.settings.path + ": " + ffmpegError(result);
        }
    }
    if (s.format && s.format->pb) {
        if (s.format->pb->error < 0 && ok) {
            ok = false;
            first = "cannot write " + s.settings.path + ": " + ffmpegError(s.format->pb->error);
        }
        avio_closep(&s.format->pb);
    }
    if (!ok) error = first;
    return ok;
}

long VideoWriter::framesWritten() const {
    return state_ ? state_->frames : 0;
}

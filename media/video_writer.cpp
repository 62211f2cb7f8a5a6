#include "media/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "media/ffmpeg_support.h"
#include "platform/file_replace.h"
#include "platform/process.h"

namespace {
struct Container {
    const char* extension;
    bool vp9;         // VP9 and Opus; otherwise H.264 and AAC
    bool fragmented;  // written as MP4 fragments
};

constexpr Container kContainers[] = {
    {"mp4", false, true},
    {"mkv", false, false},
    {"mov", false, true},
    {"webm", true, false},
};

const Container* containerOf(const std::string& path) {
    std::string extension = lowerExtension(path);
    for (const Container& c : kContainers) {
        if (extension == c.extension) return &c;
    }
    return nullptr;
}

// x264's presets, fastest first, each with the frames it looks ahead (its rc-lookahead).
struct X264Preset {
    const char* name;
    int lookahead;
};
constexpr X264Preset kX264Presets[] = {
    {"ultrafast", 0}, {"superfast", 0}, {"veryfast", 10}, {"faster", 20},   {"fast", 30},
    {"medium", 40},   {"slow", 50},     {"slower", 60},   {"veryslow", 60}, {"placebo", 60},
};

// The defaults, chosen by measuring the bundled demo (README, "Rendering a scene to a
// video"): CRF 23, as x264 and FFmpeg have it, on veryfast with two frames of look-ahead for
// the macroblock tree. That is under a third of the work of FFmpeg's default (medium) and,
// without B-frames, no larger at the same CRF: a longer look-ahead spends more on the frames
// that others refer to, and a slower preset more on detail, both making the file larger at
// the same CRF.
constexpr int kDefaultH264Crf = 23;
constexpr const char* kDefaultH264Preset = "veryfast";
constexpr int kDefaultH264Lookahead = 2;
// VP9 in libvpx's real-time mode: the good-quality mode is many times slower than a run.
constexpr int kDefaultVp9Crf = 31;
constexpr int kDefaultVp9Speed = 8;

// Level 6.2 of H.264, the highest: 139264 macroblocks a frame. VP9's level 6.2: 35651584
// samples, and 16384 on an edge.
constexpr long kMostH264Blocks = 139264;
constexpr long kMostVp9Pixels = 35651584;
constexpr int kLongestVp9Edge = 16384;

// The frames the encoder may hold (its threads' and its look-ahead's), as pixels: a few dozen
// frames of 1920x1080, fewer of larger ones, so a recording's memory does not grow with the
// machine or the preset.
constexpr long kEncoderPixelBudget = 71303168;

long framesWithinBudget(int width, int height) {
    const long pixels = std::max(1L, long(width) * height);
    return std::max(1L, kEncoderPixelBudget / pixels);
}

// The renderer needs most of the processors (a software rasteriser uses them all): the
// encoder takes a quarter of those the process may use, at least 2 (x264 gives the same
// picture from 2 threads up, see openVideo) and at most 4, which keep up with any frame
// rate the engine draws at; fewer for large frames.
int encoderThreads(int width, int height) {
    const long wanted = std::clamp(long(platform::usableProcessors()) / 4, 2L, 4L);
    return static_cast<int>(std::min(wanted, framesWithinBudget(width, height)));
}

const X264Preset* findX264Preset(const std::string& name) {
    for (const X264Preset& preset : kX264Presets) {
        if (name == preset.name) return &preset;
    }
    return nullptr;
}

bool isHdSize(int width, int height) {
    return width >= 1280 || height >= 720;
}
}  // namespace

struct VideoWriter::State {
    VideoSettings settings;
    const Container* container = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* videoStream = nullptr;
    AVCodecContext* video = nullptr;
    AVFrame* picture = nullptr;
    int64_t nextPts = 0;
    std::unique_ptr<SoundEncoder> sound;
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    bool failed = false;
    bool closed = false;
    long frames = 0;
    // Fragments: frames since the last cut, how many make a fragment, where the last complete
    // one ends in the file (0: none yet), and whether the index has gone out.
    long framesInFragment = 0;
    long framesPerFragment = 1;
    int64_t wholeEnd = 0;
    bool indexWritten = false;

    ~State() {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&video);
        sound.reset();
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    bool fail(std::string& error, const std::string& why) {
        error = why;
        failed = true;
        return false;
    }

    // The encoder's private options for the settings' quality, given or default.
    std::vector<std::pair<std::string, std::string>> encoderOptions(int threads) const {
        const VideoQuality& quality = settings.quality;
        if (container->vp9) {
            // Constant quality in real time, frames never held back, rows in parallel.
            return {
                {"crf", std::to_string(quality.crf >= 0 ? quality.crf : kDefaultVp9Crf)},
                {"deadline", "realtime"},
                {"cpu-used", std::to_string(quality.speed >= 0 ? quality.speed : kDefaultVp9Speed)},
                {"row-mt", "1"},
                {"lag-in-frames", "0"}};
        }
        const X264Preset* preset =
            findX264Preset(quality.preset.empty() ? kDefaultH264Preset : quality.preset);
        // A preset that is named keeps its own look-ahead, within the frame budget.
        const long lookahead = std::min<long>(
            quality.preset.empty() ? kDefaultH264Lookahead : preset->lookahead,
            std::max(0L, framesWithinBudget(settings.width, settings.height) - threads));
        // The same picture whatever the thread count (2 and up): the look-ahead on one thread,
        // and a motion search reach between frames in flight that does not follow it.
        return {{"preset", preset->name},
                {"crf", std::to_string(quality.crf >= 0 ? quality.crf : kDefaultH264Crf)},
                {"rc-lookahead", std::to_string(lookahead)},
                {"x264-params", "lookahead-threads=1:mvrange-thread=128"}};
    }

    bool openVideo(std::string& error) {
        const bool vp9 = container->vp9;
        const AVCodec* codec = avcodec_find_encoder_by_name(vp9 ? "libvpx-vp9" : "libx264");
        if (!codec) {
            error = std::string("no ") +
                    (vp9 ? "VP9 encoder (libvpx-vp9)" : "H.264 encoder (libx264)") +
                    " in this FFmpeg";
            return false;
        }
        videoStream = avformat_new_stream(format, nullptr);
        video = avcodec_alloc_context3(codec);
        if (!videoStream || !video) {
            error = "out of memory";
            return false;
        }
        AVCodecContext* c = video;
        c->width = settings.width & ~1;
        c->height = settings.height & ~1;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = AVRational{settings.rateDenominator, settings.rateNumerator};
        c->framerate = AVRational{settings.rateNumerator, settings.rateDenominator};
        c->gop_size = 250;
        c->max_b_frames = 0;
        c->thread_count = encoderThreads(c->width, c->height);
        const bool hd = isHdSize(c->width, c->height);
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        c->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
        c->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
        if (vp9) c->bit_rate = 0;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        for (const auto& [name, value] : encoderOptions(c->thread_count)) {
            if (!setFfmpegOption(c->priv_data, name.c_str(), value.c_str(), error)) return false;
        }
        int result = avcodec_open2(c, codec, nullptr);
        if (result >= 0) result = avcodec_parameters_from_context(videoStream->codecpar, c);
        if (result < 0) {
            error = "cannot start the video encoder: " + ffmpegError(result);
            return false;
        }
        videoStream->time_base = c->time_base;
        videoStream->avg_frame_rate = c->framerate;
        picture = av_frame_alloc();
        if (!picture) {
            error = "out of memory";
            return false;
        }
        picture->format = c->pix_fmt;
        picture->width = c->width;
        picture->height = c->height;
        picture->color_range = c->color_range;
        picture->colorspace = c->colorspace;
        picture->color_primaries = c->color_primaries;
        picture->color_trc = c->color_trc;
        if (av_frame_get_buffer(picture, 0) < 0) {
            error = "out of memory";
            return false;
        }
        // Full-range RGB in, limited-range YUV out, with the matrix the stream is tagged with.
        const AVPixelFormat source = settings.channels == 4 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
        scale = sws_getContext(c->width, c->height, source, c->width, c->height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!scale ||
            sws_setColorspaceDetails(scale, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_ITU601), 0, 0,
                                     1 << 16, 1 << 16) < 0) {
            error = "cannot convert the frames to yuv420p";
            return false;
        }
        return true;
    }

    bool openAudio(std::string& error) {
        const bool opus = container->vp9;
        const AVCodec* codec =
            opus ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) {
            error = std::string("no ") + (opus ? "Opus encoder (libopus)" : "AAC encoder") +
                    " in this FFmpeg";
            return false;
        }
        sound = std::make_unique<SoundEncoder>();
        if (!sound->open(format, codec, settings.sampleRate, 2, 192000, false, error)) return false;
        // WebM carries Opus's priming as the track's CodecDelay, which readers take off every
        // packet's time: the packets go in with times from 0, or the priming would be taken
        // off twice and the sound would run ahead of the picture.
        if (opus) sound->shiftPackets(sound->codec()->initial_padding);
        return true;
    }

    // The codec parameters of pictures encoded elsewhere, as they are, at the writer's rate.
    bool copyVideo(const AVCodecParameters* copied, std::string& error) {
        const AVCodecID wanted = container->vp9 ? AV_CODEC_ID_VP9 : AV_CODEC_ID_H264;
        if (copied->codec_type != AVMEDIA_TYPE_VIDEO || copied->codec_id != wanted) {
            error = std::string("the pictures are ") + avcodec_get_name(copied->codec_id) +
                    ", and a ." + container->extension + " video holds " +
                    (container->vp9 ? "VP9" : "H.264");
            return false;
        }
        videoStream = avformat_new_stream(format, nullptr);
        if (!videoStream || avcodec_parameters_copy(videoStream->codecpar, copied) < 0) {
            error = "out of memory";
            return false;
        }
        // The tag is the source container's word for the codec; the muxer picks its own.
        videoStream->codecpar->codec_tag = 0;
        videoStream->time_base = AVRational{settings.rateDenominator, settings.rateNumerator};
        videoStream->avg_frame_rate = AVRational{settings.rateNumerator, settings.rateDenominator};
        return true;
    }

    // After a frame's picture went out (`result`, 0 or an FFmpeg error code): its sound, the
    // check of the file's buffer, and the fragment's cut once it holds enough frames.
    bool finishFrame(int result, const float* audio, int audioFrames, std::string& error) {
        if (result >= 0 && sound && audio && audioFrames > 0)
            result = sound->write(audio, audioFrames);
        if (result < 0) return fail(error, "cannot encode or write: " + ffmpegError(result));
        // Writes are buffered: a full disk shows in the buffer's error once it is flushed.
        if (format->pb->error < 0) {
            return fail(error,
                        "cannot write " + settings.path + ": " + ffmpegError(format->pb->error));
        }
        ++frames;
        if (container->fragmented && ++framesInFragment >= framesPerFragment && !cutFragment(error))
            return false;
        return true;
    }

    // Muxer options: MP4 and MOV in fragments that the writer cuts itself, behind an index
    // written with the first fragment (so that it knows where each stream starts and can
    // write their edit lists).
    AVDictionary* muxerOptions() const {
        AVDictionary* options = nullptr;
        if (container->fragmented) {
            av_dict_set(&options, "movflags",
                        "+frag_custom+empty_moov+delay_moov+default_base_moof", 0);
        }
        return options;
    }

    // Ends the fragment in the making once every stream has a packet in it. The first cut
    // only writes the index; the fragment follows with a second one.
    bool cutFragment(std::string& error) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (format->streams[i]->nb_frames == 0) return true;
        }
        int result = av_write_frame(format, nullptr);
        if (result >= 0 && !indexWritten) result = av_write_frame(format, nullptr);
        indexWritten = true;
        if (result < 0)
            return fail(error, "cannot write " + settings.path + ": " + ffmpegError(result));
        avio_flush(format->pb);
        if (format->pb->error < 0) {
            return fail(error,
                        "cannot write " + settings.path + ": " + ffmpegError(format->pb->error));
        }
        wholeEnd = avio_tell(format->pb);
        framesInFragment = 0;
        return true;
    }
};

bool VideoWriter::isVideoFile(const std::string& path) {
    return containerOf(path) != nullptr;
}

const char* VideoWriter::videoExtensions() {
    return ".mp4, .mkv, .mov or .webm";
}

bool VideoWriter::checkFrameSize(const std::string& path, int width, int height,
                                 std::string& error) {
    const Container* container = containerOf(path);
    if (!container) return true;
    const long w = width & ~1, h = height & ~1;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (w < 2 || h < 2) {
        error = "a video frame of " + size + " is too small";
        return false;
    }
    if (container->vp9 && (w * h > kMostVp9Pixels || w > kLongestVp9Edge || h > kLongestVp9Edge)) {
        error = "a VP9 video holds at most " + std::to_string(kMostVp9Pixels) +
                " pixels a frame (such as 8192x4352), not " + size;
        return false;
    }
    if (!container->vp9 && ((w + 15) / 16) * ((h + 15) / 16) > kMostH264Blocks) {
        error = "an H.264 video holds at most " + std::to_string(kMostH264Blocks) +
                " blocks of 16x16 pixels a frame (such as 8192x4352), not " + size;
        return false;
    }
    return true;
}

const EncoderChoices* VideoWriter::encoderChoicesOf(const std::string& path) {
    const Container* container = containerOf(path);
    if (!container) return nullptr;
    return container->vp9 ? &kVp9Encoder : &kH264Encoder;
}

bool VideoWriter::isX264Preset(const std::string& name) {
    return findX264Preset(name) != nullptr;
}

const char* VideoWriter::x264Presets() {
    return "ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow or "
           "placebo";
}

bool VideoWriter::checkQuality(const std::string& path, const VideoQuality& quality,
                               std::string& error) {
    const EncoderChoices* choices = encoderChoicesOf(path);
    if (!choices) {
        error =
            path + " is not a video file: its name must end in " + std::string(videoExtensions());
        return false;
    }
    const std::string video = choices->video;
    if (quality.crf > choices->mostCrf || quality.crf < -1) {
        error = video + " takes a CRF from 0 to " + std::to_string(choices->mostCrf) + ", not " +
                std::to_string(quality.crf);
        return false;
    }
    if (!quality.preset.empty() && !choices->presets) {
        error = video + " has no preset; it takes a speed from 0 to " +
                std::to_string(choices->mostSpeed);
        return false;
    }
    if (!quality.preset.empty() && !isX264Preset(quality.preset)) {
        error = "the preset of " + video + " is " + x264Presets() + ", not " + quality.preset;
        return false;
    }
    if (quality.speed >= 0 && choices->mostSpeed == 0) {
        error = video + " has no speed; it takes a preset (" + x264Presets() + ")";
        return false;
    }
    if (quality.speed > choices->mostSpeed || quality.speed < -1) {
        error = video + " takes a speed from 0 to " + std::to_string(choices->mostSpeed) +
                ", not " + std::to_string(quality.speed);
        return false;
    }
    return true;
}

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() {
    std::string ignored;
    close(ignored);
}

bool VideoWriter::open(const VideoSettings& settings, std::string& error) {
    return openStreams(settings, nullptr, error);
}

bool VideoWriter::openForPackets(const VideoSettings& settings, const AVCodecParameters* video,
                                 std::string& error) {
    return openStreams(settings, video, error);
}

bool VideoWriter::openStreams(const VideoSettings& settings, const AVCodecParameters* copied,
                              std::string& error) {
    state_.reset();
    useFfmpegLogLevel();
    auto state = std::make_unique<State>();
    State& s = *state;
    s.settings = settings;
    s.container = containerOf(settings.path);
    if (!s.container) {
        error = settings.path + " is not a video file: its name must end in " +
                std::string(videoExtensions());
        return false;
    }
    if (settings.channels != 3 && settings.channels != 4) {
        error = "frames must have 3 or 4 bytes a pixel";
        return false;
    }
    if (settings.rateNumerator <= 0 || settings.rateDenominator <= 0) {
        error = "bad frame rate";
        return false;
    }
    if ((!copied && !checkFrameSize(settings.path, settings.width, settings.height, error)) ||
        !checkQuality(settings.path, settings.quality, error))
        return false;
    s.framesPerFragment = std::max(1, settings.rateNumerator / settings.rateDenominator);
    int result = avformat_alloc_output_context2(&s.format, nullptr, nullptr, settings.path.c_str());
    if (result < 0 || !s.format) {
        error = "cannot make " + settings.path + ": " + ffmpegError(result);
        return false;
    }
    s.packet = av_packet_alloc();
    if (!s.packet) {
        error = "out of memory";
        return false;
    }
    if (!(copied ? s.copyVideo(copied, error) : s.openVideo(error)) ||
        (settings.audio && !s.openAudio(error)))
        return false;
    result = avio_open(&s.format->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = "cannot create " + settings.path + ": " + ffmpegError(result);
        return false;
    }
    AVDictionary* options = s.muxerOptions();
    result = avformat_write_header(s.format, &options);
    // What the muxer leaves in the dictionary is what it did not know.
    if (result >= 0 && av_dict_count(options) > 0) result = AVERROR_OPTION_NOT_FOUND;
    av_dict_free(&options);
    if (result < 0) {
        error = "cannot write the header of " + settings.path + ": " + ffmpegError(result);
        avio_closep(&s.format->pb);
        std::remove(settings.path.c_str());
        return false;
    }
    s.headerWritten = true;
    state_ = std::move(state);
    return true;
}

bool VideoWriter::writeFrame(const uint8_t* bgr, int pitch, const float* audio, int audioFrames,
                             std::string& error) {
    if (!state_ || state_->failed || state_->closed || !state_->video) {
        error = "the video is not open";
        return false;
    }
    State& s = *state_;
    if (av_frame_make_writable(s.picture) < 0) return s.fail(error, "out of memory");
    // Rows arrive bottom-up: start at the top row and step backwards; an odd height leaves
    // out the bottom row (the first one that arrives).
    const uint8_t* source[1] = {bgr + static_cast<std::ptrdiff_t>(s.settings.height - 1) * pitch};
    int sourcePitch[1] = {-pitch};
    sws_scale(s.scale, source, sourcePitch, 0, s.video->height, s.picture->data,
              s.picture->linesize);
    s.picture->pts = s.nextPts++;
    int result = encodeIntoFile(s.video, s.picture, s.videoStream, s.format, s.packet);
    return s.finishFrame(result, audio, audioFrames, error);
}

bool VideoWriter::writePacket(AVPacket* picture, const float* audio, int audioFrames,
                              std::string& error) {
    if (!state_ || state_->failed || state_->closed || state_->video) {
        error = "the video is not open";
        return false;
    }
    State& s = *state_;
    // No B-frames: every picture is shown as it is decoded, one frame after the one before.
    picture->pts = picture->dts = s.nextPts++;
    picture->duration = 1;
    picture->pos = -1;
    picture->stream_index = s.videoStream->index;
    av_packet_rescale_ts(picture, AVRational{s.settings.rateDenominator, s.settings.rateNumerator},
                         s.videoStream->time_base);
    int result = av_interleaved_write_frame(s.format, picture);
    return s.finishFrame(result, audio, audioFrames, error);
}

bool VideoWriter::close(std::string& error) {
    if (!state_ || state_->closed) return true;
    State& s = *state_;
    s.closed = true;
    std::string first;
    // A failed encoder is not flushed again; a file that failed is cut back below.
    bool ok = !s.failed;
    if (!ok) first = "a frame before the end could not be written";
    if (ok) {
        int result =
            s.video ? encodeIntoFile(s.video, nullptr, s.videoStream, s.format, s.packet) : 0;
        if (result >= 0 && s.sound) result = s.sound->finish();
        if (result < 0) {
            ok = false;
            first = "cannot encode or write: " + ffmpegError(result);
        }
    }
    if (s.headerWritten) {
        int result = av_write_trailer(s.format);
        if (result < 0 && ok) {
            ok = false;
            first = "cannot finish " + s.settings.path + ": " + ffmpegError(result);
        }
    }
    avio_flush(s.format->pb);
    if (s.format->pb->error < 0 && ok) {
        ok = false;
        first = "cannot write " + s.settings.path + ": " + ffmpegError(s.format->pb->error);
    }
    avio_closep(&s.format->pb);
    // What came after the last complete fragment is a fragment cut short: leave it out.
    if (!s.failed && !ok) s.failed = true;
    if (s.failed && s.container->fragmented) platform::truncateFile(s.settings.path, s.wholeEnd);
    if (!ok) error = first;
    return ok;
}

long VideoWriter::framesWritten() const {
    return state_ ? state_->frames : 0;
}

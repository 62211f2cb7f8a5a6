// Decoding runs in one pass: packets of the chosen stream go to the decoder, every decoded
// frame goes through the resampler (made for the first frame's layout, and made again when a
// chained file changes it), and the resampler is drained at the end so that its delay line
// does not swallow the last few milliseconds.
//
// Damage costs only what is damaged: a packet the decoder refuses is skipped (a --verbose line
// names where) and decoding goes on with the next, as players do; the time of lost packets,
// seen in the next frame's timestamp, is kept as silence so that the rest plays at its own
// time. A packet the decoder cannot take yet (EAGAIN: frames are waiting) is sent again once
// they are out. A sound that still comes out shorter than its file says (a file cut short, a
// long run of damage) is kept and reported; only a file that yields nothing at all is refused.
//
// The sample buffer is reserved once from the stream's duration where the container states it
// (plus a little for the codec's padding), so a long sound is never copied while it grows;
// running out of memory refuses the sound instead of ending the run.
#include "media/sound_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "media/ffmpeg_support.h"
#include "platform/report.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int64_t kLongestSoundFrames = static_cast<int64_t>(kLongestSoundSeconds) * kSoundRate;
// Read errors in a row after which the file is taken to end: a demuxer that cannot find its
// next packet this many times is past any data it could still resynchronise on.
constexpr int kReadErrorsInARow = 32;
// A sound this much shorter than its file's stated length is reported as cut short.
constexpr int64_t kShortfallFrames = kSoundRate / 4;

// The FFmpeg objects of one decoding, freed together whatever path the decoding leaves by.
struct DecodeState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // What the resampler reads, taken from the first decoded frame (a decoder may state
    // another rate or layout before it decodes: Opus, AAC with SBR).
    int openedChannels = 0;
    int openedFormat = -1;
    int openedRate = 0;
    std::string resamplerError;  // set when the first frame cannot be converted
    int damagedPackets = 0;
    // Where the next decoded frame should start, in the stream's time base (AV_NOPTS_VALUE
    // before the first): a later start means packets were lost, and their time is kept as
    // silence so that what follows plays at its own time.
    int64_t nextStart = AV_NOPTS_VALUE;
    int64_t statedEnd = 0;  // the stream's stated length in its time base, 0 when unknown

    ~DecodeState() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Appends what the resampler gives for `frame` (null drains it); false once the sound is full.
// Never asks for more room than the longest sound has left, so a reserved buffer never grows.
bool appendResampled(SwrContext* resampler, const AVFrame* frame, Sound& sound) {
    const int64_t left = kLongestSoundFrames - sound.frames();
    if (left <= 0) return false;
    const int inputFrames = frame ? frame->nb_samples : 0;
    const int room =
        static_cast<int>(std::min<int64_t>(swr_get_out_samples(resampler, inputFrames), left));
    if (room <= 0) return true;
    const size_t start = sound.samples.size();
    sound.samples.resize(start + static_cast<size_t>(room) * kSoundChannels);
    uint8_t* output = reinterpret_cast<uint8_t*>(sound.samples.data() + start);
    int made = swr_convert(resampler, &output, room,
                           frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                           inputFrames);
    if (made < 0) made = 0;
    sound.samples.resize(start + static_cast<size_t>(made) * kSoundChannels);
    return sound.frames() < kLongestSoundFrames;
}

// The time of the packet in hand, for the --verbose line about it.
std::string packetTime(const DecodeState& state) {
    const AVStream* stream = state.format->streams[state.stream];
    const int64_t at = state.packet->pts != AV_NOPTS_VALUE ? state.packet->pts : state.packet->dts;
    if (at == AV_NOPTS_VALUE) return "a packet";
    char text[48];
    std::snprintf(text, sizeof text, "the packet at %.3f s", at * av_q2d(stream->time_base));
    return text;
}

void noteDamage(DecodeState& state, const std::string& path, const std::string& what, int code) {
    ++state.damagedPackets;
    if (!platform::isVerbose()) return;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    platform::verboseLog("sound", name + ": " + what + " skipped (" + ffmpegError(code) + ")");
}

// Before the frame in hand: silence for the time of the packets lost since the last frame. A
// gap of less than 20 ms is a codec's rounding; one that would run past the stated end, or
// beyond a minute, is a damaged timestamp and left alone.
void keepLostTime(DecodeState& state, const std::string& path) {
    const AVFrame* frame = state.frame;
    const AVRational timeBase = state.format->streams[state.stream]->time_base;
    const int64_t start = frame->best_effort_timestamp;
    if (start == AV_NOPTS_VALUE || frame->sample_rate <= 0) {
        state.nextStart = AV_NOPTS_VALUE;
        return;
    }
    const AVRational inputRate{1, frame->sample_rate};
    if (state.nextStart != AV_NOPTS_VALUE && start > state.nextStart) {
        const int64_t gap = av_rescale_q(start - state.nextStart, timeBase, inputRate);
        const bool plausible = gap < int64_t(60) * frame->sample_rate &&
                               (state.statedEnd <= 0 || start <= state.statedEnd);
        if (plausible && gap > frame->sample_rate / 50) {
            swr_inject_silence(state.resampler, static_cast<int>(gap));
            if (platform::isVerbose()) {
                char text[96];
                std::snprintf(text, sizeof text, ": %.3f s lost before %.3f s, kept as silence",
                              double(gap) / frame->sample_rate, start * av_q2d(timeBase));
                platform::verboseLog("sound", path.substr(path.find_last_of('/') + 1) + text);
            }
        }
    }
    state.nextStart = start + av_rescale_q(frame->nb_samples, inputRate, timeBase);
}

// Whether the frame in hand has the rate, sample format and channel count the resampler was
// set up with.
bool asOpened(const DecodeState& state) {
    const AVFrame* frame = state.frame;
    return frame->format == state.openedFormat && frame->sample_rate == state.openedRate &&
           frame->ch_layout.nb_channels == state.openedChannels;
}

bool openResampler(DecodeState& state, const AVFrame& frame);

// Receives every frame the decoder has ready; false once the sound is full. A frame the
// decoder fails on is skipped, as a refused packet is.
bool drainDecoder(DecodeState& state, const std::string& path, Sound& sound) {
    for (;;) {
        int status = avcodec_receive_frame(state.codec, state.frame);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
        if (status < 0) {
            noteDamage(state, path, "a frame", status);
            return true;
        }
        if (state.resampler && !asOpened(state)) {
            // A chained file (a second recording appended) or a damaged header changes the
            // layout: what the resampler holds goes out first, then a new one reads the new
            // layout, since the old one would read past the end of the frame.
            const bool more = appendResampled(state.resampler, nullptr, sound);
            swr_free(&state.resampler);
            if (!more) return false;
        }
        if (!state.resampler && !openResampler(state, *state.frame)) return false;
        keepLostTime(state, path);
        bool more = appendResampled(state.resampler, state.frame, sound);
        av_frame_unref(state.frame);
        if (!more) return false;
    }
}

// Sends the packet in hand and drains what it gives; false once the sound is full.
bool decodePacket(DecodeState& state, const std::string& path, Sound& sound) {
    int status = avcodec_send_packet(state.codec, state.packet);
    if (status == AVERROR(EAGAIN)) {
        // Frames are waiting: take them, then the decoder has room for the packet.
        if (!drainDecoder(state, path, sound)) return false;
        status = avcodec_send_packet(state.codec, state.packet);
    }
    if (status < 0) noteDamage(state, path, packetTime(state), status);
    return drainDecoder(state, path, sound);
}

// Made for the first decoded frame's rate, sample format and channel layout; false with
// the reason in state.resamplerError.
bool openResampler(DecodeState& state, const AVFrame& frame) {
    AVChannelLayout input{};  // copy() frees what its target held: it must start empty
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0) {
        // Containers that state only a channel count get the usual layout for that count.
        av_channel_layout_default(
            &input, frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels : 1);
    } else if (av_channel_layout_copy(&input, &frame.ch_layout) < 0) {
        state.resamplerError = "cannot read its channel layout";
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int status = swr_alloc_set_opts2(&state.resampler, &stereo, AV_SAMPLE_FMT_FLT, kSoundRate,
                                     &input, static_cast<AVSampleFormat>(frame.format),
                                     frame.sample_rate, 0, nullptr);
    // A mono sound plays at full level on both sides, not 3 dB down as a centre channel would.
    const double monoToBoth[2] = {1.0, 1.0};  // [left][mono], [right][mono]
    if (status >= 0 && input.nb_channels == 1) swr_set_matrix(state.resampler, monoToBoth, 1);
    // The count the frames really carry: a frame without a layout is read by its count.
    state.openedChannels = frame.ch_layout.nb_channels;
    state.openedFormat = frame.format;
    state.openedRate = frame.sample_rate;
    av_channel_layout_uninit(&input);
    if (status < 0 || frame.sample_rate <= 0 || swr_init(state.resampler) < 0) {
        state.resamplerError = "cannot convert its samples to 48 kHz stereo";
        swr_free(&state.resampler);
        return false;
    }
    return true;
}

// The length the file states for the stream, in frames at the mixing rate; 0 when it states
// none or only guesses it from the bit rate (a guess can be far off either way).
int64_t statedFrames(const DecodeState& state) {
    if (state.format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 0;
    const AVStream* stream = state.format->streams[state.stream];
    if (stream->duration > 0) {
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, kSoundRate});
    }
    if (state.format->duration > 0) {
        return av_rescale(state.format->duration, kSoundRate, AV_TIME_BASE);
    }
    return 0;
}

// An Ogg file ends with a whole page that carries the end-of-stream flag; a file cut short
// ends inside a page or on one without it. The length an Ogg states is read from its last
// page, so a cut file states its cut length: this is the only sign it gives.
bool oggEndsCut(const DecodeState& state) {
    AVIOContext* io = state.format->pb;
    const int64_t size = io ? avio_size(io) : -1;
    if (size < 27) return false;
    constexpr int64_t kTail = 65536 + 512;  // a page is at most 65307 bytes
    const int64_t start = size > kTail ? size - kTail : 0;
    std::vector<uint8_t> tail(static_cast<size_t>(size - start));
    if (avio_seek(io, start, SEEK_SET) < 0 ||
        avio_read(io, tail.data(), static_cast<int>(tail.size())) !=
            static_cast<int>(tail.size())) {
        return false;
    }
    for (size_t at = tail.size() - 27;; --at) {
        if (std::memcmp(&tail[at], "OggS", 4) == 0 && tail[at + 4] == 0) {
            const bool endOfStream = (tail[at + 5] & 0x04) != 0;
            const size_t segments = tail[at + 26];
            if (at + 27 + segments > tail.size()) return true;
            size_t body = 0;
            for (size_t s = 0; s < segments; ++s) body += tail[at + 27 + s];
            return !endOfStream || at + 27 + segments + body != tail.size();
        }
        if (at == 0) return true;  // no page starts in the last 64 KB
    }
}

// A WAV's data chunk states its size; FFmpeg takes a file that holds less as shorter and
// says nothing. RF64 and streamed files (size 0 or all ones) state nothing to compare with.
bool wavEndsCut(const DecodeState& state) {
    AVIOContext* io = state.format->pb;
    const int64_t size = io ? avio_size(io) : -1;
    uint8_t header[12];
    if (size < 12 || avio_seek(io, 0, SEEK_SET) < 0 || avio_read(io, header, 12) != 12 ||
        std::memcmp(header, "RIFF", 4) != 0) {
        return false;
    }
    for (int64_t at = 12; at + 8 <= size;) {
        uint8_t chunk[8];
        if (avio_seek(io, at, SEEK_SET) < 0 || avio_read(io, chunk, 8) != 8) return false;
        const int64_t length = int64_t(chunk[4]) | int64_t(chunk[5]) << 8 |
                               int64_t(chunk[6]) << 16 | int64_t(chunk[7]) << 24;
        if (std::memcmp(chunk, "data", 4) == 0) {
            return length != 0 && length != 0xFFFFFFFF && at + 8 + length > size;
        }
        at += 8 + length + (length & 1);  // chunks are padded to even sizes
    }
    return false;
}

// Whether the container shows that the file was cut short where the length it states does
// not (the length an Ogg or a WAV states follows what the file holds).
bool endsCut(const DecodeState& state) {
    const char* container = state.format->iformat->name;
    if (std::strcmp(container, "ogg") == 0) return oggEndsCut(state);
    if (std::strcmp(container, "wav") == 0) return wavEndsCut(state);
    return false;
}

std::string seconds(int64_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(frames) / kSoundRate);
    return text;
}

bool decode(const std::string& path, Sound& sound, std::string& error, std::string& warning) {
    // FFmpeg's own complaints about a broken file go to stderr only under --verbose; the
    // reason for a refusal comes back in `error` either way.
    useFfmpegLogLevel();
    DecodeState state;
    int status = avformat_open_input(&state.format, path.c_str(), nullptr, nullptr);
    if (status < 0) {
        error = "cannot be opened as a sound file (" + ffmpegError(status) + ")";
        return false;
    }
    if (avformat_find_stream_info(state.format, nullptr) < 0) {
        error = "its streams cannot be read";
        return false;
    }
    const AVCodec* decoder = nullptr;
    state.stream = av_find_best_stream(state.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (state.stream < 0 || !decoder) {
        error = state.stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its audio"
                                                          : "holds no audio stream";
        return false;
    }
    state.codec = avcodec_alloc_context3(decoder);
    if (!state.codec ||
        avcodec_parameters_to_context(state.codec, state.format->streams[state.stream]->codecpar) <
            0 ||
        avcodec_open2(state.codec, decoder, nullptr) < 0) {
        error = "its audio decoder cannot be opened";
        return false;
    }
    state.packet = av_packet_alloc();
    state.frame = av_frame_alloc();
    if (!state.packet || !state.frame) {
        error = "out of memory";
        return false;
    }
    const int64_t stated = statedFrames(state);
    {
        const AVStream* stream = state.format->streams[state.stream];
        state.statedEnd =
            stream->duration > 0
                ? stream->duration + (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0)
                : 0;
    }
    if (stated > 0) {
        // A codec's padding and the resampler's rounding add a few milliseconds at most.
        const int64_t room = std::min(stated + kSoundRate / 10, kLongestSoundFrames);
        try {
            sound.samples.reserve(static_cast<size_t>(room) * kSoundChannels);
        } catch (const std::bad_alloc&) {
            // A damaged header can state far more than the file holds: the buffer then grows
            // with what is really decoded, and only a sound that needs the memory is refused.
        }
    }

    bool decoding = true;
    int readErrors = 0;
    while (decoding) {
        status = av_read_frame(state.format, state.packet);
        if (status < 0) {
            if (status == AVERROR_EOF || (state.format->pb && avio_feof(state.format->pb))) break;
            // A demuxer that lost its place says so once per attempt; it may find the next page
            // or frame header further on.
            if (++readErrors >= kReadErrorsInARow) break;
            ++state.damagedPackets;
            continue;
        }
        readErrors = 0;
        if (state.packet->stream_index == state.stream) decoding = decodePacket(state, path, sound);
        av_packet_unref(state.packet);
    }
    if (decoding && avcodec_send_packet(state.codec, nullptr) >= 0) {
        decoding = drainDecoder(state, path, sound);
    }
    if (state.resampler && sound.frames() < kLongestSoundFrames) {
        appendResampled(state.resampler, nullptr, sound);
    }

    if (sound.samples.empty()) {
        error = !state.resamplerError.empty() ? state.resamplerError
                : state.damagedPackets > 0    ? "damaged: not one packet could be decoded"
                                              : "yields no sound";
        return false;
    }
    const bool full = sound.frames() >= kLongestSoundFrames;
    const int damaged = state.damagedPackets;
    const std::string damage =
        std::to_string(damaged) +
        (damaged == 1 ? " damaged packet skipped" : " damaged packets skipped");
    const std::string alsoDamage = damaged > 0 ? " (" + damage + ")" : "";
    if (!full && stated > 0 && sound.frames() + kShortfallFrames < stated) {
        warning = "ends at " + seconds(sound.frames()) + " of the " + seconds(stated) +
                  " its file states: the file is cut short or damaged" + alsoDamage;
    } else if (!full && endsCut(state)) {
        warning = "ends at " + seconds(sound.frames()) + ": the file is cut short" + alsoDamage;
    } else if (damaged > 0) {
        platform::verboseLog("sound", path.substr(path.find_last_of('/') + 1) + ": " + damage);
    }
    // An estimate far above the sound (a wrong header) gives the spare room back; a close
    // one is kept as it is rather than copied.
    if (sound.samples.capacity() > sound.samples.size() + sound.samples.size() / 8 + kSoundRate) {
        sound.samples.shrink_to_fit();
    }
    return true;
}

}  // namespace

bool decodeSoundFile(const std::string& path, Sound& sound, std::string& error,
                     std::string& warning) {
    sound.samples.clear();
    warning.clear();
    try {
        if (decode(path, sound, error, warning)) return true;
    } catch (const std::bad_alloc&) {
        error = "out of memory for its samples";
    }
    sound.samples.clear();
    sound.samples.shrink_to_fit();
    return false;
}

bool decodeSoundFile(const std::string& path, Sound& sound, std::string& error) {
    std::string warning;
    return decodeSoundFile(path, sound, error, warning);
}

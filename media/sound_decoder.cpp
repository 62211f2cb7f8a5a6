// Decoding runs in one pass: packets of the chosen stream go to the decoder, every decoded
// frame goes through the resampler, and the resampler is drained at the end so that its delay
// line does not swallow the last few milliseconds. A decoding error in the middle ends the
// sound there and keeps what came before (a truncated file still plays its beginning); only a
// file that yields nothing at all is refused.
#include "media/sound_decoder.h"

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

// The FFmpeg objects of one decoding, freed together whatever path the decoding leaves by.
struct DecodeState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    ~DecodeState() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Appends what the resampler gives for `frame` (null drains it); false once the sound is full.
bool appendResampled(SwrContext* resampler, const AVFrame* frame, Sound& sound) {
    const int inputFrames = frame ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(resampler, inputFrames);
    if (room <= 0) return true;
    const size_t start = sound.samples.size();
    sound.samples.resize(start + static_cast<size_t>(room) * kSoundChannels);
    uint8_t* output = reinterpret_cast<uint8_t*>(sound.samples.data() + start);
    int made = swr_convert(resampler, &output, room,
                           frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                           inputFrames);
    if (made < 0) made = 0;
    sound.samples.resize(start + static_cast<size_t>(made) * kSoundChannels);
    if (sound.frames() < kLongestSoundFrames) return true;
    sound.samples.resize(static_cast<size_t>(kLongestSoundFrames) * kSoundChannels);
    return false;
}

// Receives every frame the decoder has ready; false when decoding has to end (an error, or the
// sound is full).
bool drainDecoder(DecodeState& state, Sound& sound) {
    for (;;) {
        int status = avcodec_receive_frame(state.codec, state.frame);
        if (status == AVERROR(EAGAIN)) return true;
        if (status < 0) return false;  // the end of the stream, or broken data
        bool more = appendResampled(state.resampler, state.frame, sound);
        av_frame_unref(state.frame);
        if (!more) return false;
    }
}

bool openResampler(DecodeState& state, std::string& error) {
    AVChannelLayout input{};  // copy() frees what its target held: it must start empty
    if (state.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
        state.codec->ch_layout.nb_channels <= 0) {
        // Containers that state only a channel count get the usual layout for that count.
        av_channel_layout_default(&input, state.codec->ch_layout.nb_channels > 0
                                              ? state.codec->ch_layout.nb_channels
                                              : 1);
    } else if (av_channel_layout_copy(&input, &state.codec->ch_layout) < 0) {
        error = "cannot read its channel layout";
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int status = swr_alloc_set_opts2(&state.resampler, &stereo, AV_SAMPLE_FMT_FLT, kSoundRate,
                                     &input, state.codec->sample_fmt, state.codec->sample_rate, 0,
                                     nullptr);
    // A mono sound plays at full level on both sides, not 3 dB down as a centre channel would.
    const double monoToBoth[2] = {1.0, 1.0};  // [left][mono], [right][mono]
    if (status >= 0 && input.nb_channels == 1) swr_set_matrix(state.resampler, monoToBoth, 1);
    av_channel_layout_uninit(&input);
    if (status < 0 || state.codec->sample_rate <= 0 || swr_init(state.resampler) < 0) {
        error = "cannot convert its samples to 48 kHz stereo";
        return false;
    }
    return true;
}

}  // namespace

bool decodeSoundFile(const std::string& path, Sound& sound, std::string& error) {
    sound.samples.clear();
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
    int stream = av_find_best_stream(state.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        error = stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its audio"
                                                    : "holds no audio stream";
        return false;
    }
    state.codec = avcodec_alloc_context3(decoder);
    if (!state.codec ||
        avcodec_parameters_to_context(state.codec, state.format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(state.codec, decoder, nullptr) < 0) {
        error = "its audio decoder cannot be opened";
        return false;
    }
    if (!openResampler(state, error)) return false;
    state.packet = av_packet_alloc();
    state.frame = av_frame_alloc();
    if (!state.packet || !state.frame) {
        error = "out of memory";
        return false;
    }

    bool decoding = true;
    while (decoding && av_read_frame(state.format, state.packet) >= 0) {
        if (state.packet->stream_index == stream) {
            status = avcodec_send_packet(state.codec, state.packet);
            // A packet the decoder refuses ends the sound; what came before it stays.
            decoding = (status >= 0 || status == AVERROR(EAGAIN)) && drainDecoder(state, sound);
        }
        av_packet_unref(state.packet);
    }
    if (decoding && avcodec_send_packet(state.codec, nullptr) >= 0) drainDecoder(state, sound);
    if (sound.frames() < kLongestSoundFrames) appendResampled(state.resampler, nullptr, sound);

    if (sound.samples.empty()) {
        error = "yields no sound";
        return false;
    }
    sound.samples.shrink_to_fit();
    return true;
}

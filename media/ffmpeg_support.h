// Small pieces every user of FFmpeg's libraries here needs: the text of an error code, a
// file's extension in lower case, checked option setting, the one log level of the process,
// the send/receive loop that encodes a frame into a file, and the sound stream of a file
// being written (shared by the video writer and the sound-file writer).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVAudioFifo;
struct SwrContext;

// FFmpeg's words for an error code.
std::string ffmpegError(int code);

// What follows the last '.' of the last path component, in lower case; empty without one.
std::string lowerExtension(const std::string& path);

// FFmpeg's log level is one setting of the whole process: it is set once, on first use, from
// --verbose (FFmpeg's own errors then reach stderr; otherwise its messages stay quiet, and the
// engine's own message says what failed).
void useFfmpegLogLevel();

// Sets the option `name` of `object` (an encoder's private options, a muxer's); false with
// a sentence in `error` when the option is unknown or its value refused.
bool setFfmpegOption(void* object, const char* name, const std::string& value, std::string& error);

// Sends `frame` (null flushes the encoder) and writes every packet the encoder gives back into
// `format` as packets of `stream`, `shift` later (in the encoder's time base). 0, or the FFmpeg
// error code of the step that failed.
int encodeIntoFile(AVCodecContext* codec, AVFrame* frame, AVStream* stream, AVFormatContext* format,
                   AVPacket* packet, int64_t shift = 0);

// One sound stream of a file being written. Interleaved stereo float frames at 48 kHz go
// through libswresample into the encoder's sample format, rate and channel count (one channel
// mixes down), wait in a FIFO and leave in whole encoder frames (1024 frames for the codecs
// that take any size); only the last may be short, padded with silence for an encoder of a
// fixed frame size. NaN samples are silence. The buffers are made once and reused.
class SoundEncoder {
  public:
    SoundEncoder() = default;
    ~SoundEncoder();
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    // Adds the stream to `format` (before its header is written) and opens `encoder` for
    // `rate` frames a second and `channels` (1 or 2). False with a sentence in `error`.
    bool open(AVFormatContext* format, const AVCodec* encoder, int rate, int channels,
              int64_t bitRate, bool bitExact, std::string& error);
    // Converts `frames` more frames and encodes every whole encoder frame they complete.
    // 0, or the FFmpeg error code of the step that failed.
    int write(const float* stereo, int64_t frames);
    // Encodes what is left (the resampler's tail, the last short frame) and flushes the
    // encoder. 0 or an FFmpeg error code.
    int finish();

    // Writes every packet `samples` later than the encoder gives it.
    void shiftPackets(int64_t samples) { shift_ = samples; }

    AVCodecContext* codec() const { return codec_; }
    AVStream* stream() const { return stream_; }

  private:
    int encodeFrames(bool all);
    bool reserveConverted(int frames);

    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    uint8_t** converted_ = nullptr;  // one piece of input in the encoder's format
    int convertedRoom_ = 0;
    std::vector<float> scrubbed_;  // a piece with its NaNs made silent
    int frameSize_ = 1024;
    bool padLastFrame_ = false;
    int64_t nextPts_ = 0;
    int64_t shift_ = 0;
};

// A video file written through FFmpeg's libraries: H.264 (yuv420p, constant quality) in .mp4,
// .mkv and .mov, VP9 in .webm (the container is FFmpeg's guess from the name), with an
// optional audio stream (AAC, or Opus in .webm) fed one frame's worth of samples at a time, so
// that sound and picture stay exactly as long as each other. Frames arrive as the engine reads
// them back: BGR or BGRA, rows bottom-up.
//
// Colours are converted to limited-range YUV with the BT.709 matrix for HD sizes (1280 wide or
// 720 high and up) and BT.601 below, and the stream says so (range, matrix, primaries and
// transfer), as players expect. H.264 has no B-frames, so every picture's decoding time is its
// showing time and the picture starts at 0 at every rate.
//
// MP4 and MOV keep their index at the end, which a full disk never lets out, so they are
// written in fragments of at most a second (one frame at steps of a second and more), each
// complete in itself, behind an index written with the first fragment, whose edit list
// starts the picture at 0 and hides the sound encoder's priming. A file whose writing fails is
// cut back to the end of its last complete fragment and plays up to it. Matroska and WebM are
// laid out in clusters already.
//
// A video can also be made of pictures encoded already (the join of chunks recorded apart):
// the picture stream then takes the codec parameters of the file they come from as they are,
// each packet is one frame, stamped with its place in the whole, and the sound is encoded as in
// a recording.
//
// The writer is synchronous and single-threaded; the recorder runs it on a thread of its own.
// The encoder's threads are a quarter of the processors the process may use (2 to 4), so
// that the renderer keeps the rest, and with its look-ahead bounded by the frame size, so a
// recording's memory is predictable. The same frames and options give the same bytes on
// every run; x264's picture is the same from 2 threads up, and only the settings text it
// writes into the first frame names its thread count.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct AVCodecParameters;
struct AVPacket;
// The encoder's quality and speed; what is not given takes the writer's default.
struct VideoQuality {
    int crf = -1;        // constant quality, lower is better and larger; -1: the default
    std::string preset;  // x264's preset (H.264 only); empty: the default
    int speed = -1;      // VP9's speed (libvpx's cpu-used, VP9 only); -1: the default
};

// What the encoder of a video file takes: the largest CRF, whether it has x264's presets or
// VP9's speed, and what the video is called in messages.
struct EncoderChoices {
    const char* video;  // "an H.264 video (.mp4, .mkv, .mov)", for messages
    int mostCrf;
    bool presets;
    int mostSpeed;  // 0: no speed
};
constexpr EncoderChoices kH264Encoder = {"an H.264 video (.mp4, .mkv, .mov)", 51, true, 0};
constexpr EncoderChoices kVp9Encoder = {"a VP9 video (.webm)", 63, false, 8};

struct VideoSettings {
    std::string path;
    int width = 0, height = 0;  // yuv420p needs even sizes: an odd edge loses its last pixel
                                // column (the right one) or row (the bottom one)
    int channels = 3;           // the frames' bytes a pixel: 3 BGR, 4 BGRA (alpha unused)
    int rateNumerator = 0;      // frames a second as a fraction: 1000/step ms, 30000/1001
    int rateDenominator = 1;
    bool audio = false;  // an audio stream of stereo float samples
    int sampleRate = 48000;
    VideoQuality quality;
};

class VideoWriter {
  public:
    // Whether `path` names a video file this writer makes (by its extension, any letter case).
    static bool isVideoFile(const std::string& path);
    // ".mp4, .mkv, .mov or .webm": the extensions isVideoFile knows, for messages.
    static const char* videoExtensions();
    // Whether the codec of the video file `path` can hold frames of `width` x `height`; false
    // with a sentence in `error` (H.264 holds at most 139264 blocks of 16x16, such as
    // 8192x4352; VP9 at most 35651584 pixels, each edge 16384 at most).
    static bool checkFrameSize(const std::string& path, int width, int height, std::string& error);
    // What the encoder of the video file `path` takes; null for a name that is no video file.
    static const EncoderChoices* encoderChoicesOf(const std::string& path);
    // Whether `name` is one of x264's presets, and all of them ("ultrafast ... placebo").
    static bool isX264Preset(const std::string& name);
    static const char* x264Presets();
    // Whether the encoder of `path` takes `quality`; false with a sentence in `error`.
    static bool checkQuality(const std::string& path, const VideoQuality& quality,
                             std::string& error);

    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Creates the file and its streams; false with a sentence in `error`.
    bool open(const VideoSettings& settings, std::string& error);
    // One picture (BGR or BGRA as opened, `pitch` bytes a row, rows bottom-up, the opened
    // size) and the audio
    // that plays during it: `audioFrames` stereo frames of interleaved floats (none without an
    // audio stream). False with a sentence in `error`; the file then takes no more frames.
    bool writeFrame(const uint8_t* bgr, int pitch, const float* audio, int audioFrames,
                    std::string& error);
    // Creates the file for pictures encoded already: the picture stream takes `video` (its
    // codec, which must be the one the container's recordings hold, size, colour tags and
    // extradata) and the rate of `settings`, whose size is not used. False with a sentence.
    bool openForPackets(const VideoSettings& settings, const AVCodecParameters* video,
                        std::string& error);
    // The next frame as an encoded picture (its data and key flag are kept, its times are the
    // frame's place in the whole) and the sound that plays during it, as in writeFrame. The
    // packet is left empty.
    bool writePacket(AVPacket* picture, const float* audio, int audioFrames, std::string& error);
    // Flushes the encoders and writes the trailer; safe to call twice. False when the end of
    // the file could not be written.
    bool close(std::string& error);

    long framesWritten() const;

  private:
    // Opens the file with an encoder for the pictures, or with `copied`'s parameters.
    bool openStreams(const VideoSettings& settings, const AVCodecParameters* copied,
                     std::string& error);

    struct State;
    std::unique_ptr<State> state_;
};

// A video file written through FFmpeg's libraries: H.264 (yuv420p, constant quality) in .mp4,
// .mkv and .mov, VP9 in .webm, with an optional audio stream (AAC, or Opus in .webm) fed one
// frame's worth of samples at a time, so that sound and picture stay exactly as long as each
// other. Frames arrive as the engine reads them back: BGR, rows bottom-up.
//
// The writer is synchronous and single-threaded; the recorder runs it on a thread of its own.
// A file that fails mid-way is closed with what was written so far, so it stays playable up to
// the last frame that made it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct VideoSettings {
    std::string path;
    int width = 0, height = 0;  // yuv420p needs even sizes: an odd edge loses its last pixel
    int rateNumerator = 0;      // frames a second as a fraction: 1000/step ms
    int rateDenominator = 1;
    bool audio = false;  // an audio stream of stereo float samples
    int sampleRate = 48000;
};

class VideoWriter {
  public:
    // Whether `path` names a video file this writer makes (by its extension, any letter case).
    static bool isVideoFile(const std::string& path);

    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Creates the file and its streams; false with a sentence in `error`.
    bool open(const VideoSettings& settings, std::string& error);
    // One picture (BGR, `pitch` bytes a row, rows bottom-up, the opened size) and the audio
    // that plays during it: `audioFrames` stereo frames of interleaved floats (none without an
    // audio stream). False with a sentence in `error`; the file then takes no more frames.
    bool writeFrame(const uint8_t* bgr, int pitch, const float* audio, int audioFrames,
                    std::string& error);
    // Flushes the encoders and writes the trailer; safe to call twice. False when the end of
    // the file could not be written.
    bool close(std::string& error);

    long framesWritten() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

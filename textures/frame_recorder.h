// Recording a run to numbered PNG frames (--record DIR): "frame000001.png", "frame000002.png",
// ... one per drawn frame, read from the back buffer right before the swap, as screenshots are.
//
// Every frame of a recording has the size the window had at its first frame: the whole window
// is read, not the viewport, so `scene size` or a resize never mixes sizes in one sequence
// (a part beyond a window that has shrunk since is black).
//
// PNG encoding is slow next to a frame, so the render thread only reads the pixels into one of
// a few buffers and hands it to encoder threads; when every buffer is still being encoded it
// waits for one, which bounds the memory however far encoding falls behind. Each file is
// written under a temporary name in the same folder and renamed when complete, so a folder
// never holds a half-written frame under a frame's name. Renames happen in frame order, and
// after a frame that cannot be written no later frame is renamed: the folder always holds a
// sequence without gaps (a video tool reading it would stop silently at the first gap). The
// first failure is kept with its reason, and the render thread learns of it at its next
// frame, so the run can end at once.
//
// A target named like a video file (.mp4, .mkv, .mov, .webm) is written as one video instead,
// by a single encoder thread that takes the frames in order, with the sound of each frame as
// its audio stream; its rate is the one set before its first frame. A PNG sequence gets the
// sound as soundtrack.wav beside its frames (RF64 past 4 GiB); a soundtrack that cannot be
// written keeps the sound written before and fails the recording as a frame would.
//
// A target named like a sound file (.wav, .flac, .ogg, .opus, .mp3) takes the sound alone:
// the frames are run but not drawn, and the file gets what a PNG sequence's soundtrack.wav
// would hold.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/sound_file_writer.h"
#include "media/video_writer.h"
#include "textures/screenshot.h"

class FrameRecorder {
  public:
    // Whether `folder` can take the frames: it exists, is a folder and is writable. False with
    // a sentence saying why in `error`.
    static bool checkFolder(const std::string& folder, std::string& error);
    // The frame rate of a step of `milliseconds`, exactly, as a video tool takes it: "125/2"
    // for 16, "25" for 40.
    static std::string frameRateOfStep(uint32_t milliseconds);
    // The same of `numerator`/`denominator` frames a second, reduced: "30000/1001", "24".
    static std::string frameRateText(uint32_t numerator, uint32_t denominator);
    // Name of frame `number` (from 1) in `folder`.
    static std::string frameFileName(const std::string& folder, long number);

    FrameRecorder() = default;
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    ~FrameRecorder();

    // Whether --record TARGET names a video file rather than a folder.
    static bool isVideoTarget(const std::string& target);
    // Whether --record TARGET names a sound file: the recording is its sound alone.
    static bool isSoundTarget(const std::string& target);
    // Whether a video file can be made at `path`: it is no folder and a file can be created
    // there (tried). False with a sentence saying why in `error`.
    static bool checkVideoFile(const std::string& path, std::string& error);
    // Whether --record TARGET can be written, before anything is drawn: a video file (see
    // checkVideoFile) whose codec holds frames of `width` x `height` (0: not known yet), or a
    // folder (see checkFolder; a missing one with a file extension is named as a video file
    // of an unknown kind). False with a sentence saying why in `error`.
    static bool checkTarget(const std::string& target, int width, int height, std::string& error);

    // Starts `encoders` threads with `buffers` frames in flight at most (one encoder for a
    // video). `target` is a folder, or a video file.
    void start(const std::string& target, int encoders = 2, int buffers = 4);
    // Render thread, before the first frame: the number the first frame has in the whole run
    // (--from), which PNG files and messages use; 1 when never set.
    void setFirstFrameNumber(long number);
    // Before start: sound written into a WAV (a .wav target, a folder's soundtrack.wav) keeps
    // the mix's 32-bit float samples instead of 16-bit ones.
    void setFloatSound(bool on) { floatSound_ = on; }
    // Render thread, before the first frame: the video's rate, `numerator`/`denominator`
    // frames a second (125/2 when never set). A PNG sequence has no rate of its own.
    void setFrameRate(uint32_t numerator, uint32_t denominator);
    // Render thread, before the first frame: the video encoder's quality and speed (the
    // writer's defaults when never set). A PNG sequence has none.
    void setVideoQuality(const VideoQuality& quality);
    // Render thread, the context current, before the swap: queues the back buffer of a window
    // whose drawable area is `windowWidth` x `windowHeight` as the next frame, with its sound:
    // `audioFrames` interleaved stereo frames at 48 kHz (none: no sound is kept). False, and
    // nothing queued, once a frame has failed (see failure()).
    bool recordFrame(int windowWidth, int windowHeight, const float* audio = nullptr,
                     int audioFrames = 0);
    // Render thread, for a sound target: the sound of the next frame, as recordFrame takes it.
    // False once the file has failed (see failure()).
    bool recordSound(const float* audio, int audioFrames);
    bool soundOnly() const { return sound_; }
    // Waits until every queued frame is written or dropped and stops the encoders. A recording
    // that took no frame at all fails (see failure()).
    void finish();

    long framesQueued() const { return queued_; }
    // Whether a frame could not be read or written; every later frame is then dropped.
    bool failed() const;
    // "frame000003.png cannot be written: Is a directory"; empty while nothing failed.
    std::string failure() const;

  private:
    struct Job {
        long number = 0;
        std::unique_ptr<FrameImage> image;
        std::vector<float> audio;
    };

    void encodeLoop();
    void encodeVideoLoop();
    // Under the lock: keeps the first failure only.
    void noteFailure(long number, const std::string& reason);

    std::string folder_;
    std::vector<std::thread> encoders_;
    mutable std::mutex mutex_;
    std::condition_variable jobReady_;    // encoders wait on it
    std::condition_variable bufferFree_;  // the render thread waits on it
    std::condition_variable turnDone_;    // encoders wait on it for their turn to rename
    std::deque<Job> jobs_;
    std::vector<std::unique_ptr<FrameImage>> free_;
    std::vector<std::vector<float>> spareAudio_;  // sound buffers of frames encoded (video)
    bool stopping_ = false;
    long queued_ = 0;
    long finished_ = 0;           // frames 1..finished_ are renamed or dropped
    int width_ = 0, height_ = 0;  // the recording's frame size, from its first frame
    long failedFrame_ = 0;        // the first frame that failed; 0 while none has
    std::string failure_;
    bool video_ = false;
    bool sound_ = false;
    bool floatSound_ = false;
    long firstNumber_ = 1;  // the whole run's number of frame 1 of this recording
    uint32_t rateNumerator_ = 125;  // the video's rate, frames a second
    uint32_t rateDenominator_ = 2;
    VideoQuality quality_;
    VideoWriter writer_;          // encoder thread only
    SoundFileWriter soundtrack_;  // render thread only, for a PNG sequence
};

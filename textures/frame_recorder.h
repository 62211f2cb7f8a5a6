// Recording a run to numbered PNG frames (--record DIR): "frame000001.png", "frame000002.png",
// ... one per drawn frame, read from the back buffer right before the swap, as screenshots are.
//
// PNG encoding is slow next to a frame, so the render thread only reads the pixels into one of
// a few buffers and hands it to encoder threads; when every buffer is still being encoded it
// waits for one, which bounds the memory however far encoding falls behind. Each file is
// written under a temporary name in the same folder and renamed when complete, so a folder
// never holds a half-written frame under a frame's name.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "textures/screenshot.h"

class FrameRecorder {
  public:
    // Whether `folder` can take the frames: it exists, is a folder and is writable. False with
    // a sentence saying why in `error`.
    static bool checkFolder(const std::string& folder, std::string& error);
    // Name of frame `number` (from 1) in `folder`.
    static std::string frameFileName(const std::string& folder, long number);

    FrameRecorder() = default;
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    ~FrameRecorder();

    // Starts `encoders` threads with `buffers` frames in flight at most.
    void start(const std::string& folder, int encoders = 2, int buffers = 4);
    // Render thread, the context current, before the swap: queues the back buffer as the next
    // frame. False when the picture cannot be read (the frame is then missing).
    bool recordFrame();
    // Waits until every queued frame is written and stops the encoders.
    void finish();

    long framesQueued() const { return queued_; }
    // Frames that could not be written, once finish() returned.
    long failures() const { return failures_; }

  private:
    struct Job {
        long number = 0;
        std::unique_ptr<FrameImage> image;
    };

    void encodeLoop();

    std::string folder_;
    std::vector<std::thread> encoders_;
    std::mutex mutex_;
    std::condition_variable jobReady_;    // encoders wait on it
    std::condition_variable bufferFree_;  // the render thread waits on it
    std::deque<Job> jobs_;
    std::vector<std::unique_ptr<FrameImage>> free_;
    bool stopping_ = false;
    long queued_ = 0;
    long failures_ = 0;
};

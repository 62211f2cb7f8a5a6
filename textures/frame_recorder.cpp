#include "textures/frame_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/report.h"
#include "textures/png_writer.h"

bool FrameRecorder::checkFolder(const std::string& folder, std::string& error) {
    struct stat info;
    if (folder.empty() || stat(folder.c_str(), &info) != 0) {
        error = "the folder " + folder + " does not exist";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "the folder " + folder + " is not writable";
        return false;
    }
    return true;
}

std::string FrameRecorder::frameRateOfStep(uint32_t milliseconds) {
    uint32_t step = milliseconds < 1 ? 1 : milliseconds;
    uint32_t a = 1000, b = step;
    while (b != 0) {
        uint32_t rest = a % b;
        a = b;
        b = rest;
    }
    uint32_t numerator = 1000 / a, denominator = step / a;
    return denominator == 1 ? std::to_string(numerator)
                            : std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string FrameRecorder::frameFileName(const std::string& folder, long number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06ld.png", number);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

FrameRecorder::~FrameRecorder() {
    finish();
}

void FrameRecorder::start(const std::string& folder, int encoders, int buffers) {
    folder_ = folder;
    for (int i = 0; i < (buffers < 1 ? 1 : buffers); ++i) {
        free_.push_back(std::make_unique<FrameImage>());
    }
    for (int i = 0; i < (encoders < 1 ? 1 : encoders); ++i) {
        encoders_.emplace_back(&FrameRecorder::encodeLoop, this);
    }
}

bool FrameRecorder::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failedFrame_ != 0;
}

std::string FrameRecorder::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void FrameRecorder::noteFailure(long number, const std::string& reason) {
    if (failedFrame_ != 0 && failedFrame_ < number) return;
    failedFrame_ = number;
    char name[32];
    std::snprintf(name, sizeof name, "frame%06ld.png", number);
    failure_ = std::string(name) + " " + reason;
}

bool FrameRecorder::recordFrame(int windowWidth, int windowHeight) {
    std::unique_ptr<FrameImage> image;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (encoders_.empty() || failedFrame_ != 0) return false;
        bufferFree_.wait(lock, [this] { return !free_.empty(); });
        image = std::move(free_.back());
        free_.pop_back();
        if (queued_ == 0) {
            width_ = windowWidth;
            height_ = windowHeight;
        }
    }
    bool captured = captureWindowArea(*image, width_, height_, windowWidth, windowHeight);
    std::lock_guard<std::mutex> lock(mutex_);
    long number = ++queued_;
    if (!captured) {
        free_.push_back(std::move(image));
        noteFailure(number, "cannot be read from the window (" + std::to_string(width_) + "x" +
                                std::to_string(height_) + ")");
        return false;
    }
    jobs_.push_back(Job{number, std::move(image)});
    jobReady_.notify_one();
    return true;
}

void FrameRecorder::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& encoder : encoders_) encoder.join();
    encoders_.clear();
}

namespace {
// Why the last file operation failed, in the system's words.
std::string systemReason() {
    return errno != 0 ? std::strerror(errno) : "the PNG encoder failed";
}
}  // namespace

// Fast compression: frames are many, and are usually turned into a video at once.
void FrameRecorder::encodeLoop() {
    for (;;) {
        Job job;
        bool dropped = false;  // a frame before it failed
        {
            std::unique_lock<std::mutex> lock(mutex_);
            jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything is written
            job = std::move(jobs_.front());
            jobs_.pop_front();
            dropped = failedFrame_ != 0;
        }
        std::string path = frameFileName(folder_, job.number);
        std::string temporary = path + ".part";
        errno = 0;
        bool encoded = !dropped && writeFastPng(job.image->pixels.data(), job.image->width,
                                                job.image->height, job.image->pitch, temporary);
        std::string reason = encoded || dropped ? "" : "cannot be written: " + systemReason();

        std::unique_lock<std::mutex> lock(mutex_);
        // Jobs leave the queue in frame order, so every earlier frame is held by an encoder
        // that is about to take its turn.
        turnDone_.wait(lock, [this, &job] { return finished_ == job.number - 1; });
        bool renamed = false;
        if (encoded && failedFrame_ == 0) {
            errno = 0;
            renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
            if (!renamed) reason = "cannot be written: " + systemReason();
        }
        if (!renamed) {
            std::remove(temporary.c_str());
            if (!reason.empty()) {
                noteFailure(job.number, reason);
                platform::verboseLog("record", path + ": " + reason);
            }
        }
        finished_ = job.number;
        turnDone_.notify_all();
        free_.push_back(std::move(job.image));
        bufferFree_.notify_one();
    }
}

/*
 * Moves frames from the thread that draws to threads that write PNG files, using two queues under
 * one mutex. A FrameImage circulates: recordFrame() takes it from free_, fills it and queues it in
 * jobs_, and encodeLoop() writes it out and returns it to free_. start() must come before
 * recordFrame(), which refuses while no encoder exists; finish() drains the queue and joins the
 * threads.
 */
#include "textures/frame_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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
    // Creating or renaming a file in a folder needs both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "the folder " + folder + " is not writable";
        return false;
    }
    return true;
}

std::string FrameRecorder::frameFileName(const std::string& folder, long number) {
    char name[32];
    // Number 7 in "out" gives "out/frame000007.png"; past 999999 the number just gets wider, and
    // 32 bytes hold any 64-bit long.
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

bool FrameRecorder::recordFrame() {
    std::unique_ptr<FrameImage> image;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (encoders_.empty()) return false;
        bufferFree_.wait(lock, [this] { return !free_.empty(); });
        image = std::move(free_.back());
        free_.pop_back();
    }
    // Read outside the lock, so encoders can take jobs and return buffers meanwhile.
    bool captured = captureBackBuffer(*image);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!captured) {
        free_.push_back(std::move(image));
        return false;
    }
    // The number is taken only after a successful capture, so a failed one leaves no gap in the
    // file names.
    jobs_.push_back(Job{++queued_, std::move(image)});
    jobReady_.notify_one();
    return true;
}

void FrameRecorder::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, or an encoder between its check and its sleep could miss the
        // wake-up.
        stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& encoder : encoders_) encoder.join();
    // With the list empty, a second finish(), as from the destructor, joins nothing.
    encoders_.clear();
}

// Fast compression: frames are many, and are usually turned into a video at once.
void FrameRecorder::encodeLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything is written
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::string path = frameFileName(folder_, job.number);
        std::string temporary = path + ".part";
        bool written = writeFastPng(job.image->pixels.data(), job.image->width, job.image->height,
                                    job.image->pitch, temporary) &&
                       std::rename(temporary.c_str(), path.c_str()) == 0;
        if (!written) {
            std::remove(temporary.c_str());
            platform::verboseLog("record", path + ": cannot be written");
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!written) ++failures_;
        free_.push_back(std::move(job.image));
        bufferFree_.notify_one();
    }
}

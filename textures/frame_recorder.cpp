/*
 * Records a run as numbered PNG files, as one video or as one sound file, chosen from the target
 * by start. For pictures, the calling thread takes a free image buffer, reads the window into it
 * and queues a job; encoder threads write the job and hand the buffer back, so the limited stock
 * of buffers makes the caller wait when encoding falls behind. A mutex guards the queue, the stock
 * and the failure state they share, and once a failure is noted no further frame is accepted.
 * First number, rate and quality must be set before the first frame; finish drains the queue,
 * joins the encoders and closes the files.
 */
#include "textures/frame_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_replace.h"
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
    // Making a file in a folder takes the search permission as well as the write permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "the folder " + folder + " is not writable";
        return false;
    }
    return true;
}

// A step of 0 counts as 1 ms. 40 ms gives 1000/40, hence "25"; 16 ms gives 1000/16, hence "125/2".
std::string FrameRecorder::frameRateOfStep(uint32_t milliseconds) {
    return frameRateText(1000, milliseconds < 1 ? 1 : milliseconds);
}

// Reduces the fraction by Euclid's algorithm and leaves out a denominator of 1: 60/2 becomes "30",
// while 30000/1001 has no common divisor and stays as it is. A zero on either side gives "0"
// before any division.
std::string FrameRecorder::frameRateText(uint32_t numerator, uint32_t denominator) {
    if (numerator == 0 || denominator == 0) return "0";
    uint32_t a = numerator, b = denominator;
    while (b != 0) {
        uint32_t rest = a % b;
        a = b;
        b = rest;
    }
    numerator /= a;
    denominator /= a;
    return denominator == 1 ? std::to_string(numerator)
                            : std::to_string(numerator) + "/" + std::to_string(denominator);
}

// Zero padding to six digits keeps the names in frame order when sorted as text, up to 999999; a
// larger number simply gets longer. Folder "out" and number 7 give "out/frame000007.png"; an empty
// folder gives the bare name.
std::string FrameRecorder::frameFileName(const std::string& folder, long number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06ld.png", number);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// The encoder threads use the members, so they must be joined before those go away. After an
// explicit finish the thread list is empty and no thread is joined twice.
FrameRecorder::~FrameRecorder() {
    finish();
}

bool FrameRecorder::isVideoTarget(const std::string& target) {
    return VideoWriter::isVideoFile(target);
}

bool FrameRecorder::isSoundTarget(const std::string& target) {
    struct stat info;
    // An existing folder is not taken for a sound file, whatever its name ends in.
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
    return canWriteSoundFile(target);
}

bool FrameRecorder::checkVideoFile(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = path + " is a folder";
        return false;
    }
    std::size_t slash = path.find_last_of('/');
    // The slash stays on the folder, so "/a.mp4" checks "/" and not an empty name, which
    // checkFolder refuses. A path without a slash is checked against the current folder.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (!checkFolder(folder, error)) return false;
    std::string reason;
    if (!platform::canCreateFile(path, reason)) {
        error = "cannot create " + path + ": " + reason;
        return false;
    }
    return true;
}

// Tries the target as a sound file, then as a video, then as a folder. A width or height of 0 or
// less leaves the video's frame size unchecked.
bool FrameRecorder::checkTarget(const std::string& target, int width, int height,
                                std::string& error) {
    if (isSoundTarget(target)) return checkVideoFile(target, error);
    if (isVideoTarget(target)) {
        return checkVideoFile(target, error) &&
               (width <= 0 || height <= 0 ||
                VideoWriter::checkFrameSize(target, width, height, error));
    }
    struct stat info;
    std::size_t slash = target.find_last_of('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    // A missing target with an extension, such as "clip.xyz", was probably meant as a file, so the
    // message lists the possible endings. ".hidden" and "take." have no extension in this sense
    // and go on to checkFolder, as does an existing folder named "v1.2".
    if (stat(target.c_str(), &info) != 0 && dot != std::string::npos && dot > 0 &&
        dot + 1 < name.size()) {
        error = target +
                " is neither a folder nor a video file of a kind that can be made: "
                "a video file's name ends in " +
                std::string(VideoWriter::videoExtensions()) +
                ", a sound file's in .wav, .flac, .ogg, .opus or .mp3";
        return false;
    }
    return checkFolder(target, error);
}

// The target and its kind are stored before any thread starts, because the encoders read them
// without the lock. A sound target gets neither buffers nor encoders, which makes recordFrame
// refuse it; its data comes through recordSound.
void FrameRecorder::start(const std::string& target, int encoders, int buffers) {
    folder_ = target;
    video_ = isVideoTarget(target);
    sound_ = isSoundTarget(target);
    // No encoder thread for a sound file: the render thread writes the sound as it comes.
    if (sound_) return;
    // At least one buffer, or recordFrame would wait for ever for a free one.
    for (int i = 0; i < (buffers < 1 ? 1 : buffers); ++i) {
        free_.push_back(std::make_unique<FrameImage>());
    }
    if (video_) {
        encoders_.emplace_back(&FrameRecorder::encodeVideoLoop, this);
        return;
    }
    for (int i = 0; i < (encoders < 1 ? 1 : encoders); ++i) {
        encoders_.emplace_back(&FrameRecorder::encodeLoop, this);
    }
}

// Frames count from 1, so 0 stands for no failure. Encoding lags behind recording, so a frame that
// recordFrame accepted can still turn up here later; the answer is final only after finish.
bool FrameRecorder::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failedFrame_ != 0;
}

std::string FrameRecorder::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

// The caller holds the mutex. The lowest frame number wins: with frame 5 noted, frame 7 is ignored
// and frame 3 replaces it.
void FrameRecorder::noteFailure(long number, const std::string& reason) {
    if (failedFrame_ != 0 && failedFrame_ < number) return;
    failedFrame_ = number;
    if (sound_) {
        failure_ = reason;
        return;
    }
    char name[32];
    // Jobs count from 1 within the run, while the message uses the file's number: job 3 of a run
    // whose first number is 101 is frame 103.
    long whole = number + firstNumber_ - 1;
    if (video_) {
        std::snprintf(name, sizeof name, "frame %ld", whole);
    } else {
        std::snprintf(name, sizeof name, "frame%06ld.png", whole);
    }
    failure_ = std::string(name) + " " + reason;
}

// Changes only the numbers in file names and messages. Jobs still count from 1, which the encoders
// rely on for taking turns.
void FrameRecorder::setFirstFrameNumber(long number) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_ == 0 && number >= 1) firstNumber_ = number;
}

// Every accepted call counts as a frame, even one without samples, which still opens the file.
// After a failure the file is not opened again.
bool FrameRecorder::recordSound(const float* audio, int audioFrames) {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sound_ || failedFrame_ != 0) return false;
        ++queued_;
    }
    // Opened with the first frame, so a run that records nothing leaves no file.
    bool open = soundtrack_.isOpen() || soundtrack_.open(folder_, error, 48000, 2, floatSound_);
    if (open && (audioFrames <= 0 || soundtrack_.write(audio, audioFrames, error))) return true;
    // The closing error goes to a separate string, so the message keeps the reason that came
    // first.
    std::string ignored;
    soundtrack_.close(ignored);
    std::lock_guard<std::mutex> lock(mutex_);
    noteFailure(queued_, error);
    return false;
}

void FrameRecorder::setFrameRate(uint32_t numerator, uint32_t denominator) {
    if (numerator == 0 || denominator == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_ != 0) return;  // a video keeps the rate it was opened at
    rateNumerator_ = numerator;
    rateDenominator_ = denominator;
}

void FrameRecorder::setVideoQuality(const VideoQuality& quality) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_ != 0) return;  // the encoder is opened with the first frame
    quality_ = quality;
}

// Returns true once the frame is queued, which does not yet mean it is written. It blocks while
// all the buffers are in use; the encoders return the buffers of failed and dropped frames too, so
// the wait ends.
bool FrameRecorder::recordFrame(int windowWidth, int windowHeight, const float* audio,
                                int audioFrames) {
    std::unique_ptr<FrameImage> image;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (encoders_.empty() || failedFrame_ != 0) return false;
        bufferFree_.wait(lock, [this] { return !free_.empty(); });
        image = std::move(free_.back());
        free_.pop_back();
        // The first frame fixes the size of the whole recording; a later change of the window does
        // not alter it.
        if (queued_ == 0) {
            width_ = windowWidth;
            height_ = windowHeight;
        }
    }
    // A frame's sound reuses the buffer of one already encoded, as its picture does.
    std::vector<float> sound;
    if (video_) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spareAudio_.empty()) {
            sound = std::move(spareAudio_.back());
            spareAudio_.pop_back();
        }
    }
    if (audio && audioFrames > 0) {
        if (video_) {
            // Two floats for each audio frame: 1920 of them take 3840 floats, and encodeVideoLoop
            // halves the size again to get the count.
            sound.assign(audio, audio + std::size_t(audioFrames) * 2);
        } else if (queued_ == 0 || soundtrack_.isOpen()) {
            // Reached only on the first frame or with the file already open: sound that first
            // arrives on a later frame is left out, as the file would then start later than the
            // pictures.
            std::string error;
            if (!soundtrack_.isOpen()) {
                std::string path = folder_;
                if (!path.empty() && path.back() != '/') path += '/';
                soundtrack_.open(path + "soundtrack.wav", error, 48000, 2, floatSound_);
            }
            // The sound is part of the recording: without it the recording fails.
            if (!error.empty() || !soundtrack_.write(audio, audioFrames, error)) {
                std::string ignored;
                soundtrack_.close(ignored);
                std::lock_guard<std::mutex> lock(mutex_);
                free_.push_back(std::move(image));
                if (failedFrame_ == 0) {
                    // This frame has not been counted yet, hence the one after queued_.
                    failedFrame_ = queued_ + 1;
                    failure_ = error;
                }
                return false;
            }
        }
    }
    // Reading the window happens outside the lock, so the encoders can go on meanwhile.
    bool captured =
        captureWindowArea(*image, width_, height_, windowWidth, windowHeight, video_ ? 4 : 3);
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbering and queueing under one lock keeps the queue in frame order.
    long number = ++queued_;
    if (!captured) {
        // The number is used up without a job, yet no encoder waits for it in vain: the failure
        // noted next makes recordFrame refuse every later frame.
        free_.push_back(std::move(image));
        noteFailure(number, "cannot be read from the window (" + std::to_string(width_) + "x" +
                                std::to_string(height_) + ")");
        return false;
    }
    jobs_.push_back(Job{number, std::move(image), std::move(sound)});
    jobReady_.notify_one();
    return true;
}

void FrameRecorder::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so an encoder between testing its condition and falling asleep
        // cannot miss the wake-up.
        stopping_ = true;
        // A recording that ends before its first frame made nothing: that is no success.
        if ((!encoders_.empty() || sound_) && queued_ == 0 && failedFrame_ == 0) {
            failedFrame_ = 1;
            failure_ = "nothing was recorded: the run ended before its first frame";
        }
    }
    jobReady_.notify_all();
    // Encoders leave only when the queue is empty, so joining them also finishes the queued
    // frames. The lock must not be held here, since they need it to get there.
    for (std::thread& encoder : encoders_) encoder.join();
    encoders_.clear();
    std::string error;
    // Closed after the join, because the video thread writes to it until then.
    if (video_ && !writer_.close(error)) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failedFrame_ == 0) {
            failedFrame_ = queued_ + 1;
            failure_ = "the end of the video: " + error;
        }
    }
    if (soundtrack_.isOpen() && !soundtrack_.close(error)) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failedFrame_ == 0) {
            failedFrame_ = queued_ + 1;
            failure_ = error;
        }
    }
}

// One thread, frames in order: the video is a single stream. A frame that cannot be encoded
// ends it; the file is then closed with the frames before it, and plays.
void FrameRecorder::encodeVideoLoop() {
    for (;;) {
        Job job;
        bool dropped = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when stopping; jobs still queued at that
            // point are handled first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            dropped = failedFrame_ != 0;
        }
        std::string error;
        // A dropped job counts as written, so it adds no failure of its own but still gives its
        // buffer back below.
        bool written = dropped;
        if (!dropped) {
            // The first job opens the file, so its size, its channels and whether it carries sound
            // hold for the whole video.
            if (job.number == 1) {
                VideoSettings settings;
                settings.path = folder_;
                settings.width = job.image->width;
                settings.height = job.image->height;
                settings.rateNumerator = static_cast<int>(rateNumerator_);
                settings.rateDenominator = static_cast<int>(rateDenominator_);
                settings.audio = !job.audio.empty();
                settings.quality = quality_;
                settings.channels = job.image->channels;
                written = writer_.open(settings, error);
            } else {
                written = true;
            }
            written = written && writer_.writeFrame(job.image->pixels.data(), job.image->pitch,
                                                    job.audio.empty() ? nullptr : job.audio.data(),
                                                    static_cast<int>(job.audio.size() / 2), error);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!written) {
            noteFailure(job.number, "cannot be written: " + error);
            platform::verboseLog("record", folder_ + ": " + error);
        }
        finished_ = job.number;
        spareAudio_.push_back(std::move(job.audio));
        free_.push_back(std::move(job.image));
        bufferFree_.notify_one();
    }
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
        // The first number cannot change once a frame is queued, so it is read here without the
        // lock.
        std::string path = frameFileName(folder_, job.number + firstNumber_ - 1);
        // Written under a temporary name and renamed when complete, so a half-written picture
        // never bears the final name.
        std::string temporary = path + ".part";
        // Successful calls do not reset errno; an old value would make systemReason name the wrong
        // cause.
        errno = 0;
        // The slow part runs without the lock, so several frames are encoded at once and only the
        // renaming is in order.
        bool encoded = !dropped && writeFastPng(job.image->pixels.data(), job.image->width,
                                                job.image->height, job.image->pitch, temporary);
        std::string reason = encoded || dropped ? "" : "cannot be written: " + systemReason();

        std::unique_lock<std::mutex> lock(mutex_);
        // Jobs leave the queue in frame order, so every earlier frame is held by an encoder
        // that is about to take its turn.
        turnDone_.wait(lock, [this, &job] { return finished_ == job.number - 1; });
        bool renamed = false;
        // Checked again, as an earlier frame may have failed during the encoding or the wait. If
        // frame 4 fails, the finished frame 5 is removed, so the files on disk have no gap.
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
        // The turn passes on after a failure too; otherwise the later encoders would wait for ever
        // and finish would hang in its join.
        finished_ = job.number;
        // Wakes all of them, because only the encoder holding the next number can go on and a
        // single wake-up might reach another.
        turnDone_.notify_all();
        free_.push_back(std::move(job.image));
        bufferFree_.notify_one();
    }
}

// Watching files of one folder for changes (--watch): inotify on the folder where the system
// offers it, otherwise a look at each file's modification time and size once a second.
//
// A change is a file written and closed, or moved into place (how most editors save), so a
// file is never reported half written. Watching the folder rather than the files keeps working
// when an editor replaces a file by a new one. Render thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

class FileWatch {
  public:
    enum class Method { Notify, Poll };
    static constexpr uint32_t kPollMilliseconds = 1000;

    // `folder` ends with '/'. Notify falls back to Poll when inotify cannot watch the folder.
    explicit FileWatch(const std::string& folder, Method method = Method::Notify);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    Method method() const { return method_; }

    // Adds a file of the folder (its full path) to the watched set; a change from now on counts.
    void watch(const std::string& path);
    void forgetAll();

    // The watched files changed since the last call, without waiting. Polling looks at the
    // files at most once per kPollMilliseconds of the tick (platform/clock.h).
    std::vector<std::string> takeChanges();

  private:
    struct Stamp {
        bool exists = false;
        int64_t modified = 0;  // nanoseconds
        int64_t size = 0;
        bool operator!=(const Stamp& other) const {
            return exists != other.exists || modified != other.modified || size != other.size;
        }
    };
    static Stamp stampOf(const std::string& path);
    std::vector<std::string> takeNotifiedChanges();
    std::vector<std::string> takePolledChanges();

    std::string folder_;
    Method method_;
    int notifyHandle_ = -1;
    uint32_t lastPoll_ = 0;
    std::map<std::string, Stamp> files_;  // watched path and its stamp when last looked at
};

}  // namespace platform

/*
 * Reports which registered files of one folder have changed, either by draining inotify events or
 * by comparing stat results. The constructor settles the method once, and takeChanges follows it
 * from then on. Both routes share the map of watched paths: inotify uses only its keys, while
 * polling also compares and refreshes the stamps.
 */
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace platform {

FileWatch::FileWatch(const std::string& folder, Method method) : folder_(folder), method_(method) {
    lastPoll_ = tickCount();
    if (method_ != Method::Notify) return;
    notifyHandle_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // An inotify handle without a watch on the folder would stay silent, so a failed add ends in
    // polling just like a failed init.
    if (notifyHandle_ >= 0 &&
        inotify_add_watch(notifyHandle_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) >= 0) {
        return;
    }
    if (notifyHandle_ >= 0) close(notifyHandle_);
    notifyHandle_ = -1;
    method_ = Method::Poll;
}

FileWatch::~FileWatch() {
    if (notifyHandle_ >= 0) close(notifyHandle_);
}

FileWatch::Stamp FileWatch::stampOf(const std::string& path) {
    Stamp stamp;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.size = static_cast<int64_t>(info.st_size);
    return stamp;
}

void FileWatch::watch(const std::string& path) {
    // Watching a path again keeps its old stamp; a fresh one would hide a change that polling has
    // not reported yet.
    if (files_.count(path) == 0) files_[path] = stampOf(path);
}

void FileWatch::forgetAll() {
    files_.clear();
}

std::vector<std::string> FileWatch::takeChanges() {
    return method_ == Method::Notify ? takeNotifiedChanges() : takePolledChanges();
}

std::vector<std::string> FileWatch::takeNotifiedChanges() {
    std::vector<std::string> changed;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = read(notifyHandle_, buffer, sizeof(buffer));
        if (got <= 0) break;  // nothing pending (EAGAIN) or the handle failed
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0) continue;
            std::string path = folder_ + event->name;
            if (files_.count(path) &&
                std::find(changed.begin(), changed.end(), path) == changed.end()) {
                changed.push_back(path);
            }
        }
    }
    return changed;
}

std::vector<std::string> FileWatch::takePolledChanges() {
    std::vector<std::string> changed;
    uint32_t now = tickCount();
    // Unsigned subtraction survives the wrap of the tick: from 4294967000 to 800 is 1096 ms, so
    // the poll goes ahead.
    if (now - lastPoll_ < kPollMilliseconds) return changed;
    lastPoll_ = now;
    for (auto& [path, stamp] : files_) {
        Stamp current = stampOf(path);
        if (current != stamp) {
            stamp = current;
            // A vanished file only updates its stamp; when it returns, `exists` differs and the
            // path is reported then.
            if (current.exists) changed.push_back(path);
        }
    }
    return changed;
}

}  // namespace platform

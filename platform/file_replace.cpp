/*
 * Replaces files through a temporary that is renamed over the target, so a reader opening the path
 * finds the old content or the complete new one. The other functions shorten a file, probe whether
 * a path can be written, reserve a unique name beside it and compare two paths.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

bool writeFileReplacing(const std::string& path, const void* data, std::size_t size) {
    std::string temporary = path + ".XXXXXX";
    int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) return false;
    // mkstemp makes the file private; a picture or a cache is for every reader.
    bool written = fchmod(descriptor, 0644) == 0;
    const char* next = static_cast<const char*>(data);
    std::size_t left = size;
    // write may accept only part of the data, so the loop advances by what was taken; an
    // interrupted call is simply repeated.
    while (written && left > 0) {
        ssize_t count = ::write(descriptor, next, left);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            written = false;
            break;
        }
        next += count;
        left -= static_cast<std::size_t>(count);
    }
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    written = ::close(descriptor) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool truncateFile(const std::string& path, int64_t size) {
    struct stat info;
    if (size < 0 || stat(path.c_str(), &info) != 0) return false;
    // truncate would also lengthen a file, so one already short enough is left alone.
    if (info.st_size <= size) return true;
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

bool canCreateFile(const std::string& path, std::string& reason) {
    struct stat info;
    bool existed = stat(path.c_str(), &info) == 0;
    // Without O_TRUNC, probing an existing file leaves its content intact.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::close(descriptor);
    if (!existed) std::remove(path.c_str());
    return true;
}

std::string createFileBeside(const std::string& path, std::string& reason) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name doesn't count: "a.b/clip" has no extension, while "clip.png" becomes
    // "clip.part-XXXXXX.png" with the X's filled in.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string extension = hasExtension ? path.substr(dot) : "";
    std::string name =
        path.substr(0, hasExtension ? dot : path.size()) + ".part-XXXXXX" + extension;
    int descriptor = mkstemps(&name[0], static_cast<int>(extension.size()));
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return "";
    }
    fchmod(descriptor, 0644);
    ::close(descriptor);
    return name;
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform

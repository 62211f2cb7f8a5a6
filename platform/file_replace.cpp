#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

bool writeFileReplacing(const std::string& path, const void* data, std::size_t size) {
    std::string temporary = path + ".XXXXXX";
    int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) return false;
    // mkstemp makes the file private; a picture or a cache is for every reader.
    bool written = fchmod(descriptor, 0644) == 0;
    const char* next = static_cast<const char*>(data);
    std::size_t left = size;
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
    written = ::close(descriptor) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace platform

// Writing a file so that it appears only when it is whole: the bytes go into a temporary file
// beside the target, which is then renamed over it. A reader that waits for the name never
// sees a part of the file, and a failed write leaves the target as it was and no temporary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes `size` bytes as the file `path` (created with mode 0644, or replaced). False when
// any step fails; the temporary file is then removed.
bool writeFileReplacing(const std::string& path, const void* data, std::size_t size);

// Cuts the file `path` to its first `size` bytes (never makes it longer); works on a full disk.
bool truncateFile(const std::string& path, int64_t size);

// Whether a file can be created (or written) at `path`, found by trying: a file that was not
// there is removed again, one that was is left as it was. False with the system's reason.
bool canCreateFile(const std::string& path, std::string& reason);

// Creates a new, empty file (mode 0644) beside `path`, named after it and keeping its
// extension ("clip.mp4": "clip.part-Xa3k9Q.mp4"), for a file that is written whole before it
// takes `path`'s name. Its name, or empty with the system's reason.
std::string createFileBeside(const std::string& path, std::string& reason);

// Whether `a` and `b` name one existing file (also through links or other spellings).
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace platform

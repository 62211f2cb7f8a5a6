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

}  // namespace platform

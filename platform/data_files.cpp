/*
 * Resolves a bare file name within a folder to an existing regular file, trying the exact spelling
 * first and then ignoring case. Opening, reading and choosing a path to write all go through
 * findDataFile, which also records what it finds once recording has started. Folder and name are
 * simply concatenated, so a non-empty folder must end in a slash, as withTrailingSlash ensures.
 */
#include "platform/data_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {
namespace {
std::atomic<bool> recording{false};
std::mutex foundMutex;
// Allocated and never destroyed, so lookups made during static destruction still find a live list.
std::vector<std::string>& foundFiles = *new std::vector<std::string>;  // under foundMutex

void noteFound(const std::string& path) {
    if (!recording.load()) return;
    std::lock_guard<std::mutex> lock(foundMutex);
    if (std::find(foundFiles.begin(), foundFiles.end(), path) == foundFiles.end())
        foundFiles.push_back(path);
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

bool isSafeDataName(const std::string& name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    // Rejects two dots anywhere, so "a..b" is refused as well.
    if (name.find("..") != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:name"
    // c_str() would end at an embedded NUL, and the file opened would differ from the name
    // checked.
    if (name.find('\0') != std::string::npos) return false;
    return true;
}

std::string findDataFile(const std::string& folder, const std::string& name) {
    if (!isSafeDataName(name)) return "";
    std::string exact = folder + name;
    if (isRegularFile(exact)) {
        noteFound(exact);
        return exact;
    }
    // opendir fails on an empty string, so the current directory is named explicitly.
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (!directory) return "";
    std::string found;
    while (dirent* entry = readdir(directory)) {
        // If several entries differ only in case, the first one readdir returns wins, and that
        // order is unspecified.
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && isRegularFile(folder + entry->d_name)) {
            found = folder + entry->d_name;
            break;
        }
    }
    closedir(directory);
    if (!found.empty()) noteFound(found);
    return found;
}

FILE* openDataFile(const std::string& folder, const std::string& name, const char* mode) {
    std::string path = findDataFile(folder, name);
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

bool readDataFile(const std::string& folder, const std::string& name, std::string& contents) {
    FILE* file = openDataFile(folder, name, "rb");
    if (!file) return false;
    contents.clear();
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) contents.append(buffer, got);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must run
    // before fclose. After an error, contents holds the part already read.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

void startRecordingFoundDataFiles() {
    recording = true;
}

std::vector<std::string> takeFoundDataFiles() {
    std::lock_guard<std::mutex> lock(foundMutex);
    std::vector<std::string> taken;
    // Empties the shared list while the lock is held; recording stays on.
    taken.swap(foundFiles);
    return taken;
}

std::string dataFilePathForWriting(const std::string& folder, const std::string& name) {
    if (!isSafeDataName(name)) return "";
    // Reusing the existing spelling keeps a save of "a.txt" from creating a second file beside
    // "A.TXT".
    std::string existing = findDataFile(folder, name);
    return existing.empty() ? folder + name : existing;
}

std::string withTrailingSlash(const std::string& folder) {
    std::string result = folder;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    // Thus "" becomes "./", "data//" becomes "data/", and "/" stays as it is.
    if (result.empty()) return "./";
    if (result != "/") result += '/';
    return result;
}

}  // namespace platform

/*
 * Stores finished lightmaps and then the model caches that go with them. saveBakeFiles makes two
 * passes over its list: the first sends complete entries through writeLightmapFile and notes each
 * outcome in saved, the second groups the entries by object and reads those outcomes to decide
 * whether a cache may be written. The lightmap pass therefore has to finish first. A failure is
 * reported and the remaining files are still attempted.
 */
#include "effects/radiosity_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "effects/radiosity.h"
#include "engine/engine.h"
#include "objects/model_files.h"
#include "objects/scene_object.h"
#include "platform/data_files.h"
#include "textures/png_writer.h"

namespace {

void reportFailure(const std::string& path, const char* what) {
    std::fprintf(stderr, "radiosity: %s: %s\n", path.c_str(), what);
}

bool sameObject(const BakedMaterial* a, const BakedMaterial* b) {
    return a->objectSerial == b->objectSerial && a->slot == b->slot;
}

}  // namespace

bool writeLightmapFile(const std::vector<uint8_t>& rgb, int size, const std::string& path) {
    if (size <= 0 || rgb.size() < static_cast<size_t>(size) * static_cast<size_t>(size) * 3)
        return false;
    // Red and blue change places for the PNG writer: (10, 20, 30) is handed over as (30, 20, 10).
    std::vector<uint8_t> bgr(rgb.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        bgr[i] = rgb[i + 2];
        bgr[i + 1] = rgb[i + 1];
        bgr[i + 2] = rgb[i];
    }
    // The temporary file lies in the target's own folder, since rename cannot move a file across
    // file systems. mkstemp replaces the six X in place.
    std::string temporary = path + ".XXXXXX";
    int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) return false;
    struct stat target;
    // mkstemp creates files that only their owner can read. The new file takes over the
    // permissions of the one it replaces, or 0644 if there is none.
    fchmod(descriptor, stat(path.c_str(), &target) == 0 ? (target.st_mode & 07777) : 0644);
    close(descriptor);
    bool written = writeFastPng(bgr.data(), size, size, size * 3, temporary);
    if (written) {
        // The contents are forced to disk before the rename, so that a crash cannot leave the
        // final name on a file whose data never arrived.
        int reopened = open(temporary.c_str(), O_RDONLY);
        written = reopened >= 0 && fsync(reopened) == 0;
        if (reopened >= 0) close(reopened);
    }
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void saveBakeFiles(Engine& engine, const std::vector<const BakedMaterial*>& baked) {
    std::vector<bool> saved(baked.size(), false);
    for (size_t i = 0; i < baked.size(); ++i) {
        const BakedMaterial& entry = *baked[i];
        if (!entry.complete) continue;
        if (!entry.writesFile) {
            saved[i] = true;  // its name's first owner writes the file
            continue;
        }
        std::string path = platform::dataFilePathForWriting(engine.dataFolder, entry.name + ".png");
        if (path.empty()) {
            reportFailure(entry.name + ".png", "not a file name inside the data folder");
            continue;
        }
        saved[i] = writeLightmapFile(entry.pixels, entry.size, path);
        if (!saved[i]) reportFailure(path, "cannot be written; the old file is kept");
    }

    std::vector<std::string> cachesWritten;
    for (size_t i = 0; i < baked.size(); ++i) {
        bool first = true;
        // An object is handled at its first entry in the list. For entries of objects A, A, B the
        // second is skipped, and the scan for unsaved lightmaps can start at i because no earlier
        // entry belongs to the object.
        for (size_t j = 0; j < i && first; ++j) first = !sameObject(baked[i], baked[j]);
        if (!first) continue;
        bool allSaved = true;
        for (size_t j = i; j < baked.size(); ++j)
            if (sameObject(baked[i], baked[j]) && !saved[j]) allSaved = false;
        const SceneObject* object = bakedObjectOf(engine, *baked[i]);
        if (!object) continue;
        const std::string fileName = object->name + ".gfx";
        if (!allSaved) {
            reportFailure(fileName, "not rewritten: not all of its lightmaps were saved");
            continue;
        }
        std::string path = platform::dataFilePathForWriting(engine.dataFolder, fileName);
        if (path.empty()) {
            reportFailure(fileName, "not a file name inside the data folder");
            continue;
        }
        bool again = false;
        // Objects with the same name share one cache path, and the first successful write wins. A
        // failed write is not listed, so a later object may still try.
        for (const std::string& written : cachesWritten) again = again || written == path;
        if (again) {
            reportFailure(path, "written for an earlier object of the model; kept as it is");
            continue;
        }
        if (writeModelCache(*object, path))
            cachesWritten.push_back(path);
        else
            reportFailure(path, "cannot be written; the old cache is kept");
    }
}

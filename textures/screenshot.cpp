// Screenshots.
//
// A request only counts up in the Engine; the frame function then saves the frame it is about
// to present, read from the back buffer right before the swap. Reading the front buffer after
// a swap, the obvious way, is undefined: common drivers (and Xvfb) give black there. The
// pixels are read as bottom-up BGR rows padded to 4 bytes, exactly the layout FreeImage takes,
// and saved with the best PNG compression under the first free "screen<n>.png" of the data
// folder, through a temporary file renamed into place, so the name appears only when the file
// is whole. When several requests wait at the end of the run they share one picture: it is
// encoded once and written under the following numbers. Failures are silent (a file that
// cannot be written is simply missing, and leaves no temporary file); --verbose names them.
#include "textures/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/file_replace.h"
#include "platform/report.h"

namespace {
std::string screenshotName(int n) {
    return "screen" + std::to_string(n) + ".png";
}

// The first number from `n` on whose name exists in no letter case.
int freeScreenshotNumber(const Engine& engine, int n) {
    while (!platform::findDataFile(engine.dataFolder, screenshotName(n)).empty()) ++n;
    return n;
}
}  // namespace

std::string nextScreenshotName(const Engine& engine) {
    return engine.dataFolder + screenshotName(freeScreenshotNumber(engine, 1));
}

int screenshotRowPitch(int width) {
    return (width * 3 + 3) / 4 * 4;
}

bool captureBackBuffer(FrameImage& image) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0) {
        platform::verboseLog("screenshot", "the viewport is empty, nothing saved");
        return false;
    }
    int pitch = screenshotRowPitch(width);
    std::size_t bytes = std::size_t(pitch) * std::size_t(height);
    if (image.pixels.size() < bytes) {
        try {
            image.pixels.resize(bytes);
        } catch (const std::bad_alloc&) {
            platform::verboseLog("screenshot", "no memory for the picture, nothing saved");
            return false;
        }
    }
    image.width = width;
    image.height = height;
    image.pitch = pitch;

    glReadBuffer(GL_BACK);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, image.pixels.data());
    return true;
}

bool captureWindowArea(FrameImage& image, int width, int height, int drawableWidth,
                       int drawableHeight, int channels) {
    if (width <= 0 || height <= 0) return false;
    const bool bgra = channels == 4;
    int pitch = bgra ? width * 4 : screenshotRowPitch(width);
    std::size_t bytes = std::size_t(pitch) * std::size_t(height);
    try {
        if (image.pixels.size() < bytes) image.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    image.width = width;
    image.height = height;
    image.pitch = pitch;
    image.channels = bgra ? 4 : 3;
    int readWidth = width < drawableWidth ? width : drawableWidth;
    int readHeight = height < drawableHeight ? height : drawableHeight;
    if (readWidth < width || readHeight < height) {
        std::fill(image.pixels.begin(), image.pixels.begin() + static_cast<std::ptrdiff_t>(bytes),
                  uint8_t{0});
    }
    if (readWidth <= 0 || readHeight <= 0) return true;
    // No glFinish: the read itself waits for the frame, and a finish before it only adds a
    // wait of its own.
    glReadBuffer(GL_BACK);
    // Rows keep the full frame's pitch when only a narrower part of them can be read.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    glReadPixels(0, 0, readWidth, readHeight, bgra ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

namespace {
// The image as a PNG with the best compression, in memory; false when it cannot be encoded.
bool encodePng(const FrameImage& image, std::vector<uint8_t>& bytes) {
    // FreeImage takes a non-const buffer but only reads it.
    auto* bits = const_cast<uint8_t*>(image.pixels.data());
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(bits, image.width, image.height, image.pitch,
                                                    24, 0xFF0000, 0x00FF00, 0x0000FF, FALSE);
    if (!bitmap) return false;
    FIMEMORY* memory = FreeImage_OpenMemory();
    bool encoded =
        memory && FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, PNG_Z_BEST_COMPRESSION);
    BYTE* data = nullptr;
    DWORD size = 0;
    encoded = encoded && FreeImage_AcquireMemory(memory, &data, &size) && size > 0;
    if (encoded) bytes.assign(data, data + size);
    if (memory) FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return encoded;
}

// A reader waiting for the name (a test harness, a script watching the folder) must never
// find it half written, so the file appears whole or not at all.
bool writeScreenshotFile(const std::vector<uint8_t>& bytes, const std::string& path) {
    bool written = platform::writeFileReplacing(path, bytes.data(), bytes.size());
    if (!written) platform::verboseLog("screenshot", path + ": cannot be written");
    return written;
}
}  // namespace

bool writePng(const FrameImage& image, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!encodePng(image, bytes)) {
        platform::verboseLog("screenshot", path + ": the picture cannot be encoded");
        return false;
    }
    return writeScreenshotFile(bytes, path);
}

int saveScreenshot(Engine& engine) {
    engine.screenshotPending += 1;
    return 1;
}

void savePendingScreenshot(Engine& engine) {
    if (engine.screenshotPending <= 0) return;
    engine.screenshotPending -= 1;
    FrameImage image;
    if (captureBackBuffer(image)) writePng(image, nextScreenshotName(engine));
}

void writePendingScreenshots(Engine& engine) {
    int waiting = engine.screenshotPending;
    engine.screenshotPending = 0;
    if (waiting <= 0) return;
    FrameImage image;
    if (!captureBackBuffer(image)) return;
    std::vector<uint8_t> bytes;
    if (!encodePng(image, bytes)) {
        platform::verboseLog("screenshot", "the picture cannot be encoded, nothing saved");
        return;
    }
    int n = 0;
    for (int i = 0; i < waiting; ++i) {
        n = freeScreenshotNumber(engine, n + 1);
        if (!writeScreenshotFile(bytes, engine.dataFolder + screenshotName(n))) return;
    }
}

// Screenshots.
//
// A request (the screenshot key or the scene command "save") only marks the Engine; the frame
// function then saves the frame it is about to present, read from the back buffer right before
// the swap. Reading the front buffer after a swap, the obvious way, is undefined: common
// drivers (and Xvfb) give black there. The pixels are read as bottom-up BGR rows padded to
// 4 bytes, exactly the layout FreeImage takes, and saved with the best PNG compression under
// the first free "screen<n>.png" of the data folder. Failures are silent (a file that cannot
// be written is simply missing); --verbose names them.
#include "textures/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <new>

#include "app/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"

std::string nextScreenshotName(const Engine& engine) {
    for (int n = 1;; ++n) {
        std::string name = "screen" + std::to_string(n) + ".png";
        if (platform::findDataFile(engine.dataFolder, name).empty()) {
            return engine.dataFolder + name;
        }
    }
}

int screenshotRowPitch(int width) {
    return (width * 3 + 3) / 4 * 4;
}

int saveScreenshot(Engine& engine) {
    engine.screenshotPending = 1;
    return 1;
}

void savePendingScreenshot(Engine& engine) {
    if (!engine.screenshotPending) return;
    engine.screenshotPending = 0;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0) {
        platform::verboseLog("screenshot", "the viewport is empty, nothing saved");
        return;
    }
    int pitch = screenshotRowPitch(width);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[std::size_t(pitch) * height]);
    if (!pixels) return;

    glReadBuffer(GL_BACK);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.get());

    std::string path = nextScreenshotName(engine);
    FIBITMAP* image = FreeImage_ConvertFromRawBits(pixels.get(), width, height, pitch, 24, 0xFF0000,
                                                   0x00FF00, 0x0000FF, FALSE);
    if (!image) return;
    if (!FreeImage_Save(FIF_PNG, image, path.c_str(), PNG_Z_BEST_COMPRESSION)) {
        platform::verboseLog("screenshot", path + ": cannot be written");
    }
    FreeImage_Unload(image);
}

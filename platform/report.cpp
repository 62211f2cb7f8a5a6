/*
 * Sends messages to stderr and, in an interactive run, to a dialog as well. report and warn hand
 * the text to the test sink if one is set, and otherwise write under one mutex. reportError and
 * reportFileFailure first set a flag that nothing here clears, then pass the text on to those two.
 * verboseLog shares the mutex but does not look at the sink.
 */
#include "platform/report.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {
std::atomic<bool> interactive{false};
std::atomic<bool> verbose{false};
std::atomic<ReportSink> sink{nullptr};
std::atomic<bool> errorSeen{false};
std::mutex stderrLock;        // reports come from both threads; keep their lines whole
std::string captionOverride;  // set before the script thread starts, then only read
}  // namespace

void setCaption(const std::string& value) {
    captionOverride = value;
}

void report(const std::string& ownCaption, const std::string& text) {
    const std::string& caption = captionOverride.empty() ? ownCaption : captionOverride;
    if (ReportSink testSink = sink.load()) return testSink(caption, text);
    {
        std::lock_guard<std::mutex> lock(stderrLock);
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
    // The lock is released by now: a dialog blocks until it is dismissed, and the other thread
    // must still be able to write.
    if (interactive && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(),
                                                text.c_str(), nullptr) != 0) {
        // No way to show one here (no desktop, no display): the text is on stderr already, and
        // the run goes on as a batch run does.
        if (interactive.exchange(false)) {
            // Only the thread whose exchange found true gets here, so two dialogs failing together
            // give one notice.
            std::lock_guard<std::mutex> lock(stderrLock);
            std::fprintf(stderr, "velorin: cannot show a dialog (%s); messages go to stderr only\n",
                         SDL_GetError());
            std::fflush(stderr);
        }
    }
}

void reportError(const std::string& caption, const std::string& text) {
    // Set before report, which may block on a dialog, so that errorReported already answers true
    // meanwhile.
    errorSeen = true;
    report(caption, text);
}

void warn(const char* tag, const std::string& text) {
    // The sink gets the bare tag as its caption, without the prefix and brackets of the stderr
    // line; setCaption has no effect here.
    if (ReportSink testSink = sink.load()) return testSink(tag, text);
    std::lock_guard<std::mutex> lock(stderrLock);
    std::fprintf(stderr, "velorin: [%s] %s\n", tag, text.c_str());
    std::fflush(stderr);
}

void reportFileFailure(const char* tag, const std::string& text) {
    errorSeen = true;
    warn(tag, text);
}

bool errorReported() {
    return errorSeen;
}

void setInteractive(bool value) {
    interactive = value;
}
bool isInteractive() {
    return interactive;
}

bool displayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as not set.
    return (x11 && *x11) || (wayland && *wayland);
}

void setReportSinkForTesting(ReportSink value) {
    sink = value;
}

void setVerbose(bool value) {
    verbose = value;
}
bool isVerbose() {
    return verbose;
}

void verboseLog(const char* tag, const std::string& text) {
    if (!verbose) return;
    std::lock_guard<std::mutex> lock(stderrLock);
    std::fprintf(stderr, "[%s] %s\n", tag, text.c_str());
    std::fflush(stderr);
}

}  // namespace platform

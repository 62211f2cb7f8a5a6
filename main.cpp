// The process entry: reads the command line, starts the engine, runs the main loop and
// shuts down.
//
// Exit status: 0 after a normal run (also one ended by the script's "stop" or "exit", or by a
// signal when nothing is recorded), 1 when no window with a GL context can be opened, a
// recorded frame or soundtrack cannot be written or a recording got no frame at all, and,
// interactive or not, also 1 when the scene failed as written: a script error or unrecognised
// command was reported, or the scene script exists but cannot be read. Loaders that fail soft
// (a missing model or texture) do not count: scripts test their results and go on. 2 for a
// bad command line, a --record target that cannot be made (tried before the window opens), a
// data folder holding both script.txt and script.lua without --script to say which plays, and
// under --kiosk for a data folder or scene script that is missing or cannot be read. 128 + the
// signal (130 for SIGINT, 143 for SIGTERM) when a signal ended a recording. --join: 0 when the
// video is written, 1 when it cannot be, 2 for a bad command line, 128 + the signal.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/options.h"
#include "app/scene_script.h"
#include "media/ffmpeg_support.h"
#include "media/video_join.h"
#include "objects/model_info.h"
#include "platform/data_files.h"
#include "platform/fixed_step.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/report.h"
#include "platform/window.h"
#include "script/script_program.h"
#include "textures/frame_recorder.h"

namespace {
bool folderExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder part of a file path: "." for a bare file name.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// --join: the chunks into one video. 0 when it is written, 1 (and no file under its name)
// when it cannot be, 128 + the signal when one ended it.
int joinChunks(const CommandLine& line) {
    VideoJoin join;
    join.output = line.joinOutput;
    join.sound = line.joinSound;
    join.chunks = line.joinChunks;
    JoinedVideo joined;
    std::string error;
    // A signal ends the join through its clean-up: no temporary file is left behind.
    platform::catchStopSignals();
    if (!joinVideo(join, joined, error)) {
        std::fprintf(stderr, "velorin: --join: %s\n", error.c_str());
        int signal = platform::stopSignalReceived();
        return signal != 0 ? 128 + signal : 1;
    }
    if (!joined.note.empty()) std::fprintf(stderr, "velorin: --join: %s\n", joined.note.c_str());
    std::string rate = std::to_string(joined.rateNumerator);
    if (joined.rateDenominator != 1) rate += "/" + std::to_string(joined.rateDenominator);
    std::fprintf(stderr, "velorin: joined %zu chunk%s, %ld frames at %s frames a second, into %s\n",
                 join.chunks.size(), join.chunks.size() == 1 ? "" : "s", joined.frames,
                 rate.c_str(), join.output.c_str());
    return 0;
}

std::string dataFolderOf(const CommandLine& line) {
    return line.dataFolder.empty() ? platform::programFolder() + "Data/"
                                   : platform::withTrailingSlash(line.dataFolder);
}
}  // namespace

int main(int argc, char** argv) {
    CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::fprintf(stderr, "velorin: %s\n%s", line.error.c_str(), usageText());
        return 2;
    }
    if (line.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    platform::setVerbose(line.verbose);
    if (!line.joinOutput.empty()) return joinChunks(line);
    platform::requestHeadless(line.headless);
    platform::setInteractive(dialogsAllowed(line, platform::isHeadless()));
    platform::setCaption(line.title);
    if (line.kiosk) platform::setQuitOnWindowClose(false);

    if (!line.modelInfoFile.empty()) return printModelInfo(line.modelInfoFile);

    std::string dataFolder = dataFolderOf(line);
    // Which script plays: refused before anything opens when the folder cannot say.
    SceneScript scene = chooseSceneScript(dataFolder, line.scriptName);
    if (!scene.error.empty()) {
        std::fprintf(stderr, "velorin: %s\n", scene.error.c_str());
        return 2;
    }
    if (line.check) {
        // Loads look beside a script named on its own, unless --data names the folder.
        const std::string checkFolder = line.checkFile.empty() || !line.dataFolder.empty()
                                            ? dataFolder
                                            : platform::withTrailingSlash(folderOf(line.checkFile));
        if (!line.checkFile.empty())
            return checkSceneScript(line.checkFile, checkFolder, line.verbose);
        std::string path = scene.name.empty() ? dataFolder + "script.txt"
                                              : platform::findDataFile(dataFolder, scene.name);
        return checkSceneScript(path, checkFolder, line.verbose);
    }

    if (!line.recordFolder.empty()) {
        // Tried before the window opens: the file can be created and its codec holds frames
        // of the window's size (a fullscreen window's is known only once it is open).
        std::string error;
        int width = line.fullscreen ? 0 : (line.width > 0 ? line.width : kDefaultFrameWidth);
        int height = line.fullscreen ? 0 : (line.height > 0 ? line.height : kDefaultFrameHeight);
        if (!FrameRecorder::checkTarget(line.recordFolder, width, height, error)) {
            std::fprintf(stderr, "velorin: --record: %s\n", error.c_str());
            return 2;
        }
    }
    if (line.floatSound &&
        (line.recordFolder.empty() || FrameRecorder::isVideoTarget(line.recordFolder) ||
         (FrameRecorder::isSoundTarget(line.recordFolder) &&
          lowerExtension(line.recordFolder) != "wav"))) {
        std::fprintf(stderr, "velorin: --float-sound needs --record with a folder or a .wav file\n%s",
                     usageText());
        return 2;
    }
    if (line.seedGiven) platform::setStartingSeed(static_cast<uint32_t>(line.seed));
    // The virtual clock starts before anything reads the tick. A recording always runs on it:
    // without a step of its own it takes the scene's frame rate (1000 / 60 ms truncated at
    // most: 62.5 frames a second), a PNG sequence after each frame, a video once at its first.
    bool stepFollowsWantedFps = !fixedClockGiven(line) && !line.recordFolder.empty();
    if (line.fixedStep > 0) platform::startFixedStep(static_cast<uint32_t>(line.fixedStep));
    if (line.fpsNumerator > 0) {
        platform::startFixedRate(static_cast<uint32_t>(line.fpsNumerator),
                                 static_cast<uint32_t>(line.fpsDenominator));
    }
    if (stepFollowsWantedFps) platform::startFixedStep(1000 / 60);

    platform::tuneAllocatorForGlDrivers();

    // From here on a signal ends the run through its shut-down (the one-shot reports above
    // keep the default, which ends them at once).
    platform::catchStopSignals();

    // A kiosk has nobody to notice an empty scene: a scene it cannot play is a bad start.
    const char* const orElse = line.kiosk ? "" : "; playing an empty scene";
    std::string script;
    if (!folderExists(dataFolder)) {
        std::fprintf(stderr, "velorin: data folder %s not found%s\n", dataFolder.c_str(), orElse);
        if (line.kiosk) return 2;
    } else if (scene.name.empty()) {
        std::fprintf(stderr, "velorin: no script.txt or script.lua in %s%s\n", dataFolder.c_str(),
                     orElse);
        if (line.kiosk) return 2;
    } else if (!platform::readDataFile(dataFolder, scene.name, script)) {
        std::string message =
            "cannot read " + platform::findDataFile(dataFolder, scene.name) + orElse;
        if (line.kiosk) {
            std::fprintf(stderr, "velorin: %s\n", message.c_str());
            return 2;
        }
        platform::reportError("velorin", message);
    } else if (script.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::fprintf(stderr, "velorin: %s is empty; playing an empty scene\n",
                     platform::findDataFile(dataFolder, scene.name).c_str());
    }

    StartOptions options;
    options.dataFolder = dataFolder;
    options.samples = line.samples;
    options.recordFolder = line.recordFolder;
    options.videoQuality = VideoQuality{line.crf, line.preset, line.speed};
    options.stepFollowsWantedFps = stepFollowsWantedFps;
    options.watch = line.watch;
    options.script = scene;
    options.width = line.width;
    options.height = line.height;
    options.fullscreen = line.fullscreen;
    options.title = line.title;
    options.kiosk = line.kiosk;
    options.exitKeys = line.exitKeys;
    // Runs that must give every frame (a count, a recording, the virtual clock) draw them all.
    options.skipStillFrames =
        line.frames == 0 && line.recordFolder.empty() && !fixedClockGiven(line);
    if (line.fromFrame > 0) options.firstShownFrame = line.fromFrame;
    // An author jumping to a moment watches it at the scene's speed; a batch run goes flat out.
    options.floatSound = line.floatSound;
    options.paceShownFrames = line.fromFrame > 1 && !line.batch && !platform::isHeadless();
    bool started = startUp(options);
    if (!started) {
        std::fprintf(stderr, "velorin: cannot open a window with an OpenGL context\n");
    }
    long drawn = runMainLoop(line.frames, line.screenshot);
    // Whoever looks after a kiosk reads in its log when and why the show ended.
    if (line.kiosk && theEngine()) {
        std::string why = theEngine()->showEndReason;
        if (int signal = platform::stopSignalReceived(); why.empty() && signal != 0)
            why = std::string("the signal ") + platform::stopSignalName(signal);
        if (why.empty() && line.frames > 0 && drawn >= line.frames)
            why = std::to_string(drawn) + " frames were drawn (--frames)";
        std::fprintf(stderr, "velorin: the show ended: %s\n",
                     why.empty() ? "the engine stopped" : why.c_str());
    }
    // A scene that ends before --from's frame drew nothing that was asked for.
    bool endedBeforeFrom = false;
    if (started && line.fromFrame > 1 && theEngine() &&
        theEngine()->framesDrawn + 1 < static_cast<uint32_t>(line.fromFrame) &&
        platform::stopSignalReceived() == 0) {
        std::fprintf(stderr, "velorin: the scene ended after frame %u, before frame %ld (--from)\n",
                     theEngine()->framesDrawn, line.fromFrame);
        endedBeforeFrom = true;
    }
    bool recorded = shutDown();
    if (!started || !recorded || endedBeforeFrom) return 1;
    // A recording cut short is not the video that was asked for; shells and job schedulers
    // know the status of an interrupted program.
    int signal = platform::stopSignalReceived();
    if (signal != 0 && !line.recordFolder.empty()) return 128 + signal;
    return platform::errorReported() ? 1 : 0;
}

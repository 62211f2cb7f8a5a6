// The Engine's life: defaults, start-up and shut-down in their fixed order, the main loop,
// and the frame function with its pass order and frame-rate regulation.
//
// Regulation: when `wantedFps` is below 100, `frameDelay` (ms between the starts of two
// drawn frames) moves by one millisecond per drawn frame towards the wanted rate, and calls
// that come too early sleep 10 ms and draw nothing. Commands and the animation step still
// run on those calls.
#include "app/main_loop.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "app/exit_keys.h"
#include "app/input.h"
#include "app/letterbox.h"
#include "app/live_reload.h"
#include "app/lockstep.h"
#include "app/still_frames.h"
#include "app/window_context.h"
#include "commands/command_dispatch.h"
#include "commands/scene_commands.h"
#include "effects/blur.h"
#include "effects/flare.h"
#include "effects/fluid.h"
#include "effects/pango/caption_layout.h"
#include "effects/post_effects.h"
#include "effects/programs.h"
#include "effects/radiosity.h"
#include "effects/render_to_texture.h"
#include "effects/scene_passes.h"
#include "effects/text.h"
#include "effects/texture_effects.h"
#include "effects/veil.h"
#include "effects/water.h"
#include "motion/camera.h"
#include "motion/deform.h"
#include "motion/framer.h"
#include "motion/picking.h"
#include "objects/scene_object.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/fixed_step.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/window.h"
#include "script/script_host.h"
#include "textures/frame_recorder.h"
#include "textures/screenshot.h"
#include "textures/texture_table.h"

namespace {
Engine* instance = nullptr;
}

Engine* theEngine() {
    return instance;
}

void updateScene(Engine& engine) {
    // In this order, each collection in entry order: keyframe tracks (first, so that the
    // surfaces and deformers see this frame's poses), water, fluid, texture effects, deformers.
    updateFramers(engine);
    stepWaters(engine);
    stepFluids(engine);
    animateTexGfxs(engine);
    updateDeforms(engine);
}

bool startUp(const StartOptions& options) {
    if (instance) return false;
    instance = new Engine;
    Engine& e = *instance;

    e.running = 0;
    e.orthographic = 0;
    e.environmentMaps = 1;
    e.fragmentPrograms = 1;
    e.embossBump = 1;
    e.lightmaps = 1;
    e.vertexPrograms = 1;
    e.normalMaps = 1;
    e.vsync = 1;
    e.multisample = 1;
    e.multisampleSamples = 2;
    e.maxTextureEdge = 0;
    e.fieldOfView = 40.0f;
    e.mouseCamera = 1;
    e.flareDepthTest = 1;
    e.forceTrilinear = 1;
    e.anisotropic = 1;
    e.anisotropyLevel = 2;
    e.textureFilter = 6;
    e.wantedFps = 1000;
    e.debugOverlay = 0;
    e.fullscreenWindow = options.fullscreen ? 1 : 0;
    e.kiosk = options.kiosk;
    e.letterboxed = options.fullscreen && options.width > 0;
    e.skipStillFrames = options.skipStillFrames;
    e.firstShownFrame = static_cast<uint32_t>(options.firstShownFrame);
    e.paceShownFrames = options.paceShownFrames;
    if (!options.exitKeys.empty()) {
        std::string unused;
        setExitKeys(e, options.exitKeys, unused);  // checked with the command line
    }
    if (!options.title.empty()) e.windowTitle = options.title;

    e.programFolder = platform::programFolder();
    setCaptionFontFolder(findCaptionFontFolder(e.programFolder));
    e.dataFolder = options.dataFolder.empty() ? e.programFolder + "Data/"
                                              : platform::withTrailingSlash(options.dataFolder);

    int16_t width = options.width > 0 ? static_cast<int16_t>(options.width) : 1200;
    int16_t height = options.height > 0 ? static_cast<int16_t>(options.height) : 800;
    if (!createWindowAndContext(e, 140, 360, height, width, options.hidden, options.samples))
        return false;
    e.stepFollowsWantedFps = options.stepFollowsWantedFps;
    e.stepFixedAtFirstFrame =
        options.stepFollowsWantedFps && FrameRecorder::isVideoTarget(options.recordFolder);
    if (!options.recordFolder.empty()) {
        e.recorder = new FrameRecorder;
        e.recorder->setFirstFrameNumber(options.firstShownFrame);
        e.recorder->setFloatSound(options.floatSound);
        e.recorder->start(options.recordFolder);
        e.recorder->setVideoQuality(options.videoQuality);
    }

    e.running = 0;
    if (options.watch) {
        e.liveReload = new LiveReload(e, &commands::executeCommand, options.script);
        e.liveReload->start();
    } else {
        startSceneScript(e, &commands::executeCommand, options.script);
    }
    e.running = 1;
    return true;
}

int renderFrame() {
    Engine* engine = instance;
    if (!engine) return 0;
    Engine& e = *engine;

    e.frameTime = platform::tickCount();
    e.trianglesDrawn = 0;
    // Under a fixed step the script runs only while the frame waits for it here, and what it
    // submits after an answer still lands in this frame.
    if (e.liveReload) e.liveReload->poll();
    keepScriptInStep();
    noteServeEnd(pollScriptHost(e, scriptServeLimit()));
    keepScriptInStep();
    if (endShowOnHeldExitKeys(e, e.frameTime)) return 0;
    if (!e.running || !e.glContext) return 0;
    platform::makeCurrent(e.window);
    updateScene(e);

    if (!frameDue(e)) {
        platform::sleepMilliseconds(10);
        return 0;
    }
    if (!takeFrameWanted(e)) {
        waitWhileStill(e);
        return 0;
    }
    const bool soundOnly = e.recorder && e.recorder->soundOnly();
    if (soundOnly || e.framesDrawn + 1 < e.firstShownFrame) return runUnshownFrame(e, soundOnly);
    if (e.paceShownFrames) paceShownFrame(e);

    // Off-screen views are drawn into the back buffer before the frame clears it.
    renderTextureEffects(e);
    drawFrameContents(e);
    // The back buffer holds exactly the frame about to be presented.
    savePendingScreenshot(e);
    if (e.recorder) {
        if (e.recorder->framesQueued() == 0) startRecordingRate(e);
        int width = 0, height = 0;
        platform::clientSize(e.window, width, height);
        if (e.letterboxed) {  // the scene's own size, not the screen's
            width = e.viewWidth;
            height = e.viewHeight;
        }
        int audioFrames = mixFrameSound(e);
        e.recorder->recordFrame(width, height, e.recordedAudio.data(), audioFrames);
    }
    presentLetterboxed(e);
    platform::swapBuffers(e.window);
    runPostSwapPasses(e);
    clearDirtyFlags(e);

    updateFrameCounters(e);
    advanceFrameClock(e);
    return 1;
}

int mixFrameSound(Engine& e) {
    // Exactly the frame's own span of sound, mixed by scene time, so sound and picture stay as
    // long as each other at any rate.
    int audioFrames = static_cast<int>(platform::fixedStepSampleFrames(48000));
    if (e.recordedAudio.size() < std::size_t(audioFrames) * 2) {
        e.recordedAudio.resize(std::size_t(audioFrames) * 2);
    }
    e.music.mix(e.recordedAudio.data(), audioFrames);
    return audioFrames;
}

int runUnshownFrame(Engine& e, bool soundOnly) {
    const uint32_t number = e.framesDrawn + 1;
    const bool recorded = soundOnly && number >= e.firstShownFrame;
    // A screenshot asked for in a frame that is not shown is taken by it, unwritten, as the
    // whole run's frame takes it.
    if (e.screenshotPending > 0) e.screenshotPending -= 1;
    // Views into textures are drawn whole: a later frame may show them. So is a frame whose
    // picture a shown frame builds on: every frame while a blur runs (each shows the picture
    // the last one kept), and the one before the first shown (the pass after the swap of a
    // full-screen bloom works on it).
    renderTextureEffects(e);
    const bool whole = !soundOnly && (blurRunning(e) || number + 1 == e.firstShownFrame);
    if (!whole) {
        glEnable(GL_SCISSOR_TEST);
        // The pixel a pick reads in the next frame; the main pass adds the flares' pixels.
        glScissor(e.viewport[0] + e.viewport[2] / 2, e.viewport[1] + e.viewport[3] / 2, 1, 1);
        e.undrawnFrame = true;
    }
    drawFrameContents(e);
    // What the passes after the swap make is for the next frame's picture alone.
    if (whole) runPostSwapPasses(e);
    e.undrawnFrame = false;
    glDisable(GL_SCISSOR_TEST);
    if (e.recorder) {
        if (recorded && e.recorder->framesQueued() == 0) startRecordingRate(e);
        int audioFrames = mixFrameSound(e);
        if (recorded) e.recorder->recordSound(e.recordedAudio.data(), audioFrames);
    }
    clearDirtyFlags(e);
    updateFrameCounters(e);
    advanceFrameClock(e);
    return recorded ? 1 : 2;
}

uint32_t paceDelay(uint32_t wallStart, uint32_t tickStart, uint32_t wallNow, uint32_t tickNow) {
    const int32_t ahead = static_cast<int32_t>((tickNow - tickStart) - (wallNow - wallStart));
    return ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
}

void paceShownFrame(Engine& e) {
    const uint32_t tick = platform::fixedStepTick();
    if (e.framesDrawn + 1 == e.firstShownFrame) {
        e.paceWallStart = platform::wallMilliseconds();
        e.paceTickStart = tick;
        return;
    }
    uint32_t wait = paceDelay(e.paceWallStart, e.paceTickStart, platform::wallMilliseconds(), tick);
    if (wait > 0) platform::sleepWallMilliseconds(wait);
}

namespace {
constexpr std::size_t kReadBackPasses = 4;

// The main pass of a frame drawn only for what later frames read back. The frame's scissor
// keeps the pixel a pick reads; each pixel a flare's depth test reads gets a main pass of its
// own, scissored to it and cleared first as the frame clears, so that its depth is the one the
// whole frame would have.
void mainPassForReadBacks(Engine& e) {
    std::vector<std::array<int, 2>> pixels;
    flareDepthPixels(e, pixels);
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    // Past a few pixels, one pass over the box that holds them all costs less than a pass each.
    std::vector<std::array<int, 4>> boxes;
    if (pixels.size() <= kReadBackPasses) {
        for (const std::array<int, 2>& pixel : pixels) boxes.push_back({pixel[0], pixel[1], 1, 1});
    } else {
        std::array<int, 4> box = {pixels[0][0], pixels[0][1], pixels[0][0], pixels[0][1]};
        for (const std::array<int, 2>& pixel : pixels) {
            box = {std::min(box[0], pixel[0]), std::min(box[1], pixel[1]),
                   std::max(box[2], pixel[0]), std::max(box[3], pixel[1])};
        }
        boxes.push_back({box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1});
    }
    for (const std::array<int, 4>& box : boxes) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glScissor(box[0], box[1], box[2], box[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        e.depthReadPass = true;
        mainPass(e);
        e.depthReadPass = false;
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
    }
    mainPass(e);
}
}  // namespace

void drawFrameContents(Engine& e) {
    runPostEffectPrePasses(e);
    glDrawBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    drawPostEffectBackground(e);

    applyCameraTransform(e);
    keepPickingView(e);
    if (e.undrawnFrame)
        mainPassForReadBacks(e);
    else
        mainPass(e);
    additivePass(e);
    finishPostEffects(e);
    overlayPass(e);
    // The veil covers the finished frame, the overlay too: a deck gone to black shows nothing.
    drawVeil(e);
    // The debug overlay comes last; a screenshot or a recorded frame is taken after it, just before
    // the swap.
    if (e.debugOverlay != 0) drawDebugOverlay(e);
}

bool frameDue(const Engine& e) {
    // The virtual clock moves only when a frame is drawn: never hold one back.
    if (platform::fixedStepActive()) return true;
    return !(static_cast<uint32_t>(e.lastFrameTime + e.frameDelay) > e.frameTime);
}

uint32_t stepOfWantedFps(int32_t wantedFps) {
    int32_t fps = wantedFps > 60 ? 60 : (wantedFps < 1 ? 1 : wantedFps);
    return static_cast<uint32_t>(1000 / fps);
}

void startRecordingRate(const Engine& e) {
    // The first frame has run the script until it rested, so its wanted rate is the scene's.
    if (e.stepFixedAtFirstFrame) platform::setFixedStepMilliseconds(stepOfWantedFps(e.wantedFps));
    uint32_t numerator = platform::fixedRateNumerator();
    uint32_t denominator = platform::fixedRateDenominator();
    e.recorder->setFrameRate(numerator, denominator);
    // What a video tool must be told to play the frames at the scene's speed.
    std::string rate = FrameRecorder::frameRateText(numerator, denominator);
    if (1000 % numerator == 0) {
        std::fprintf(stderr, "velorin: recording at %s frames a second (%u ms a frame)\n",
                     rate.c_str(), 1000 / numerator * denominator);
    } else {
        std::fprintf(stderr, "velorin: recording at %s frames a second\n", rate.c_str());
    }
}

void advanceFrameClock(const Engine& e) {
    if (!platform::fixedStepActive()) return;
    if (e.stepFollowsWantedFps && !e.stepFixedAtFirstFrame) {
        uint32_t step = stepOfWantedFps(e.wantedFps);
        if (step != platform::fixedStepMilliseconds() && e.recorder) {
            std::fprintf(stderr,
                         "velorin: recording at %s frames a second (%u ms a frame) from "
                         "frame %ld\n",
                         FrameRecorder::frameRateOfStep(step).c_str(), step,
                         e.recorder->framesQueued() + 1);
        }
        platform::setFixedStepMilliseconds(step);
    }
    platform::advanceFixedStep();
}

void updateFrameCounters(Engine& e) {
    e.framesDrawn += 1;
    e.fpsFrames += 1;
    if (e.frameTime > e.fpsWindowStart + 1000) {
        e.fps = e.fpsFrames - 1;
        e.fpsFrames = 0;
        e.fpsWindowStart = e.frameTime;
    }
    if (e.wantedFps >= 100) {
        e.frameDelay = 0;
        return;
    }
    uint32_t elapsed = e.frameTime - e.lastFrameTime;
    // Two frames in the same tick count as slower than any wanted rate.
    bool slower = elapsed == 0;
    bool faster = false;
    if (elapsed != 0) {
        int measured = static_cast<int>(1000.0f / static_cast<float>(elapsed));
        slower = measured < e.wantedFps;
        faster = measured > e.wantedFps;
    }
    if (slower && e.frameDelay > 0) e.frameDelay -= 1;
    if (faster) e.frameDelay += 1;
    e.lastFrameTime = e.frameTime;
}

bool shutDown() {
    Engine* engine = instance;
    if (!engine) return true;
    Engine& e = *engine;
    e.running = 0;
    bool recorded = true;
    if (e.recorder) {
        e.recorder->finish();
        if (e.recorder->failed()) {
            recorded = false;
            std::fprintf(stderr, "velorin: recording stopped: %s\n", e.recorder->failure().c_str());
        } else if (int signal = platform::stopSignalReceived()) {
            std::fprintf(stderr, "velorin: recording interrupted by %s: %ld frames written\n",
                         platform::stopSignalName(signal), e.recorder->framesQueued());
        }
        delete e.recorder;
        e.recorder = nullptr;
    }
    delete e.liveReload;
    e.liveReload = nullptr;
    if (e.glContext) platform::makeCurrent(e.window);
    releaseContents(e);
    e.music.closeLiveOutput();
    e.sounds.releaseAll();
    if (e.glContext) {
        deleteBuiltinPrograms(e);
        freeAllTextures(e);
    }
    FreeImage_DeInitialise();
    destroyWindowAndContext(e);
    delete engine;
    instance = nullptr;
    platform::shutdownVideo();
    return recorded;
}

void writeScreenshotsAtLoopEnd(Engine& e) {
    if (e.screenshotPending <= 0 || !e.glContext || !platform::makeCurrent(e.window)) return;
    // The loop ends on a call after the last presented frame, when the back buffer no longer
    // holds a frame; the scene is drawn once more as the commands left it, not presented.
    drawFrameContents(e);
    writePendingScreenshots(e);
}

namespace {
// "frame 120/600" on stderr: one line rewritten in place on a terminal, else a line every 60
// frames and at the end, so logs stay short.
void showRecordingProgress(long frames, long maxFrames) {
    static const bool terminal = isatty(STDERR_FILENO);
    if (maxFrames <= 0) {
        // No end to count towards: the frames and the scene's seconds so far.
        const double seconds = platform::fixedStepTick() / 1000.0;
        if (terminal) {
            std::fprintf(stderr, "\rframe %ld (%.1f s)", frames, seconds);
        } else if (frames % 60 == 0) {
            std::fprintf(stderr, "frame %ld (%.1f s)\n", frames, seconds);
        }
        return;
    }
    if (terminal) {
        std::fprintf(stderr, "\rframe %ld/%ld%s", frames, maxFrames,
                     frames == maxFrames ? "\n" : "");
    } else if (frames % 60 == 0 || frames == maxFrames) {
        std::fprintf(stderr, "frame %ld/%ld\n", frames, maxFrames);
    }
}

// The frames run before --from's: said once, then as they go on a terminal.
void showReachingProgress(uint32_t frame, uint32_t firstShown) {
    static const bool terminal = isatty(STDERR_FILENO);
    if (frame == 1) {
        std::fprintf(stderr, "velorin: running frames 1 to %u without drawing them\n",
                     firstShown - 1);
    }
    if (terminal && (frame % 30 == 0 || frame + 1 == firstShown)) {
        std::fprintf(stderr, "\rframe %u/%u run%s", frame, firstShown - 1,
                     frame + 1 == firstShown ? "\n" : "");
    }
}
}  // namespace

long runMainLoop(long maxFrames, bool screenshotLast) {
    long frames = 0;
    bool lastFrameRequested = false;
    platform::WindowMessage message;
    // A stop signal ends the run as the quit key does, so a recording is finished.
    while (instance && instance->running && platform::stopSignalReceived() == 0) {
        if (platform::peekMessage(message)) {
            if (!handleWindowMessage(instance, message)) break;
            continue;
        }
        if (screenshotLast && !lastFrameRequested && frames == maxFrames - 1) {
            saveScreenshot(*instance);
            lastFrameRequested = true;
        }
        const int result = renderFrame();
        if (result == 2 && instance && instance->firstShownFrame > 1 &&
            instance->framesDrawn < instance->firstShownFrame) {
            showReachingProgress(instance->framesDrawn, instance->firstShownFrame);
        }
        if (result == 1) {
            ++frames;
            // A frame missing from a recording spoils everything after it: stop at once.
            if (instance->recorder && instance->recorder->failed()) break;
            if (instance->recorder) showRecordingProgress(frames, maxFrames);
            if (maxFrames > 0 && frames >= maxFrames) break;
        }
    }
    if (!instance) return frames;
    if (instance->recorder && maxFrames <= 0 && frames > 0 && isatty(STDERR_FILENO))
        std::fputc('\n', stderr);  // ends the progress line
    // A run that ends early (an error, "stop", the window closed) still leaves its picture.
    if (screenshotLast && !lastFrameRequested && maxFrames > 0) saveScreenshot(*instance);
    writeScreenshotsAtLoopEnd(*instance);
    return frames;
}

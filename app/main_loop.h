// What drives the frame, on top of every subsystem: start-up and shut-down in their fixed
// order, the main loop and the frame function with its pass order and frame-rate regulation.
// Only main.cpp (and the tests) include this folder.
#pragma once
#include <string>

#include "app/scene_script.h"
#include "engine/engine.h"
#include "media/video_writer.h"

// The global accessor: the Engine while one exists, else null.
Engine* theEngine();

// Start-up options from the command line.
struct StartOptions {
    std::string dataFolder;    // empty: programFolder + "Data/"
    bool hidden = false;       // tests: keep the window unmapped
    int samples = -1;          // --samples: multisample samples; -1 lets the window choose
    std::string recordFolder;  // --record: every drawn frame into this folder
    bool stepFollowsWantedFps = false;
    VideoQuality videoQuality;  // --crf, --preset, --speed: the encoder of a video --record
    bool watch = false;  // --watch: reload the scene when script.txt or a file it read changes
    int width = 0, height = 0;  // --size: the frame size; 0 = the default window
    bool fullscreen = false;    // --fullscreen: borderless, over the whole screen
    std::string title;          // --title: the window's caption; empty = "Test"
    bool kiosk = false;         // --kiosk
    SceneScript script;         // the scene script to play; none named: script.txt
    std::string exitKeys;       // --exit-keys: held together, they end the show
    bool skipStillFrames = false;  // calls that can show nothing new draw nothing
};

// Builds everything; false when an Engine exists already or the window or context fails.
bool startUp(const StartOptions& options = {});
// One call of the main loop: 1 when a frame was drawn, 0 when the call returned early.
int renderFrame();
// Releases everything and destroys the Engine; safe after a half-failed start-up. False when
// a recording lost a frame (said on stderr with the frame and the reason); a recording that a
// stop signal ended says so on stderr, with the frames written.
bool shutDown();
// The drawing of one frame, from the off-screen pre-passes to the last overlay; no swap.
void drawFrameContents(Engine& engine);
// The regulation gate: false when the call comes before `frameDelay` has passed.
bool frameDue(const Engine& engine);
// The step of a wanted frame rate: 1000 / min(wantedFps, 60) ms, truncated, so 16 ms or 62.5
// frames a second at the most.
uint32_t stepOfWantedFps(int32_t wantedFps);
// Before the first frame of a recording is taken: a video whose step follows the scene takes
// the step of `wantedFps` for good (`stepFixedAtFirstFrame`), and stderr says the rate.
void startRecordingRate(const Engine& engine);
// Under a fixed step, moves the virtual clock one step after a drawn frame (the step follows
// `wantedFps` after every frame when `stepFollowsWantedFps` and not `stepFixedAtFirstFrame`;
// a recording says so on stderr when the step changes).
void advanceFrameClock(const Engine& engine);
// Frame counting and the regulation update at the end of a drawn frame.
void updateFrameCounters(Engine& engine);
// The per-call animation step of the frame.
void updateScene(Engine& engine);
// Screenshot requests still waiting when the main loop ends: the frame is drawn once more
// (not presented) and every request is written from it.
void writeScreenshotsAtLoopEnd(Engine& engine);
// Runs the message loop until `running` clears or a quit message or a stop signal (SIGINT,
// SIGTERM: platform/process.h) arrives; stops after `maxFrames` drawn frames when that is
// above 0. With `screenshotLast` (and `maxFrames`) the last frame is saved as a screenshot,
// also when the run ends before `maxFrames`. Waiting screenshot requests are written before it
// returns. Returns the number of frames drawn.
long runMainLoop(long maxFrames = 0, bool screenshotLast = false);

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
    long firstShownFrame = 1;      // --from: the frames before it run without being shown
    bool floatSound = false;       // --float-sound: a recorded WAV keeps float samples
    bool paceShownFrames = false;  // --from in a window: the shown frames keep real time
};

// Builds everything; false when an Engine exists already or the window or context fails.
bool startUp(const StartOptions& options = {});
// One call of the main loop: 1 when a frame was drawn (or, recording the sound alone, run and
// recorded), 2 when it ran without being shown (before --from), 0 when the call returned early.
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
// Mixes the sound of the frame now running into `recordedAudio`: exactly its own span of
// samples at 48 kHz. Returns the number of stereo frames.
int mixFrameSound(Engine& engine);
// A frame before `firstShownFrame`, or any frame of a recording of the sound alone: it runs as
// a shown frame does (views into textures, the passes' own work such as particles, the sound,
// the clock) but draws only what later frames read back, and is neither presented nor
// recorded, except for its sound in a sound recording from `firstShownFrame` on. Returns 1
// when it was recorded, 2 otherwise.
int runUnshownFrame(Engine& engine, bool soundOnly);
// How long to wait before showing the frame at virtual tick `tickNow` so that the frames
// shown since (`wallStart`, `tickStart`) keep real time: 0 when it is due already.
uint32_t paceDelay(uint32_t wallStart, uint32_t tickStart, uint32_t wallNow, uint32_t tickNow);
// Before a shown frame when `paceShownFrames`: the first one shown starts the pacing, each
// later one waits until its time has come.
void paceShownFrame(Engine& engine);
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

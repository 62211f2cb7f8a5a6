// The Engine: the one process-wide context. It owns the window and GL context, every setting
// a script can change, the camera, the frame timing, the collection table and the texture
// table. It is created by startUp and destroyed by shutDown (app/main_loop.h), and belongs to the
// render thread: the script thread never reaches it (it talks to the render thread through the
// command ring).
//
// This folder is the floor every subsystem stands on: it includes no header of the subsystems
// above it, only the plain value types it holds by value (the texture entries, the sound table
// and the music player), and names everything else it points to by a forward declaration.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/caption_style.h"
#include "engine/collections.h"
#include "engine/input_queue.h"
#include "engine/texture_entry.h"
#include "media/sound_player.h"
#include "media/sound_table.h"

namespace platform {
struct PlatformWindow;
}

struct Font;
class RadiosityBaker;
class FrameRecorder;
class LiveReload;

// The view the last frame was drawn with, kept for picking (motion/picking.h).
struct PickingView {
    float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t viewport[4] = {0, 0, 0, 0};  // empty until a frame is drawn
};

// Every value resetEngine restores, with its default written once, here. The Engine adds what
// it owns (collections, texture table, font tables), which a reset releases instead.
struct EngineSettings {
    // Input
    int32_t inputState = 0;  // last key code; -1 / -2 while the left / right button is held
    int16_t mousePrevY = 0, mousePrevX = 0;
    int16_t mouseY = 0, mouseX = 0;
    // Whether the mouse pointer shows over the window ("pointer"; hidden under --kiosk and
    // --fullscreen).
    uint8_t pointerShown = 1;
    // Unlike mouseX/mouseY (a drag's position), where the pointer is, held button or not.
    int16_t pointerX = 0, pointerY = 0;
    KeyPressQueue keyPresses;     // presses the script has not read ("keypress")
    MouseClickQueue mouseClicks;  // clicks the script has not read ("mouseclick")
    MouseClick lastClickTaken;    // the click "mouseclick" answered last ("clickx", "clicky")

    // Window and timing
    int16_t viewHeight = 480, viewWidth = 640;
    int16_t windowY = 0, windowX = 0;
    int32_t wantedFps = 1000;
    int32_t frameDelay = 0;
    int32_t fps = 0;
    int32_t fpsFrames = 0;
    int32_t trianglesDrawn = 0;
    uint32_t framesDrawn = 0;  // frames presented since start-up ("framecount")
    // Still frames (app/still_frames.h): whether calls that can show nothing new skip the
    // drawing, and whether something changed since the last drawn frame (a window message, a
    // request of the script).
    bool skipStillFrames = false;
    bool changedSinceFrame = true;
    bool movedAtLastFrame = false;  // something moved by itself in the last drawn frame
    // Grows by one each time the dirty flags are cleared: work keyed on the dirty flags (a
    // shadow volume) runs once per value, however many passes draw the frame.
    uint32_t dirtyGeneration = 0;
    int32_t fullscreenWindow = 0;
    uint32_t frameTime = 0;
    uint32_t fpsWindowStart = 0;
    uint32_t lastFrameTime = 0;
    uint8_t running = 0;
    platform::PlatformWindow* window = nullptr;  // the window with its GL context
    bool glContext = false;                      // a GL context exists and is usable

    // Rendering settings and capability switches
    int32_t maxTextureEdge = 0;
    int32_t textureFilter = 2;
    uint8_t anisotropic = 1;
    int32_t anisotropyLevel = 2;
    uint8_t forceTrilinear = 0;
    uint8_t vsync = 0;
    uint8_t multisample = 0;
    int32_t multisampleSamples = 0;
    uint8_t environmentMaps = 1;
    uint8_t embossBump = 1;
    uint8_t lightmaps = 1;
    uint8_t fogOn = 0;
    // The fog reads the signed eye-plane depth, its range given negated (see setFogRange).
    uint8_t fogBySignedDepth = 0;
    uint8_t vertexPrograms = 1;
    uint8_t fragmentPrograms = 1;
    uint8_t normalMaps = 1;
    uint8_t flareDepthTest = 1;
    int32_t embossProgram = -1, tangentLightProgram = -1, tangentHalfProgram = -1;
    int16_t defaultCubeMap = 0;
    uint8_t textureCompression = 0;
    uint8_t orthographic = 0;
    float fieldOfView = 60.0f;
    float nearPlane = 1.0f, farPlane = 8000.0f;
    float fogStart = 1.0f, fogEnd = 1.0f;
    float backgroundColor[4] = {0, 0, 0, 1};
    int32_t viewport[4] = {0, 0, 0, 0};
    int32_t sceneDrawMode = 4;  // GL_TRIANGLES

    // Camera and interaction
    float keyStep = 10.0f, mouseStep = 1.0f;
    float alphaTestRef = 0.0f;
    uint8_t mouseCamera = 0;
    int32_t debugOverlay = 0;
    int32_t collisions = 0;
    int32_t dragTarget = -1;
    int32_t keyUp = 40, keyDown = 38, keyLeft = 37, keyRight = 39;
    int32_t screenshotKey = 71;  // G
    int32_t quitKey = 27;        // Escape
    uint8_t verticalMove = 1;
    float sceneScale[3] = {1, 1, 1};
    float cameraPosition[3] = {0, 0, 0};  // the negated eye position
    float cameraRotation[3] = {0, 0, 0};  // degrees about x, y, z
    float orbit[3] = {0, 90, 0};          // pitch, yaw, radius
    float cameraMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PickingView pickingView;
    // Right, left, bottom, top, far, near (a, b, c, d), rebuilt by extractFrustum.
    float frustumPlanes[6][4] = {};

    // How captions loaded from now on are laid out (`scene caption...`).
    CaptionStyle captionStyle;
    // Textures of any size: what the driver allows without rescaling to powers of two.
    uint8_t npotTextures = 1;

    // Fade
    uint8_t fadeActive = 0;
    float fadeColor[4] = {1, 1, 1, 1};
    float fadeStep = 0;
    int32_t fadeNextTime = 0;  // tick of the last step (effects/fade.h)

    // Veil (effects/veil.h): premultiplied colours, moving from `veilFrom` to `veilTo` over
    // `veilDuration` ms of scene time from `veilStart`, then held.
    float veilFrom[4] = {0, 0, 0, 0};
    float veilTo[4] = {0, 0, 0, 0};
    uint32_t veilStart = 0;
    uint32_t veilDuration = 0;

    // Off-screen rendering runs the scene passes with this set.
    uint8_t offscreenPassFlag = 0;
    // Set while the overlay pass draws: objects are drawn by that pass alone or never by it.
    uint8_t overlayPassFlag = 0;
    // Screenshot requests (the key, "save") not yet written; each presented frame takes one.
    int32_t screenshotPending = 0;

    // Files, each ending with '/'
    std::string programFolder = "/";
    std::string dataFolder = "/";
};

struct Engine : EngineSettings {
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Font data (effects/text.h): the glyph and kerning tables with their lookups (owned; null
    // while no descriptor has been read) and the font image in texture entry 0, with a flag of
    // its own because index 0 also means "no texture".
    // Font and RadiosityBaker are complete only above this floor: whoever sets one of them sets
    // the function that deletes it, which the Engine's destructor calls.
    Font* font = nullptr;
    void (*deleteFont)(Font*) = nullptr;
    int16_t fontTexture = 0;
    bool fontTextureLoaded = false;

    // --record: takes every drawn frame before its swap (owned; null when not recording), and
    // whether the fixed step follows the scene's wanted rate (--record without --fixed-step):
    // after every frame, or for a video, whose rate cannot change, once at its first frame.
    FrameRecorder* recorder = nullptr;
    bool stepFollowsWantedFps = false;
    bool stepFixedAtFirstFrame = false;
    std::vector<float> recordedAudio;  // the sound of the frame being recorded, kept between frames
    // --from: the frames before `firstShownFrame` (counted from 1) run but are not shown, and
    // are drawn only for what a later frame reads back (app/main_loop.cpp); while one of them
    // draws, `undrawnFrame` is set. A window paces the frames shown from there at real speed,
    // from the wall time and tick of the first of them.
    uint32_t firstShownFrame = 1;
    bool undrawnFrame = false;
    bool depthReadPass = false;  // a main pass drawn only for the depth of the pixels it covers
    bool paceShownFrames = false;
    uint32_t paceWallStart = 0, paceTickStart = 0;
    // --kiosk: the quit and screenshot keys do nothing and close requests are ignored.
    bool kiosk = false;
    // --exit-keys: keys that end the show when held together for kExitKeysHoldMilliseconds
    // (app/exit_keys.h); which of them are down (bit i for exitKeys[i]) and since when all are.
    static constexpr int kMaxExitKeys = 4;
    int32_t exitKeys[kMaxExitKeys] = {0, 0, 0, 0};
    int exitKeyCount = 0;
    uint32_t exitKeysDown = 0;
    uint32_t exitKeysHeldSince = 0;
    std::string exitKeysText;  // as the command line wrote them, for the message
    // Why the show ended, the first reason given (noteShowEnd); said on stderr by a kiosk.
    std::string showEndReason;
    // --fullscreen with --size: the scene drawn at viewWidth x viewHeight and shown scaled to
    // the screen (app/letterbox.h), through a GL texture of this size.
    bool letterboxed = false;
    uint32_t letterboxTexture = 0;
    int letterboxTextureWidth = 0, letterboxTextureHeight = 0;
    // The caption of the window (--title).
    std::string windowTitle = "Test";
    // --watch: reloads the scene when its files change (owned; null without --watch).
    LiveReload* liveReload = nullptr;

    // Scene content
    Collections collections;
    RadiosityBaker* radiosity = nullptr;
    void (*deleteRadiosity)(RadiosityBaker*) = nullptr;
    TextureEntry textures[kTextureCount];
    // Sounds from `load`, and the music playing one of them (media/sound_player.h).
    SoundTable sounds;
    SoundPlayer music;
    // Why the request being executed is not recognised, when its handler knows more than the
    // name (`load`: the files it looked for, or why the one it found cannot be used); the
    // script host adds it to the report. Cleared before every request.
    std::string unrecognisedBecause;
    // The text that came with the request being executed (a Lua caption's style and words),
    // null when none did.
    const std::string* requestText = nullptr;
};

// Keeps the first reason given for the end of the show.
inline void noteShowEnd(Engine& engine, const std::string& reason) {
    if (engine.showEndReason.empty()) engine.showEndReason = reason;
}

// Sets every default and empties every collection; run by the Engine's constructor.
void resetEngine(Engine& engine);

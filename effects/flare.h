// Flares (script kind cFlare, statements of `flare`): a light source drawn as a camera-facing
// sprite (optionally a flip-book of textures) and, when its lens intensity is not 0, a lens
// chain: a full-screen glare tint and a row of discs or rings along the line from the light's
// screen position through the screen centre, in one of the built-in lens styles.
//
// A flare is a free point or follows up to 199 vertices of a scene object, each point with a
// fade level of its own. With occlusion test 2 a point fades in while the depth buffer shows
// nothing in front of it and out while something is; test 1 only depth-tests the sprite, 0
// draws it over everything. Fades step once per `fadeSpeed` ms of the tick count.
//
// Depth reads: every point's depth is read once per frame, in one batch after the main pass
// and before the first flare draws (readFlareDepths). The additive pass writes no depth, so
// the answers are those a read at each flare's own turn would give, and the pipeline drains
// once instead of once per flare. A point behind the eye or off the window counts as hidden
// and never gets a lens chain (its projection would be mirrored into the window).
//
// Drawn in the additive pass (effects/scene_passes.h). Render thread.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct Engine;

constexpr int kFlareSlots = 199;
constexpr int kFlarePoints = 199;    // attach points per flare
constexpr int kFlareTextures = 199;  // flip-book frames
constexpr int kLensStyles = 6;       // 0..5; others draw no discs

struct Flare {
    float position[3] = {0, 0, 0};  // internal axes (script z negated)
    uint8_t active = 0;
    Engine* engine = nullptr;
    float colour[4] = {1, 1, 1, 1};
    float size = 0;  // half the sprite's edge
    float lensIntensity = 0;
    int16_t lensStyle = 0;
    int32_t object = -1;  // -1: a free flare
    int16_t textures[kFlareTextures] = {};
    int16_t textureCount = 0;
    int16_t attachPoints[kFlarePoints][2] = {};  // (group, vertex)
    int16_t attachCount = 0;
    uint32_t nextFrameTime = 0;  // against frameTime
    int16_t frameInterval = 10;  // ms; 0 stops the flip-book
    uint32_t nextFadeTime = 0;   // against the tick count
    int16_t fadeSpeed = 10;      // ms per fade step
    int16_t currentFrame = 0;
    float glare = 1;
    uint8_t solidCentre = 0;
    int16_t discSegments = 6;
    int16_t fadeLevels[kFlarePoints] = {};  // entry 0 for a free flare
    int16_t fadeStep = 25;
    float attachOffsets[kFlarePoints][3] = {};
    int32_t occlusionTest = 2;  // 0 none, 1 depth-tested sprite, 2 depth read with fading
    int32_t lastVisible = 0;
    // This frame's depth-read answers, one per point (entry 0 for a free flare).
    uint8_t pointVisible[kFlarePoints] = {};
};

// The flare of entry `slot`, null when the entry is empty or outside the range.
Flare* flareAt(Engine& engine, int slot);
int flareCount(const Engine& engine);
// `new cFlare`: an inactive flare in the lowest empty entry following `object` (-1: free);
// the entry index, or -1 when all are occupied.
int createFlare(Engine& engine, int32_t object);
void releaseFlare(Flare* flare);

// "speed": values <= 0 are ignored; the step is max(1, 255 / t).
void setFlareFadeSpeed(Flare& flare, int16_t milliseconds);
// "test": 0, 1 or 2 are taken; 2 becomes 1 while the engine's flareDepthTest is off.
void setFlareOcclusionTest(Flare& flare, int32_t test);
// One fade step of a level towards visible (up to 255 and a step beyond) or hidden (0).
int16_t fadeLevel(int16_t level, bool visible, int16_t step);

// Projects an object-space point with column-major modelview and projection matrices into
// the viewport: window x, y and depth. False when the point lies behind the eye.
bool projectToWindow(const float modelview[16], const float projection[16],
                     const int32_t viewport[4], const float point[3], float window[3]);

// The additive pass's flare step: reads the depth of every point that draws with test 2 in
// one batch, then draws every flare in slot order.
void drawFlares(Engine& engine);
// The window pixels whose depth readFlareDepths may read this frame, as the main pass is about
// to draw them (the camera's modelview current): a frame drawn only for what later frames
// read back draws these pixels' depth, and only these.
void flareDepthPixels(Engine& engine, std::vector<std::array<int, 2>>& pixels);
// Reads this frame's depth answers of every flare (first half of drawFlares).
void readFlareDepths(Engine& engine);
// Draws one flare with the depth answers already read.
void drawFlare(Flare& flare);

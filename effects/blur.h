// Blur (script kind cBlur, statements `blur`): frame feedback, for motion trails and zoom
// tunnels.
//
// Every `duration` frames the finished frame (before the fade and the overlay) is copied into
// a screen texture; at the start of each frame, right after the clear, that texture is drawn
// tinted and scaled behind the new scene, with the depth test off so the scene draws over it.
// Each captured frame thus holds the previous ones, darker (tint) and moved (scale).
//
// State between frames: the captured frame and the frames counted since it. The texture is
// made on the first capture and re-made when the window size changes; when the window cannot
// be covered by a texture the effect switches itself off. Render thread; GL only while the
// engine has a context.
#pragma once
#include <cstdint>

struct Engine;

struct Blur {
    Engine* engine = nullptr;
    int32_t duration = 0;  // frames between captures; 0 and 1 both mean every frame
    int32_t frameCounter = 0;
    int32_t frameTexture = 0;  // texture table index, 0 for none
    float scaleX = 1.0f, scaleY = 1.0f;  // half-extent of the background quad (1 = the screen)
    float tint[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    uint8_t active = 0;
};

// The Blur, null when there is none.
Blur* blurOf(Engine& engine);
// Whether a blur runs now: each frame it runs shows the picture the last one kept.
bool blurRunning(Engine& engine);
// `new cBlur`: 1 when created, 0 when one exists already.
int createBlur(Engine& engine);
// The release function kept in the collection table: frees the texture.
void releaseBlur(Blur* blur);

// Frame steps: the background right after the clear, the capture after the composites.
void drawBlurBackground(Blur& blur);
void captureBlur(Blur& blur);

// Letterboxing: --fullscreen with --size WxH draws the scene at W x H, as a window of that size
// would, and shows it scaled to the whole screen without distortion, with black bars above and
// below (letterbox) or beside it (pillarbox).
//
// The frame is drawn as usual into the lower-left W x H of the back buffer (the view is W x H,
// as after "scene size"), so every effect, screenshot and recorded frame sees exactly W x H.
// Just before the swap that corner is copied into a texture, the back buffer is cleared black
// and the texture drawn into the centred rectangle of the screen. Mouse positions are mapped
// back into scene pixels, so the script never sees the scaling. A size larger than the screen
// is brought down to the largest size of the same shape that fits (said on stderr).
// Render thread.
#pragma once
#include <cstdint>

struct Engine;

struct ScreenRect {
    int x, y, width, height;  // from the lower-left corner
};

// The largest rectangle of the scene's shape inside the screen, centred (rounded to pixels).
ScreenRect letterboxRect(int sceneWidth, int sceneHeight, int screenWidth, int screenHeight);
// The scene size to draw for --size WxH on a screen: W x H when it fits, else the largest size
// of its shape that does.
void fitSceneToScreen(int& width, int& height, int screenWidth, int screenHeight);
// Before the swap: the drawn W x H scaled into the screen. Nothing without letterboxing.
void presentLetterboxed(Engine& engine);
// A window position (from the top-left corner) in scene pixels; unchanged without letterboxing.
void windowToScenePosition(const Engine& engine, int16_t& x, int16_t& y);
// Frees the texture of the copy (window destruction).
void releaseLetterbox(Engine& engine);

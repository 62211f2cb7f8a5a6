// Bloom (script kind cBloom, statements `bloom`): bright parts of the picture bleed light into
// their surroundings.
//
// The scene is drawn into a small square texture, everything darker than `thresholdColor` is
// removed (a combiner computes clamp(2 x (scene - threshold)) per channel), the rest is blurred
// by shifted additive copies and the texture is added over the finished frame.
//
// Windowed mode renders the scene a second time, before the frame's clear, with the off-screen
// pass flag set (flares read no depth and draw no glare there). Full-screen mode saves that
// pass: the finished frame (before the bloom is added) is copied into a screen texture, and
// after the swap the threshold and blur run on it, so the frame shows the previous frame's
// bloom. It owns a screen texture besides the square one.
//
// Textures are made on the first frame the effect runs and re-made when the size they need
// changes (window, "settings"). Render thread; GL only while the engine has a context.
#pragma once
#include <cstdint>

struct Engine;

struct Bloom {
    Engine* engine = nullptr;
    int32_t textureSize = 256;  // requested edge of the square texture
    float thresholdColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    int32_t tapCount = 4;  // copies per blur direction
    int32_t tapOffset = 2;
    float tapAlpha = 0.3f;
    uint8_t active = 0;
    uint8_t fullscreen = 0;
    int32_t bloomTexture = 0;  // texture table indices, 0 for none
    int32_t screenTexture = 0;
};

// The Bloom, null when there is none.
Bloom* bloomOf(Engine& engine);
// `new cBloom`: 1 when created, 0 when one exists already.
int createBloom(Engine& engine);
// The release function kept in the collection table: frees the textures.
void releaseBloom(Bloom* bloom);

// "active": on only when the driver offers multitexturing and the combine environment.
void activateBloom(Bloom& bloom, bool on);

// Frame steps: the windowed pre-pass before the clear, the composite after the scene passes,
// and the full-screen pass after the swap.
void prePassBloom(Bloom& bloom);
void compositeBloom(Bloom& bloom);
void postSwapPassBloom(Bloom& bloom);

// Glow (script kind cGlow, statements `glow`): glowing materials shine beyond their edges.
//
// Before the frame's clear every object draws its glow pass into a small square texture
// (objects/object_renderer.h: lightmaps double as glow maps, everything else black, so nearer
// dark geometry hides glow behind it); the texture is blurred by shifted additive copies and
// added over the finished frame. Only the alpha of `glowColor` is used: the strength of each
// copy. The background is black in the glow pass: it is not a glow source.
//
// The texture is made on the first frame the effect runs and re-made when the size it needs
// changes. Render thread; GL only while the engine has a context.
#pragma once
#include <cstdint>

struct Engine;

struct Glow {
    Engine* engine = nullptr;
    int32_t glowTexture = 0;  // texture table index, 0 for none
    float glowColor[4] = {1, 1, 1, 0.3f};
    uint8_t active = 0;
    int32_t textureSize = 256;  // requested edge of the square texture
    int32_t tapCount = 4;       // copies per blur direction
    int32_t tapOffset = 2;
};

// The Glow, null when there is none.
Glow* glowOf(Engine& engine);
// `new cGlow`: 1 when created, 0 when one exists already.
int createGlow(Engine& engine);
// The release function kept in the collection table: frees the texture.
void releaseGlow(Glow* glow);

// Frame steps: the pre-pass before the clear and the composite after the scene passes.
void prePassGlow(Glow& glow);
void compositeGlow(Glow& glow);

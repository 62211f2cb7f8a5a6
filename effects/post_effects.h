// What the full-screen effects (effects/bloom.h, glow.h, blur.h, fade.h) share: the size rules
// of their textures, the screen quad, the copy of the back buffer into a texture, the
// shifted-copy blur and the additive composite.
//
// Effect textures live in the engine's texture table. A square effect texture (Bloom, Glow) has
// a power-of-two edge in 64..min(smaller window side, GL maximum); a screen texture (Blur's
// frame, full-screen Bloom's copy) is the power of two at least the window size. Both are made
// blank with linear filtering and no mipmaps, so every copy fits their storage, and only when
// the size they need changes. Every copy reads inside the window and writes inside the texture.
// An effect whose texture is 0 (the table was full) skips its passes and tries again next
// frame; an effect in a window with a side under 64 pixels does nothing.
//
// Screen passes leave GL as they found it (attributes pushed and popped, matrices pushed as
// identity), except for the back buffer they draw into. Render thread, GL context current.
#pragma once
#include <cstdint>

#include "effects/view_quad.h"

struct Engine;
struct TextureEntry;

// Smallest window side an effect runs at, and the most copies a blur direction draws.
constexpr int kMinEffectSide = 64;
constexpr int kMaxTapCount = 64;

// The edge of a square effect texture: the largest power of two of 64.. not above `requested`,
// the smaller window side or `glMaximum`; 64 when any of them is smaller.
int squareEffectEdge(int requested, int windowWidth, int windowHeight, int glMaximum);
// The size of a screen texture: each side raised to a power of two of 64..4096; false when a
// side would be above 4096 or above `glMaximum`.
bool screenTextureSize(int windowWidth, int windowHeight, int glMaximum, int& width, int& height);
// The copies one blur direction draws: `tapCount` capped to 0..kMaxTapCount.
int usableTapCount(int32_t tapCount);
// Offset of copy `tap` in normalised device units, step = tapOffset / texture width: the copies
// start at -((count - 1) / 2) steps (integer division) and move one step each.
float tapShift(int tap, int count, float step);
// True when a copy shifted by `shift` device units still covers part of the viewport.
bool tapOnScreen(float shift);

// Whether the window is large enough for the effects.
bool effectViewUsable(const Engine& engine);
// GL_MAX_TEXTURE_SIZE of the current context.
int glMaximumTextureSize();
// The texture table entry `index` when it holds a texture of its own (not 0, in use, a GL
// name), else null.
const TextureEntry* effectTexture(const Engine& engine, int32_t index);

// Keeps `texture` a square effect texture fitting `requestedEdge` and the window: re-created
// when its edge differs from the one the rule gives. False when there is none (table full).
bool ensureSquareTexture(Engine& engine, int32_t& texture, int32_t requestedEdge);
// Keeps `texture` a screen texture for the window. 0 when it is ready, 1 when it could not be
// made (table full: try again), -1 when the window cannot be covered (the effect stops).
int ensureScreenTexture(Engine& engine, int32_t& texture);
// Frees an effect's texture (entry 0 is never an effect's) and sets it to 0.
void freeEffectTexture(Engine& engine, int32_t& texture);

// A screen pass: GL attributes saved, both matrices identity, lighting, fog, culling, the depth
// and alpha tests and multisampling off, texturing on; everything restored when it ends.
class ScreenPass {
  public:
    ScreenPass();
    ~ScreenPass();
    ScreenPass(const ScreenPass&) = delete;
    ScreenPass& operator=(const ScreenPass&) = delete;

  private:
    IdentityMatrices identity_;
};

// One quad at z = 0 from (-halfWidth, -halfHeight) to (halfWidth, halfHeight) in device units
// (1, 1: the whole viewport), texture coordinates 0..u, 0..v.
void drawScreenQuad(float u = 1, float v = 1, float halfWidth = 1, float halfHeight = 1);
// The four corners of such a quad from (left, bottom) to (right, top), inside glBegin(GL_QUADS).
void emitScreenQuad(float u, float v, float left, float bottom, float right, float top);
// Copies the lower-left width x height of the back buffer into the texture's level 0.
void copyIntoTexture(const TextureEntry& texture, int width, int height);
// The shifted-copy blur of a square texture whose size the viewport has: `tapCount` copies
// shifted along x, copied back, then along y, copied back; each copy added with `alpha`.
void shiftedCopyBlur(const TextureEntry& texture, int32_t tapCount, int32_t tapOffset,
                     float alpha);
// Adds the texture over the whole window.
void compositeAdditive(const TextureEntry& texture);

// The window's view drawn into the lower-left edge x edge of the back buffer for an off-screen
// pass: viewport, the window's projection and shape, buffers cleared (colour to
// `clearColour`), the camera applied and stored. endOffscreenView puts the window's view back.
void beginOffscreenView(Engine& engine, int edge, const float clearColour[4]);
void endOffscreenView(Engine& engine);

// The frame's calls, each doing nothing for effects that are missing, off or cannot run:
// before the clear (Glow and windowed Bloom pre-passes), right after it (Blur background),
// after the scene passes (composites, Blur capture, the fade) and after the swap (full-screen
// Bloom).
void runPostEffectPrePasses(Engine& engine);
void drawPostEffectBackground(Engine& engine);
void finishPostEffects(Engine& engine);
void runPostSwapPasses(Engine& engine);

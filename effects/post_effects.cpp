// The shared moves of the full-screen effects (see effects/post_effects.h).
//
// The shifted-copy blur draws a texture several times over itself, each copy moved by a fixed
// step and added with a small alpha, first along x and then along y; the two passes together
// give a box-like blur whose width is tapCount x tapOffset half-texels. Copies moved wholly off
// the viewport would add nothing and are not drawn, and the count is capped, so no setting can
// make a frame draw without bound.
#include "effects/post_effects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/fade.h"
#include "effects/glow.h"
#include "effects/veil.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "motion/view.h"
#include "textures/cube_map.h"
#include "textures/texture_table.h"

namespace {

// Doubles from kMinEffectSide while the next step still fits: a limit of 720 goes 64, 128, 256,
// 512 and stops because 1024 is too big. The start value is returned untested, so a limit under
// 64, even 0, still gives 64.
int largestPowerOfTwoUpTo(int limit) {
    int edge = kMinEffectSide;
    while (edge * 2 <= limit) edge *= 2;
    return edge;
}

}  // namespace

int squareEffectEdge(int requested, int windowWidth, int windowHeight, int glMaximum) {
    int limit = std::min({requested, windowWidth, windowHeight, glMaximum});
    return largestPowerOfTwoUpTo(limit);
}

bool screenTextureSize(int windowWidth, int windowHeight, int glMaximum, int& width,
                       int& height) {
    width = windowWidth;
    height = windowHeight;
    // The && stops at the first failure, leaving height as the raw window height, so both outputs
    // are only meaningful when this returns true.
    return fitTextureSizeTo(width, glMaximum) && fitTextureSizeTo(height, glMaximum);
}

int usableTapCount(int32_t tapCount) {
    return std::clamp<int32_t>(tapCount, 0, kMaxTapCount);
}

float tapShift(int tap, int count, float step) {
    // An odd count is centred: 5 copies sit at -2 to 2 steps. An even one leans one way: for 4, 3
    // / 2 is 1, giving -1, 0, 1 and 2.
    return static_cast<float>(tap - (count - 1) / 2) * step;
}

bool tapOnScreen(float shift) {
    // The quad spans 2 units: moved by 2 or more it leaves the viewport.
    return std::fabs(shift) < 2.0f;
}

bool effectViewUsable(const Engine& engine) {
    return engine.viewWidth >= kMinEffectSide && engine.viewHeight >= kMinEffectSide;
}

int glMaximumTextureSize() {
    // Starts at 0 because a failed query writes nothing; squareEffectEdge then falls back to its
    // smallest edge.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

const TextureEntry* effectTexture(const Engine& engine, int32_t index) {
    if (index <= 0 || index >= kTextureCount) return nullptr;
    const TextureEntry& entry = engine.textures[index];
    return entry.inUse && entry.id != 0 ? &entry : nullptr;
}

bool ensureSquareTexture(Engine& engine, int32_t& texture, int32_t requestedEdge) {
    int edge = squareEffectEdge(requestedEdge, engine.viewWidth, engine.viewHeight,
                                glMaximumTextureSize());
    const TextureEntry* entry = effectTexture(engine, texture);
    if (entry && entry->width == edge && entry->height == edge) return true;
    // The old texture goes first, so the two need not exist together. From here `entry` must not
    // be used, and a failed creation leaves `texture` at 0, which effectTexture answers with null
    // next time.
    freeEffectTexture(engine, texture);
    texture = createBlankTexture(engine, edge, edge);
    return texture != 0;
}

int ensureScreenTexture(Engine& engine, int32_t& texture) {
    int width = 0, height = 0;
    if (!screenTextureSize(engine.viewWidth, engine.viewHeight, glMaximumTextureSize(), width,
                           height)) {
        freeEffectTexture(engine, texture);
        return -1;
    }
    const TextureEntry* entry = effectTexture(engine, texture);
    if (entry && entry->width == width && entry->height == height) return 0;
    freeEffectTexture(engine, texture);
    texture = createBlankTexture(engine, width, height);
    return texture != 0 ? 0 : 1;
}

// Taking the index by reference clears the owner's own field, so a second call frees nothing.
void freeEffectTexture(Engine& engine, int32_t& texture) {
    if (texture > 0) freeTexture(engine, texture);
    texture = 0;
}

// The member identity_ is built before this body and destroyed after the destructor's, so the
// attributes are pushed last and popped first. State that a pass changes needs its group in this
// mask to be restored.
ScreenPass::ScreenPass() {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT |
                 GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    // Copies and composites work on resolved pixels; samples would blur them once more.
    glDisable(GL_MULTISAMPLE);
    glEnable(GL_TEXTURE_2D);
    // Modulation multiplies texels by the current colour; this is how the alpha given to glColor4f
    // weights a blur copy.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

ScreenPass::~ScreenPass() {
    glPopAttrib();
}

// v grows upwards, matching the lower-left origin of glCopyTexSubImage2D, so a copied image is
// drawn upright. The corners run clockwise, a back face by GL's default, hence the need for
// culling to be off.
void emitScreenQuad(float u, float v, float left, float bottom, float right, float top) {
    glTexCoord2f(0, v);
    glVertex2f(left, top);
    glTexCoord2f(u, v);
    glVertex2f(right, top);
    glTexCoord2f(u, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
}

void drawScreenQuad(float u, float v, float halfWidth, float halfHeight) {
    glBegin(GL_QUADS);
    emitScreenQuad(u, v, -halfWidth, -halfHeight, halfWidth, halfHeight);
    glEnd();
}

void copyIntoTexture(const TextureEntry& texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glReadBuffer(GL_BACK);
    // GL rejects a copy reaching outside the texture, so the size is cut to the texture's. The
    // texture stays bound afterwards.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min<int>(width, texture.width),
                        std::min<int>(height, texture.height));
}

// Blend state, colour and clear colour are changed and not put back, and the quads assume identity
// matrices, so the caller needs a live ScreenPass around this call.
void shiftedCopyBlur(const TextureEntry& texture, int32_t tapCount, int32_t tapOffset,
                     float alpha) {
    const int count = usableTapCount(tapCount);
    // Device units span 2 across the viewport, so one texel is 2 / width. With a width of 256, a
    // tapOffset of 4 gives 0.015625, or two texels per copy.
    const float step = static_cast<float>(tapOffset) / static_cast<float>(texture.width);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, alpha);
    // Black under the copies: the texture is added over the frame, so anything else would
    // tint the whole picture.
    glClearColor(0, 0, 0, 0);
    // The second round reads what the first copied back, so the y blur spreads the x blur. glClear
    // is not confined to the viewport, so anything already in the back buffer is lost. With a
    // count of 0 the texture ends up black.
    for (int axis = 0; axis < 2; ++axis) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        glBegin(GL_QUADS);
        for (int tap = 0; tap < count; ++tap) {
            float shift = tapShift(tap, count, step);
            // Skips rather than ends the loop: with a positive step the first copies may lie off
            // the left or bottom edge while later ones are visible.
            if (!tapOnScreen(shift)) continue;
            float dx = axis == 0 ? shift : 0, dy = axis == 1 ? shift : 0;
            emitScreenQuad(1, 1, -1 + dx, -1 + dy, 1 + dx, 1 + dy);
        }
        glEnd();
        copyIntoTexture(texture, texture.width, texture.height);
    }
}

void compositeAdditive(const TextureEntry& texture) {
    ScreenPass pass;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    drawScreenQuad();
}

void beginOffscreenView(Engine& engine, int edge, const float clearColour[4]) {
    applyView(engine, 0, edge, edge);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const float* background = engine.backgroundColor;
    // The clear colour is lasting GL state, so the background colour is put back for later clears
    // that do not set their own.
    glClearColor(background[0], background[1], background[2], background[3]);
    applyCameraTransform(engine);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// Only the view is put back; the client arrays, texturing and blending set by beginOffscreenView
// stay as they are.
void endOffscreenView(Engine& engine) {
    applyView(engine, 0, engine.viewWidth, engine.viewHeight);
}

void runPostEffectPrePasses(Engine& engine) {
    if (Glow* glow = glowOf(engine)) prePassGlow(*glow);
    if (Bloom* bloom = bloomOf(engine)) prePassBloom(*bloom);
}

void drawPostEffectBackground(Engine& engine) {
    if (Blur* blur = blurOf(engine)) drawBlurBackground(*blur);
}

// The order matters: Blur captures after the Glow and Bloom composites, so its frame contains
// them, but before the fade and the veil, which would otherwise feed back into later frames.
void finishPostEffects(Engine& engine) {
    if (Glow* glow = glowOf(engine)) compositeGlow(*glow);
    if (Bloom* bloom = bloomOf(engine)) compositeBloom(*bloom);
    if (Blur* blur = blurOf(engine)) captureBlur(*blur);
    if (engine.fadeActive) drawFade(engine);
    drawVeil(engine);
}

void runPostSwapPasses(Engine& engine) {
    if (Bloom* bloom = bloomOf(engine)) postSwapPassBloom(*bloom);
}

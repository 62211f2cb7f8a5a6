/*
 * Computes where a scene of fixed shape sits on the screen, and uses that one rectangle both to
 * show the finished frame and to map the mouse back. presentLetterboxed copies the picture out of
 * the back buffer, clears the buffer and draws the copy scaled; windowToScenePosition applies the
 * inverse scaling. Both ask for the window's current size on each call, so they agree after a
 * resize. The texture of the copy is kept in the Engine between frames until releaseLetterbox.
 */
#include "app/letterbox.h"

#include <GL/gl.h>

#include "effects/post_effects.h"
#include "engine/engine.h"
#include "platform/window.h"

ScreenRect letterboxRect(int sceneWidth, int sceneHeight, int screenWidth, int screenHeight) {
    // A scene without an area has no shape to keep, and would divide by zero below; it gets the
    // whole screen.
    if (sceneWidth <= 0 || sceneHeight <= 0) return {0, 0, screenWidth, screenHeight};
    // Compared as integers: screen width / screen height against scene width / scene height.
    long long wide = static_cast<long long>(screenWidth) * sceneHeight;
    // Cross-multiplying avoids rounding, so equal shapes compare equal and fill the screen without
    // bars.
    long long tall = static_cast<long long>(screenHeight) * sceneWidth;
    ScreenRect rect{0, 0, screenWidth, screenHeight};
    if (wide > tall) {  // a wider screen: bars beside
        // Half the divisor is added to round to the nearest pixel. An 800 x 600 scene on 1920 x
        // 1080 gives (864000 + 300) / 600 = 1440 wide, with x = 240.
        rect.width = static_cast<int>(
            (static_cast<long long>(screenHeight) * sceneWidth + sceneHeight / 2) / sceneHeight);
        rect.x = (screenWidth - rect.width) / 2;
    } else if (wide < tall) {  // a taller screen: bars above and below
        // The same scene on 1080 x 1920 gives (648000 + 400) / 800 = 810 high, with y = 555.
        rect.height = static_cast<int>(
            (static_cast<long long>(screenWidth) * sceneHeight + sceneWidth / 2) / sceneWidth);
        rect.y = (screenHeight - rect.height) / 2;
    }
    return rect;
}

void fitSceneToScreen(int& width, int& height, int screenWidth, int screenHeight) {
    // Only ever shrinks: a size that fits stays as it is. 1600 x 1200 on a 1280 x 1024 screen
    // becomes 1280 x 960.
    if (width <= screenWidth && height <= screenHeight) return;
    ScreenRect rect = letterboxRect(width, height, screenWidth, screenHeight);
    width = rect.width;
    height = rect.height;
}

namespace {
ScreenRect screenRectOf(const Engine& engine) {
    int screenWidth = 0, screenHeight = 0;
    platform::clientSize(engine.window, screenWidth, screenHeight);
    return letterboxRect(engine.viewWidth, engine.viewHeight, screenWidth, screenHeight);
}
}  // namespace

void presentLetterboxed(Engine& engine) {
    if (!engine.letterboxed || !engine.glContext || !engine.window) return;
    int width = engine.viewWidth, height = engine.viewHeight;
    int textureWidth = 0, textureHeight = 0;
    if (!screenTextureSize(width, height, glMaximumTextureSize(), textureWidth, textureHeight))
        return;  // the picture stays in its corner
    GLuint texture = engine.letterboxTexture;
    // Storage is made anew only when the needed size changes; the texture name is kept, so other
    // frames pay just for the copy.
    if (texture == 0 || engine.letterboxTextureWidth != textureWidth ||
        engine.letterboxTextureHeight != textureHeight) {
        if (texture == 0) glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, textureWidth, textureHeight, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        engine.letterboxTexture = texture;
        engine.letterboxTextureWidth = textureWidth;
        engine.letterboxTextureHeight = textureHeight;
    }
    ScreenPass pass;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The copy has to come before the clear below, which wipes the picture from the back buffer.
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);

    int screenWidth = 0, screenHeight = 0;
    platform::clientSize(engine.window, screenWidth, screenHeight);
    // The clear colour is saved and put back because drawFrameContents clears with whatever is
    // set; otherwise the next frame would start black.
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glViewport(0, 0, screenWidth, screenHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    ScreenRect rect = screenRectOf(engine);
    glViewport(rect.x, rect.y, rect.width, rect.height);
    // Without blending and with white as the colour, the picture replaces the black as it is,
    // neither mixed nor tinted.
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    // From the centre of the first texel to the centre of the last copied one: the filter never
    // reaches the unused texels beyond the picture.
    float u0 = 0.5f / static_cast<float>(textureWidth);
    float v0 = 0.5f / static_cast<float>(textureHeight);
    // 800 pixels in a texture 1024 wide run from 0.5 / 1024 to 799.5 / 1024.
    float u1 = (static_cast<float>(width) - 0.5f) / static_cast<float>(textureWidth);
    float v1 = (static_cast<float>(height) - 0.5f) / static_cast<float>(textureHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v1);
    glVertex2f(-1, 1);
    glTexCoord2f(u1, v1);
    glVertex2f(1, 1);
    glTexCoord2f(u1, v0);
    glVertex2f(1, -1);
    glTexCoord2f(u0, v0);
    glVertex2f(-1, -1);
    glEnd();
    // Later drawing gets the engine's own viewport back instead of the screen rectangle.
    glViewport(engine.viewport[0], engine.viewport[1], engine.viewport[2], engine.viewport[3]);
}

void windowToScenePosition(const Engine& engine, int16_t& x, int16_t& y) {
    if (!engine.letterboxed || !engine.window) return;
    ScreenRect rect = screenRectOf(engine);
    int screenWidth = 0, screenHeight = 0;
    platform::clientSize(engine.window, screenWidth, screenHeight);
    // Both sizes are divisors below.
    if (rect.width <= 0 || rect.height <= 0) return;
    // The rectangle's top edge, counted from the top.
    int top = screenHeight - rect.y - rect.height;
    // With 800 x 600 shown 1440 wide at x = 240, window x 960 becomes 720 * 800 / 1440 = 400.
    // Positions over the bars are not clamped: x = 0 becomes -133.
    x = static_cast<int16_t>((static_cast<long>(x) - rect.x) * engine.viewWidth / rect.width);
    y = static_cast<int16_t>((static_cast<long>(y) - top) * engine.viewHeight / rect.height);
}

void releaseLetterbox(Engine& engine) {
    if (engine.letterboxTexture != 0 && engine.glContext) {
        GLuint texture = engine.letterboxTexture;
        glDeleteTextures(1, &texture);
    }
    // Reset even when there was no context to delete in, so the next present makes a new texture
    // instead of using a stale name.
    engine.letterboxTexture = 0;
    engine.letterboxTextureWidth = engine.letterboxTextureHeight = 0;
}

/*
 * Blends a premultiplied colour from engine.veilFrom to engine.veilTo by frame time and lays it
 * over the screen. startVeil sets up a move, and drawVeil first lets veilMoving settle a finished
 * one, then reads the colour through currentVeilColour.
 */
#include "effects/veil.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "effects/post_effects.h"
#include "engine/engine.h"

namespace {

// The share of the move done at the frame's time: 0 at its start, 1 from its end on.
float veilProgress(const Engine& engine) {
    uint32_t elapsed = engine.frameTime - engine.veilStart;
    // A duration of 0 always returns here, which also keeps the division below from dividing by
    // zero.
    if (elapsed >= engine.veilDuration) return 1.0f;
    return static_cast<float>(elapsed) / static_cast<float>(engine.veilDuration);
}

bool unitValue(float value) {
    return value >= 0.0f && value <= 1.0f;  // false for NaN
}

std::string number(float value) {
    if (std::isnan(value)) return "NaN";
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

std::string veilValueProblem(float r, float g, float b, float a, float milliseconds) {
    const float colour[4] = {r, g, b, a};
    const char* const names[4] = {"red", "green", "blue", "alpha"};
    for (int i = 0; i < 4; ++i) {
        if (!unitValue(colour[i]))
            return std::string(names[i]) + " " + number(colour[i]) + " is not from 0 to 1";
    }
    // Stated as a negated range because NaN fails both comparisons and is refused that way.
    if (!(milliseconds >= 0.0f && milliseconds <= kMaxVeilMilliseconds))
        return "time " + number(milliseconds) + " is not from 0 to 86400000 milliseconds";
    return "";
}

void startVeil(Engine& engine, float r, float g, float b, float a, float milliseconds) {
    // This must run before the target, start and duration are overwritten, since the current
    // colour is computed from them. Halfway from alpha 0 to 1, the new move starts at 0.5.
    currentVeilColour(engine, engine.veilFrom);
    engine.veilTo[0] = r * a;
    engine.veilTo[1] = g * a;
    engine.veilTo[2] = b * a;
    engine.veilTo[3] = a;
    engine.veilStart = engine.frameTime;
    engine.veilDuration = static_cast<uint32_t>(milliseconds);
}

void currentVeilColour(const Engine& engine, float premultiplied[4]) {
    float progress = veilProgress(engine);
    for (int i = 0; i < 4; ++i) {
        premultiplied[i] = engine.veilFrom[i] + (engine.veilTo[i] - engine.veilFrom[i]) * progress;
    }
}

bool veilMoving(Engine& engine) {
    if (veilProgress(engine) < 1.0f) return true;
    // With both ends equal, whatever progress is computed later yields the same colour.
    for (int i = 0; i < 4; ++i) engine.veilFrom[i] = engine.veilTo[i];
    engine.veilDuration = 0;
    return false;
}

void drawVeil(Engine& engine) {
    veilMoving(engine);
    float colour[4];
    currentVeilColour(engine, colour);
    if (!(colour[3] > 0.0f) || !engine.glContext) return;
    ScreenPass pass;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(colour);
    drawScreenQuad();
}

// The veil: one colour over the whole frame that moves from where it is to a new colour over a
// given time and then holds it, until the next "veil" (scene command). Unlike the fade, it never
// ends by itself, so a deck can go out to black, change the slide behind the black, and come
// back in: a new veil starts from the colour the last one reached (or was passing through), so
// chained veils never show the picture in between.
//
// The colours are kept premultiplied by their alpha (r*a, g*a, b*a, a) and drawn with the
// blend (1, 1 - source alpha): a move from black to clear stays black all the way instead of
// turning grey, and the colour of a veil with alpha 0 does not matter. Time is scene time, the
// frame's `frameTime` (the virtual clock under --fixed-step), compared as a wrapping difference.
// The quad is drawn after the fade, over everything but the debug overlay; a veil whose alpha
// is 0 draws nothing. Render thread.
#pragma once
#include <string>

struct Engine;

// The longest move: a day, in milliseconds.
constexpr float kMaxVeilMilliseconds = 86400000.0f;

// Why (r, g, b, a, ms) cannot make a veil ("alpha 1.5 is not from 0 to 1"), empty when it can:
// the four colour values must be numbers from 0 to 1, the time a number from 0 to a day.
std::string veilValueProblem(float r, float g, float b, float a, float milliseconds);
// Moves the veil from its colour now to (r, g, b, a) over `milliseconds` from the frame's time
// (0: at once). The values must have passed veilValueProblem.
void startVeil(Engine& engine, float r, float g, float b, float a, float milliseconds);
// The veil's colour at the frame's time, premultiplied.
void currentVeilColour(const Engine& engine, float premultiplied[4]);
// True while the colour moves (the frame's time is before the end of the move). A move that
// has ended is settled, so that no later wrap of the tick can start it again.
bool veilMoving(Engine& engine);
// The frame's veil: the quad over the whole frame, when its alpha is above 0.
void drawVeil(Engine& engine);

// The fade: one colour over the whole frame whose alpha moves by a fixed step until it leaves
// the open range (0, 1). State of the Engine (fadeActive, fadeColor, fadeStep, fadeNextTime),
// started by the scene command "fade".
//
// The frame draws the quad after the composites and the Blur capture, then takes at most one
// step: when more than 10 ms have passed since the previous step (so at most one step every
// 20 ms of frames), compared as a signed difference with the wrapping tick. The first step
// comes on the fade's first frame, after the quad with the start alpha was drawn; the frame
// after the alpha leaves (0, 1) draws no quad. A "fade" while one runs keeps the running one.
// Render thread.
#pragma once
#include <cstdint>

struct Engine;

// The scene command "fade" (r, g, b, start alpha, step): starts a fade when none runs;
// otherwise takes the running fade's step when one is due and keeps its parameters.
void startFade(Engine& engine, float r, float g, float b, float alpha, float step);
// One step when due: the alpha moves by `fadeStep`, and the fade ends when it leaves (0, 1)
// (or is not a number). True when a step was taken.
bool stepFade(Engine& engine);
// The frame's fade: the quad in `fadeColor` blended over the frame, then stepFade.
void drawFade(Engine& engine);

// The view of the window: viewport, projection, fog and clear colour kept in step with the
// Engine's settings. Render thread.
#pragma once
#include <cstdint>

struct Engine;

void setProjection(Engine& engine, float fov, float nearDistance, float farDistance);
// aspect 0: automatic; width/height -1: the window's client area.
void resize(Engine& engine, float aspect, int32_t width, int32_t height);
// Viewport 0, 0, width x height and the projection of the window (orthographic over the
// window's extent, or perspective with `aspect`, 0 meaning the window's shape), without
// storing a size or marking objects dirty: off-screen passes draw the window's view into a
// smaller area with it. Needs the GL context.
void applyView(const Engine& engine, float aspect, int32_t width, int32_t height);
void applyFog(Engine& engine);
void setBackgroundColor(Engine& engine, float r, float g, float b, float a);
void setFogColor(Engine& engine, float r, float g, float b);
// A new window size taken (the window's size message): the view follows the client area.
void takeWindowResize(Engine& engine);

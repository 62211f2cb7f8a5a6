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
// Fog is worked out per pixel: with GL_NICEST alone a driver may still take each triangle's
// fog from its corners' absolute depth (Mesa does), which goes wrong once a triangle reaches
// behind the eye, so a large floor under the camera took the fog of its far corners and
// vanished. Where the driver lets the fog read the signed eye-plane depth (NV_fog_distance),
// which interpolates exactly, it does; that depth is negative in front of the eye, so the
// range is given negated. A vertex program hands over its own fog coordinate, a positive
// distance: `programFogCoordinate` gives the range as the script set it, for its draw.
void setFogRange(const Engine& engine, bool programFogCoordinate);
void setBackgroundColor(Engine& engine, float r, float g, float b, float a);
void setFogColor(Engine& engine, float r, float g, float b);
// A new window size taken (the window's size message): the view follows the client area.
void takeWindowResize(Engine& engine);

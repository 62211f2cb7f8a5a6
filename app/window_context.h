// The window and its OpenGL context: creation with the default GL state, and the viewport,
// projection, fog and clear colour kept in step with the Engine's settings. Render thread.
#pragma once
#include <cstdint>
#include <string>

struct Engine;

// Rectangle as y, x, height, width; `requestedSamples` is the --samples value, -1 when not
// given (see chooseSamples). False when the window or context cannot be made.
bool createWindowAndContext(Engine& engine, int16_t y, int16_t x, int16_t height, int16_t width,
                            bool hidden = false, int requestedSamples = -1);
// True for Mesa's software rasterisers (llvmpipe, softpipe, swrast), by the GL renderer string.
bool isSoftwareRasteriser(const std::string& renderer);
// Samples per pixel for the window: the requested count when one was given (>= 0); otherwise
// none on a software rasteriser, where multisampling costs several times an empty frame, and
// `defaultSamples` elsewhere.
int chooseSamples(const std::string& renderer, int requestedSamples, int defaultSamples);
void destroyWindowAndContext(Engine& engine);
void setDefaultGlState();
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
// Sets `dirty` on every scene object below the object count.
void markObjectsDirty(Engine& engine);

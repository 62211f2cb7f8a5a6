// The window and its OpenGL context: creation with the default GL state and what a new
// context needs before the first frame; its view is motion/view.h. Render thread.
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

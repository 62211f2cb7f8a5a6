// Screenshots: the picture presented in the window, saved as the next free numbered PNG
// ("screen1.png", "screen2.png", ...) in the data folder.
//
// Requests (the screenshot key, the scene command "save", --screenshot) are counted in the
// Engine's `screenshotPending`; each presented frame takes one, read from the back buffer
// right before its swap, so a burst of requests gives one file per request from consecutive
// frames. Requests still waiting when the main loop ends are written by
// writePendingScreenshots from the last frame drawn.
//
// The capture itself (FrameImage, captureBackBuffer, writePng) is independent of the request
// count, so anything that saves frames (a recorder) can reuse it with one buffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Engine;

// The viewport of the back buffer: bottom-up BGR rows padded to 4 bytes, FreeImage's layout,
// or bottom-up BGRA rows (the alpha meaningless), which the driver hands over fastest.
struct FrameImage {
    int width = 0, height = 0, pitch = 0;
    int channels = 3;             // 3: BGR, 4: BGRA
    std::vector<uint8_t> pixels;  // pitch x height; grows, never shrinks
};

// Reads the viewport of the back buffer into `image` (the context current, before the swap).
// False when the viewport is empty or the buffer cannot be had.
bool captureBackBuffer(FrameImage& image);
// Reads the `width` x `height` area at the bottom-left of the back buffer into `image`, of
// which only the part inside the `drawableWidth` x `drawableHeight` window is read; the rest
// is black. A recording reads its frames this way, so that they all have one size whatever
// the viewport or the window does meanwhile. With `channels` 4 the rows are BGRA (a video
// takes them so: a software rasteriser reads them out at half the cost of BGR). False when
// the area is empty or there is no memory for it.
bool captureWindowArea(FrameImage& image, int width, int height, int drawableWidth,
                       int drawableHeight, int channels = 3);
// Saves the image as PNG with the best compression; false when the file cannot be written.
bool writePng(const FrameImage& image, const std::string& path);

// Full path of the first "screen<n>.png" (n = 1, 2, ...) that does not exist in the data
// folder in any letter case.
std::string nextScreenshotName(const Engine& engine);
// Bytes per row of a BGR buffer `width` pixels wide, padded to a multiple of 4.
int screenshotRowPitch(int width);

// Queues one request for a screenshot of the next presented frame. Always 1.
int saveScreenshot(Engine& engine);
// Called by the frame function right before the swap, with the context current: takes one
// waiting request and writes it from the back buffer.
void savePendingScreenshot(Engine& engine);
// Writes every waiting request from the back buffer, which holds the last frame drawn, each
// under its own number; the count is 0 afterwards.
void writePendingScreenshots(Engine& engine);

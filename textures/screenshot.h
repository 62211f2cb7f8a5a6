// Screenshots: the picture presented in the window, saved as the next free numbered PNG
// ("screen1.png", "screen2.png", ...) in the data folder.
#pragma once
#include <string>

struct Engine;

// Full path of the first "screen<n>.png" (n = 1, 2, ...) that does not exist in the data
// folder in any letter case.
std::string nextScreenshotName(const Engine& engine);
// Bytes per row of a BGR buffer `width` pixels wide, padded to a multiple of 4.
int screenshotRowPitch(int width);

// Asks for a screenshot of the next presented frame; the frame function saves it from the
// back buffer just before that frame's swap. Always 1.
int saveScreenshot(Engine& engine);
// Called by the frame function right before the swap, with the context current: saves a
// pending request (the viewport of the back buffer) and clears it.
void savePendingScreenshot(Engine& engine);

// The window procedure: every keyboard and mouse message reaches the engine here, on the
// render thread, between frames. It records the last key and the mouse state in the Engine
// (`inputState`), reacts to size changes and to the close request, and passes key presses,
// wheel steps and drags on to the camera.
#pragma once
#include "platform/window_messages.h"

struct Engine;

// Handles one message; false when the message asks the main loop to end (a quit message).
bool handleWindowMessage(Engine* engine, const platform::WindowMessage& message);

// The key handler: the quit key closes the window, the screenshot key asks for a screenshot,
// and the camera keys walk and turn the camera (motion/camera.h).
void cameraKey(Engine& engine, int code);

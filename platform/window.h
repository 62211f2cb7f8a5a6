// The one OpenGL window: creation with the engine's pixel format, the GL context, buffer
// swaps, the swap interval, GL entry points, cursors, and the event pump that turns SDL
// events into window messages.
#pragma once
#include <cstdint>

#include "platform/window_messages.h"

namespace platform {

struct WindowRequest {
    int x, y, width, height;  // outer rectangle of a non-fullscreen window
    bool fullscreen;          // borderless, maximised
    int samples;              // multisample samples, 0 for none
    const char* title;
};

struct PlatformWindow;  // an SDL window with its GL context

// Headless rendering: an off-screen EGL surface on Mesa instead of a window, with the same
// pixel format and GL context. Chosen with --headless, or when no display server is named
// (neither DISPLAY nor WAYLAND_DISPLAY); a display that is named but unreachable still fails,
// since its user expects a window. SDL_VIDEODRIVER in the environment overrides both.
void requestHeadless(bool value);
bool isHeadless();

// Whether the user closing the window also sends the quit that ends the main loop (the
// default). Off for --kiosk: the engine then sees only its Close message, which it ignores.
void setQuitOnWindowClose(bool quit);

// Starts SDL video and events; false when no display (or off-screen surface) can be opened.
bool initVideo();
void shutdownVideo();

// Creates the window and a compatibility GL context: RGBA 8/8/8/8, depth 16, stencil 8,
// double buffered, `samples` samples. When a multisampled window or context cannot be made,
// retries without multisampling and sets `samples` to 0. Null when no window can be made.
PlatformWindow* createGLWindow(const WindowRequest& request, int& samples);
void destroyGLWindow(PlatformWindow* window);

bool makeCurrent(PlatformWindow* window);
void releaseCurrent();
void swapBuffers(PlatformWindow* window);
void showWindow(PlatformWindow* window);
void clientSize(PlatformWindow* window, int& width, int& height);
void setWindowTitle(PlatformWindow* window, const char* title);
const char* windowTitle(PlatformWindow* window);  // "" without a window
void windowSize(PlatformWindow* window, int& width, int& height);

// GL entry point by name, null when missing.
void* glProcAddress(const char* name);
// Swap interval: false when unsupported (common under Xvfb); never fatal.
bool setSwapInterval(int interval);
int swapInterval();

enum class Cursor { Arrow, Wait };
void setCursor(Cursor cursor);
// Shows or hides the mouse pointer over the window.
void showPointer(bool shown);

// Waits until an event is waiting (left for peekMessage) or `milliseconds` have passed.
void waitForMessage(uint32_t milliseconds);

// Removes the next waiting message, translated; false when none is waiting.
bool peekMessage(WindowMessage& message);

}  // namespace platform

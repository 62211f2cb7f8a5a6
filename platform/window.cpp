/*
 * Wraps SDL's video, OpenGL and event calls behind plain functions that pass a PlatformWindow
 * around. initVideo has to succeed before createGLWindow, whose window stays hidden until
 * showWindow. Input flows through peekMessage, which pulls SDL events and rewrites them as
 * WindowMessage values. The cursor cache, the leftover wheel steps and the headless flag are
 * file-wide and unlocked, so they are shared by every window.
 */
#include "platform/window.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/key_map.h"
#include "platform/report.h"

namespace platform {

// Both pointers are set once tryCreate succeeds and both are null after it fails. The caller of
// createGLWindow owns the object until destroyGLWindow.
struct PlatformWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

namespace {
// Index 0 holds the arrow and 1 the wait cursor, each made on first use by setCursor and freed in
// shutdownVideo.
SDL_Cursor* cursors[2] = {nullptr, nullptr};
// Wheel notches not handed out yet: a fast scroll arrives as one SDL event of several notches,
// and goes out as one message of +-120 per notch, since a single larger delta would read as a
// step towards the user.
int pendingWheelSteps = 0;
// Must be set before initVideo, which picks the driver from it; a later change does not move a
// running SDL to another driver.
bool headlessRequested = false;

// The counter's sign is the scroll direction, and each call moves it one step towards zero. A
// count of -2 gives two messages of -120 (wParam 0xFF880000), then false.
bool takeWheelStep(WindowMessage& message) {
    if (pendingWheelSteps == 0) return false;
    int direction = pendingWheelSteps > 0 ? 1 : -1;
    pendingWheelSteps -= direction;
    message = {MessageType::MouseWheel, packWheelDelta(direction * 120), 0};
    return true;
}

// SDL reads these attributes when a window and its context are created, so they must be in place
// before SDL_CreateWindow.
void setPixelFormat(int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// On failure both members are null again, so the same object can go into another attempt.
bool tryCreate(PlatformWindow& created, const WindowRequest& request, int samples) {
    setPixelFormat(samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    int x = request.x, y = request.y;
    int width = request.width, height = request.height;
    if (request.fullscreen) {
        flags =
            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_MAXIMIZED;
        x = y = 0;
        // Maximising needs a window manager; the screen's size covers it without one.
        SDL_DisplayMode screen;
        // If the query fails, the requested width and height stay in force.
        if (SDL_GetDesktopDisplayMode(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
            width = screen.w;
            height = screen.h;
        }
    }
    created.window = SDL_CreateWindow(request.title, x, y, width, height, flags);
    if (!created.window) return false;
    created.context = SDL_GL_CreateContext(created.window);
    if (!created.context) {
        // The pixel format is fixed when the window is created, so a retry with other attributes
        // needs a new window.
        SDL_DestroyWindow(created.window);
        created.window = nullptr;
        return false;
    }
    return true;
}
}  // namespace

void requestHeadless(bool value) {
    headlessRequested = value;
}

bool isHeadless() {
    return headlessRequested || !displayPresent();
}

void setQuitOnWindowClose(bool quit) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, quit ? "1" : "0");
}

bool initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // SDL's offscreen driver renders through EGL pbuffers: the same GL as a window, read back
    // from the frame the engine drew. With a display named, only that display will do, so a
    // window that cannot open fails instead of playing unseen.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        // The hint counts only if set before SDL_Init. SDL tries a comma-separated list in order,
        // here x11 first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, isHeadless() ? "offscreen" : "x11,wayland");
    }
    // A busy display server now and then refuses a connection (seen with many clients
    // starting at once on Xvfb); a few short retries ride over it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each failure is followed by the delay, the fifth included, so giving up takes at least a
        // second.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        SDL_Delay(200);
    }
    return false;
}

// Destroy windows first: SDL_Quit takes down SDL's side of them, leaving any PlatformWindow with
// dangling pointers. Cursor entries are nulled so that setCursor makes new ones after a restart.
void shutdownVideo() {
    for (SDL_Cursor*& cursor : cursors) {
        if (cursor) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_Quit();
}

// The sample count comes from `samples`, not from request.samples. If 4 is refused, the second
// attempt runs with 0 and the caller reads 0 back.
PlatformWindow* createGLWindow(const WindowRequest& request, int& samples) {
    auto* created = new PlatformWindow;
    if (samples > 0 && tryCreate(*created, request, samples)) return created;
    // Drivers that lack a visual with this sample count refuse the window outright.
    samples = 0;
    if (tryCreate(*created, request, 0)) return created;
    delete created;
    return nullptr;
}

void destroyGLWindow(PlatformWindow* window) {
    if (!window) return;
    if (window->context) SDL_GL_DeleteContext(window->context);
    if (window->window) SDL_DestroyWindow(window->window);
    delete window;
}

bool makeCurrent(PlatformWindow* window) {
    return window && SDL_GL_MakeCurrent(window->window, window->context) == 0;
}

// A context can be current on one thread at a time, so its thread must let go before another calls
// makeCurrent.
void releaseCurrent() {
    if (SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

void swapBuffers(PlatformWindow* window) {
    if (window) SDL_GL_SwapWindow(window->window);
}

void showWindow(PlatformWindow* window) {
    if (!window) return;
    SDL_ShowWindow(window->window);
    SDL_RaiseWindow(window->window);
}

// Reports drawable pixels, which can differ from window units on a high-density display. The
// window must not be null.
void clientSize(PlatformWindow* window, int& width, int& height) {
    SDL_GL_GetDrawableSize(window->window, &width, &height);
}

void setWindowTitle(PlatformWindow* window, const char* title) {
    if (window) SDL_SetWindowTitle(window->window, title);
}

const char* windowTitle(PlatformWindow* window) {
    return window ? SDL_GetWindowTitle(window->window) : "";
}

// Adds the borders to the client size: 800x600 with a 30-unit top and 1-unit other edges gives
// 802x631. Where the borders are unknown, the client size stands.
void windowSize(PlatformWindow* window, int& width, int& height) {
    SDL_GetWindowSize(window->window, &width, &height);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window->window, &top, &left, &bottom, &right) == 0) {
        width += left + right;
        height += top + bottom;
    }
}

void* glProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

// Acts on the current context, so call makeCurrent first.
bool setSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

int swapInterval() {
    return SDL_GL_GetSwapInterval();
}

void setCursor(Cursor cursor) {
    int index = cursor == Cursor::Wait ? 1 : 0;
    if (!cursors[index]) {
        cursors[index] = SDL_CreateSystemCursor(cursor == Cursor::Wait ? SDL_SYSTEM_CURSOR_WAIT
                                                                       : SDL_SYSTEM_CURSOR_ARROW);
    }
    // If the system cursor could not be made, the present one stays and the next call tries again.
    if (cursors[index]) SDL_SetCursor(cursors[index]);
}

void showPointer(bool shown) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void waitForMessage(uint32_t milliseconds) {
    // Leftover wheel steps are no longer in SDL's queue, so waiting there would hold them back.
    if (pendingWheelSteps != 0) return;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
}

// Events without a translation are dropped and the loop goes on, so false means SDL's queue was
// drained.
bool peekMessage(WindowMessage& message) {
    // Leftover steps go out before newer events. This also guarantees the counter is zero when a
    // wheel event below overwrites it.
    if (takeWheelStep(message)) return true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                message = {MessageType::Quit, 0, 0};
                return true;
            case SDL_KEYDOWN: {
                int code = virtualKeyFromSdl(event.key.keysym.sym);
                // Zero marks a key with no virtual-key code; the event is skipped.
                if (code == 0) break;
                message = {MessageType::KeyDown, static_cast<uint32_t>(code),
                           event.key.repeat ? kKeyRepeat : 0u};
                return true;
            }
            case SDL_KEYUP: {
                int code = virtualKeyFromSdl(event.key.keysym.sym);
                if (code == 0) break;
                message = {MessageType::KeyUp, static_cast<uint32_t>(code), 0};
                return true;
            }
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    message = {MessageType::Close, 0, 0};
                    return true;
                }
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SHOWN ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED) {
                    message = {MessageType::Expose, 0, 0};
                    return true;
                }
                // SDL sends this for size changes made by the program as well as by the user.
                // Width goes in the low half: 800x600 packs to 0x02580320.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    message = {MessageType::Size, 0,
                               packPosition(event.window.data1, event.window.data2)};
                    return true;
                }
                break;
            case SDL_MOUSEMOTION:
                message = {MessageType::MouseMove, 0, packPosition(event.motion.x, event.motion.y)};
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                bool down = event.type == SDL_MOUSEBUTTONDOWN;
                uint32_t position = packPosition(event.button.x, event.button.y);
                if (event.button.button == SDL_BUTTON_LEFT) {
                    message = {down ? MessageType::LeftButtonDown : MessageType::LeftButtonUp, 0,
                               position};
                    return true;
                }
                if (event.button.button == SDL_BUTTON_RIGHT) {
                    message = {down ? MessageType::RightButtonDown : MessageType::RightButtonUp, 0,
                               position};
                    return true;
                }
                break;
            }
            case SDL_MOUSEWHEEL: {
                int steps = event.wheel.y;
                // Flipped scrolling reports the opposite sign, so negating it keeps positive
                // meaning away from the user.
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
                pendingWheelSteps = steps;
                // Fails when the vertical step is 0, as in a purely horizontal scroll; the next
                // event is then read.
                if (takeWheelStep(message)) return true;
                break;
            }
            default:
                break;
        }
    }
    return false;
}

}  // namespace platform

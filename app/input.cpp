/*
 * Turns window messages into engine state that the camera and the script read. Positions are
 * converted to scene pixels before they are stored, and `inputState` carries either the last key
 * code or a negative value for a pressed mouse button, which is what makes a mouse move a drag.
 * Closing happens in two steps: closeWindow clears `running` and posts a quit, and the Quit
 * message that follows ends the main loop.
 */
#include "app/input.h"

#include <GL/gl.h>

#include "app/exit_keys.h"
#include "app/letterbox.h"
#include "app/window_context.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "motion/view.h"
#include "platform/process.h"
#include "textures/screenshot.h"

namespace {
using platform::MessageType;

// Signed, because a position left of or above the window is negative: 0xFFFF reads as -1.
int16_t lowWord(uint32_t value) {
    return static_cast<int16_t>(value & 0xFFFF);
}
int16_t highWord(uint32_t value) {
    return static_cast<int16_t>(value >> 16);
}

// The close request: stop drawing and end the main loop through a quit message.
void closeWindow(Engine& engine) {
    engine.running = 0;
    platform::postQuit();
}
}  // namespace

void cameraKey(Engine& engine, int code) {
    // A kiosk cannot be quit or filled with screenshots from its keyboard.
    if (code == engine.quitKey) {
        if (!engine.kiosk) {
            noteShowEnd(engine, "the quit key was pressed");
            closeWindow(engine);
        }
        // Reached in a kiosk too, so the quit key never goes on to the camera; the screenshot key
        // does.
        return;
    }
    if (code == engine.screenshotKey && !engine.kiosk) saveScreenshot(engine);
    moveCameraByKey(engine, code);
}

bool handleWindowMessage(Engine* engine, const platform::WindowMessage& message) {
    // Handled before the `running` test below: closeWindow has already cleared that flag when its
    // quit message arrives, and the loop would otherwise not learn of it.
    if (message.type == MessageType::Quit) {
        if (engine)
            noteShowEnd(*engine, "a quit request (the window closed, a signal or an error)");
        return false;
    }
    if (!engine || !engine->running) return true;  // default processing only
    Engine& e = *engine;
    // Whatever the message, the next frame is drawn (app/still_frames.h).
    e.changedSinceFrame = true;
    switch (message.type) {
        case MessageType::KeyDown:
            noteExitKey(e, static_cast<int>(message.wParam), true);
            cameraKey(e, static_cast<int>(message.wParam));
            // Overwrites a button's negative value, so a key pressed during a drag stops the drag
            // until a button goes down again. Releasing the key does not reset it.
            e.inputState = static_cast<int32_t>(message.wParam);
            // A held key repeats; the script counts presses.
            if (!(message.lParam & platform::kKeyRepeat))
                e.keyPresses.push(static_cast<int32_t>(message.wParam));
            break;
        case MessageType::KeyUp:
            noteExitKey(e, static_cast<int>(message.wParam), false);
            break;
        case MessageType::Close:
            if (!e.kiosk) {
                noteShowEnd(e, "the window was closed");
                closeWindow(e);
            }
            break;
        case MessageType::Size:
            takeWindowResize(e);
            break;
        case MessageType::MouseMove:
            e.pointerX = lowWord(message.lParam);
            e.pointerY = highWord(message.lParam);
            windowToScenePosition(e, e.pointerX, e.pointerY);
            // Negative means a mouse button is down. `pointerX` and `pointerY` follow every move,
            // while `mouseX` and `mouseY` change only at a press and during a drag.
            if (e.inputState < 0) {
                e.mouseX = e.pointerX;
                e.mouseY = e.pointerY;
                if (e.mouseCamera) cameraDrag(e);
            }
            break;
        case MessageType::LeftButtonDown:
        case MessageType::RightButtonDown:
            e.mouseX = lowWord(message.lParam);
            e.mouseY = highWord(message.lParam);
            windowToScenePosition(e, e.mouseX, e.mouseY);
            e.inputState = message.type == MessageType::LeftButtonDown ? -1 : -2;
            // The previous position starts at the press itself, so it does not still hold a point
            // from the last drag.
            e.mousePrevX = e.mouseX;
            e.mousePrevY = e.mouseY;
            e.pointerX = e.mouseX;
            e.pointerY = e.mouseY;
            e.mouseClicks.push(
                {message.type == MessageType::LeftButtonDown ? 1 : 2, e.mouseX, e.mouseY});
            break;
        case MessageType::LeftButtonUp:
        case MessageType::RightButtonUp:
            // Releasing either button clears the state, even while the other is still down.
            e.inputState = 0;
            break;
        case MessageType::MouseWheel: {
            // The delta is read unsigned: a step towards the user (-120) reads as 65416.
            uint16_t delta = static_cast<uint16_t>(message.wParam >> 16);
            // A wheel step acts as a press of a camera key, but leaves `inputState` and the
            // script's queue of key presses alone.
            cameraKey(e, delta <= 120 ? e.keyDown : e.keyUp);
            break;
        }
        case MessageType::Expose:
        case MessageType::Quit:
            break;
    }
    return true;
}

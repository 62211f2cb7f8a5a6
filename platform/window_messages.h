// The window messages the engine's window procedure handles, with the parameters packed as
// the procedure reads them: key codes are virtual-key codes, positions pack x in the low and
// y in the high 16 bits, and the wheel puts its delta in the high 16 bits of wParam.
#pragma once
#include <cstdint>

namespace platform {

enum class MessageType : uint8_t {
    KeyDown,          // wParam = virtual-key code; lParam = kKeyRepeat for auto-repeat
    Close,            // the user asked to close the window
    Size,             // the client area changed size
    MouseMove,        // lParam = position
    LeftButtonDown,   // lParam = position
    RightButtonDown,  // lParam = position
    LeftButtonUp,
    RightButtonUp,
    MouseWheel,  // high 16 bits of wParam = delta: +120 per step away, -120 per step towards
    Quit,        // the quit message that ends the main loop
    Expose,      // the window was shown or uncovered: its picture must be drawn again
    KeyUp,       // wParam = virtual-key code
};

// lParam bit of a key-down sent by auto-repeat (the key was already down), as Windows marks it.
constexpr uint32_t kKeyRepeat = 1u << 30;

struct WindowMessage {
    MessageType type;
    uint32_t wParam;
    uint32_t lParam;
};

constexpr uint32_t packPosition(int x, int y) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

constexpr uint32_t packWheelDelta(int delta) {
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
}

}  // namespace platform

// The window procedure's input state machine and the translation of SDL input.
#include "app/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "platform/key_map.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {
using platform::MessageType;
using platform::WindowMessage;

// Feeds window messages to handleWindowMessage and checks the Engine fields and the answers a
// script gets. Most tests build the messages by hand; one pushes SDL events and collects them with
// peekMessage. Two views of the same input are compared: inputState, which holds one current key
// or button, and the queued presses, which stay until the script reads them. The tests at the end
// check the wheel packing and the key translation without an Engine.
WindowMessage message(MessageType type, uint32_t wParam = 0, uint32_t lParam = 0) {
    return {type, wParam, lParam};
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window procedure gives messages only default processing while running is 0, so
        // without this line the presses would leave no trace.
        engine.running = 1;
        // The engine is new for each test but the quit request lives outside it. One left by an
        // earlier test is taken here, or the tests that expect none could fail.
        platform::takeQuitRequest();
    }
    void send(const WindowMessage& m) { handleWindowMessage(&engine, m); }
    // The answer of `status name (0)`, as the script gets it.
    int32_t status(const char* name) {
        const float arguments[5] = {0, 0, 0, 0, 0};
        // An unlikely start value: a command that succeeds without writing an answer shows up in
        // the comparison instead of passing as 0.
        int32_t result = -12345;
        EXPECT_EQ(commands::executeCommand(engine, 53, name, arguments, result), 0) << name;
        return result;
    }
    // Reads `name` until it answers 0: every value it hands out, in order.
    std::vector<int32_t> drain(const char* name) {
        std::vector<int32_t> values;
        // Each read takes a value off the queue, so a second drain finds it empty. The limit of
        // 100 ends the loop if an answer never becomes 0.
        for (int32_t value = status(name); value != 0 && values.size() < 100; value = status(name))
            values.push_back(value);
        return values;
    }
    Engine engine;
};

TEST_F(Input, KeyPressDuringADragReplacesTheDragAndReleaseForgetsTheKey) {
    send(message(MessageType::LeftButtonDown, 0, platform::packPosition(10, 20)));
    // Buttons are negative, -1 for left and -2 for right, so they cannot be mistaken for key
    // codes.
    EXPECT_EQ(engine.inputState, -1);
    EXPECT_EQ(engine.mouseX, 10);
    EXPECT_EQ(engine.mouseY, 20);
    // The press sets the previous position along with the current one, so a drag starts without a
    // jump.
    EXPECT_EQ(engine.mousePrevX, 10);
    send(message(MessageType::KeyDown, 'A'));
    EXPECT_EQ(engine.inputState, 'A');
    send(message(MessageType::MouseMove, 0, platform::packPosition(50, 60)));
    EXPECT_EQ(engine.mouseX, 10) << "the key press ended the drag's tracking";
    // The button's release clears the state even though a key has taken it over by now.
    send(message(MessageType::LeftButtonUp));
    EXPECT_EQ(engine.inputState, 0);
}

TEST_F(Input, MouseMovesAreTrackedOnlyWhileAButtonIsHeld) {
    send(message(MessageType::MouseMove, 0, platform::packPosition(5, 6)));
    EXPECT_EQ(engine.mouseX, 0);
    EXPECT_EQ(engine.mouseY, 0);
    send(message(MessageType::RightButtonDown, 0, platform::packPosition(1, 2)));
    EXPECT_EQ(engine.inputState, -2);
    // A negative x checks that the sign survives packing and unpacking.
    send(message(MessageType::MouseMove, 0, platform::packPosition(-3, 700)));
    EXPECT_EQ(engine.mouseX, -3);
    EXPECT_EQ(engine.mouseY, 700);
    EXPECT_EQ(engine.mousePrevX, 1) << "the previous position belongs to the drag step";
    send(message(MessageType::RightButtonUp));
    EXPECT_EQ(engine.inputState, 0);
}

TEST_F(Input, CloseStopsTheEngineAndPostsAQuit) {
    send(message(MessageType::Close));
    EXPECT_EQ(engine.running, 0);
    EXPECT_TRUE(platform::takeQuitRequest());
}

TEST_F(Input, QuitKeyClosesTheWindowAndScreenshotKeyAsksForAScreenshot) {
    // The screenshot key has to come first: once key 27 has set running to 0, further messages get
    // only default processing.
    send(message(MessageType::KeyDown, 71));
    EXPECT_EQ(engine.screenshotPending, 1);
    EXPECT_EQ(engine.running, 1);
    send(message(MessageType::KeyDown, 27));
    EXPECT_EQ(engine.running, 0);
    EXPECT_TRUE(platform::takeQuitRequest());
    // The key is still recorded although it closes the window.
    EXPECT_EQ(engine.inputState, 27);
}

TEST_F(Input, MessagesBeforeTheEngineRunsGetOnlyDefaultProcessing) {
    engine.running = 0;
    send(message(MessageType::KeyDown, 27));
    send(message(MessageType::LeftButtonDown, 0, platform::packPosition(3, 4)));
    send(message(MessageType::Close));
    EXPECT_EQ(engine.inputState, 0);
    EXPECT_EQ(engine.mouseX, 0);
    EXPECT_FALSE(platform::takeQuitRequest());
}

// Ten quick clicks and two presses of one key, all between two polls of the script, go
// through SDL's queue and the window procedure: each is seen exactly once, in order, with
// its position; a key held down long enough to repeat counts once.
TEST_F(Input, PressesBetweenTwoPollsAreEachSeenOnce) {
    // The pushes below need SDL's event queue, so the test stops here if it cannot start.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    auto pushKey = [](Uint32 type, SDL_Keycode key, bool repeat) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&event);
    };
    for (int i = 0; i < 10; ++i) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            // Even clicks are left and odd ones right, and each has its own position, so a lost,
            // doubled or swapped click shows up in the checks.
            event.button.button = i % 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
            event.button.x = 10 + i;
            event.button.y = 100 + i;
            SDL_PushEvent(&event);
        }
    }
    pushKey(SDL_KEYDOWN, SDLK_a, false);
    pushKey(SDL_KEYUP, SDLK_a, false);
    pushKey(SDL_KEYDOWN, SDLK_a, false);
    // Marked as a repeat of the press before it, so three key-down events for this key count as
    // two presses.
    pushKey(SDL_KEYDOWN, SDLK_a, true);
    pushKey(SDL_KEYUP, SDLK_a, false);
    // This key is never released, which is why the state still reads 40 after the loop.
    pushKey(SDL_KEYDOWN, SDLK_DOWN, false);
    platform::WindowMessage m;
    while (platform::peekMessage(m)) send(m);
    // SDL is shut down before the checks, so the answers below come from what the engine has
    // stored.
    SDL_Quit();

    EXPECT_EQ(engine.inputState, 40) << "keystate still answers the last key";
    EXPECT_EQ(drain("keypress"), (std::vector<int32_t>{'A', 'A', 40}));
    for (int i = 0; i < 10; ++i) {
        // The order matters: mouseclick takes the next click off the queue, and clickx and clicky
        // then answer for that click.
        EXPECT_EQ(status("mouseclick"), i % 2 ? 2 : 1) << "click " << i;
        EXPECT_EQ(status("clickx"), 10 + i);
        EXPECT_EQ(status("clicky"), 100 + i);
    }
    EXPECT_EQ(status("mouseclick"), 0) << "every click was handed out once";
    // The last click has i = 9, so its x is 10 + 9 = 19.
    EXPECT_EQ(status("clickx"), 19) << "the last click taken stays readable";
}

TEST_F(Input, AFullQueueDropsTheOldestPresses) {
    // Codes from 101 on: none is the quit, screenshot or a camera key.
    for (int i = 1; i <= kInputQueueLength + 8; ++i) {
        send(message(MessageType::KeyDown, static_cast<uint32_t>(100 + i)));
        send(message(MessageType::LeftButtonDown, 0, platform::packPosition(i, 0)));
        send(message(MessageType::LeftButtonUp));
    }
    std::vector<int32_t> newestKeys, newestClicks;
    // Rounds 1 to 8 have been pushed out, so the oldest survivors are key 109 and the click at x =
    // 9.
    for (int i = 9; i <= kInputQueueLength + 8; ++i) {
        newestKeys.push_back(100 + i);
        newestClicks.push_back(i);
    }
    EXPECT_EQ(drain("keypress"), newestKeys);
    // drain would give the buttons, which are all alike here; the positions tell which clicks were
    // kept.
    std::vector<int32_t> clickedAt;
    while (status("mouseclick") != 0) clickedAt.push_back(status("clickx"));
    EXPECT_EQ(clickedAt, newestClicks);
}

TEST_F(Input, PointerIsTrackedWithOrWithoutAHeldButton) {
    send(message(MessageType::MouseMove, 0, platform::packPosition(5, 6)));
    EXPECT_EQ(status("mousex"), 5);
    EXPECT_EQ(status("mousey"), 6);
    EXPECT_EQ(engine.mouseX, 0) << "the drag position moves only while a button is held";
    // No move comes before this press, so the press itself must update the pointer. The release
    // carries an lParam of 0 and must leave the pointer where it was.
    send(message(MessageType::RightButtonDown, 0, platform::packPosition(300, 200)));
    send(message(MessageType::RightButtonUp));
    EXPECT_EQ(status("mousex"), 300);
    EXPECT_EQ(status("mousey"), 200);
}

// A kiosk cannot be ended or filled with screenshots by its visitors; the script still sees
// the keys.
TEST_F(Input, KioskIgnoresTheQuitKeyTheScreenshotKeyAndCloseRequests) {
    engine.kiosk = true;
    send(message(MessageType::KeyDown, 27));
    send(message(MessageType::KeyDown, 71));
    send(message(MessageType::Close));
    EXPECT_EQ(engine.running, 1);
    EXPECT_FALSE(platform::takeQuitRequest());
    EXPECT_EQ(engine.screenshotPending, 0);
    // The ignored keys lose only their built-in effect and still reach the script's queue in
    // order.
    EXPECT_EQ(drain("keypress"), (std::vector<int32_t>{27, 71}));
    // The return value tells the loop whether to go on: true after the refused close, false after
    // a quit.
    EXPECT_TRUE(handleWindowMessage(&engine, message(MessageType::Close)));
    EXPECT_FALSE(handleWindowMessage(&engine, message(MessageType::Quit)))
        << "a signal's quit still ends the loop";
}

TEST_F(Input, QuitMessageEndsTheLoopEvenWithoutAnEngine) {
    // A quit has to be answered before the engine is touched, as there may be none; other messages
    // then just let the loop go on.
    EXPECT_FALSE(handleWindowMessage(nullptr, message(MessageType::Quit)));
    EXPECT_TRUE(handleWindowMessage(nullptr, message(MessageType::KeyDown, 'A')));
}

TEST(WheelRule, StepAwayIsAtMost120AndStepTowardsReadsAsLargeUnsigned) {
    // The rule reads the delta unsigned: a step away (120) passes "<= 120", a step towards
    // (-120) reads as 65416 and does not.
    EXPECT_EQ(platform::packWheelDelta(120) >> 16, 120u);
    EXPECT_EQ(platform::packWheelDelta(-120) >> 16, 65416u);
    EXPECT_EQ(platform::packWheelDelta(-240) >> 16, 65296u);
}

TEST(KeyMap, SdlKeysBecomeVirtualKeyCodes) {
    // Letters map to their capitals, and the keypad digits have codes apart from the top row:
    // keypad 0 is 96 while '0' is 48. The last two entries are keys without a code, which must
    // give 0.
    const struct {
        SDL_Keycode sdl;
        int virtualKey;
    } cases[] = {
        {SDLK_a, 'A'},      {SDLK_g, 71},          {SDLK_z, 'Z'},       {SDLK_0, '0'},
        {SDLK_9, '9'},      {SDLK_LEFT, 37},       {SDLK_UP, 38},       {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},    {SDLK_ESCAPE, 27},     {SDLK_RETURN, 13},   {SDLK_SPACE, 32},
        {SDLK_TAB, 9},      {SDLK_BACKSPACE, 8},   {SDLK_LSHIFT, 16},   {SDLK_RCTRL, 17},
        {SDLK_LALT, 18},    {SDLK_F1, 112},        {SDLK_F12, 123},     {SDLK_KP_0, 96},
        {SDLK_KP_9, 105},   {SDLK_INSERT, 45},     {SDLK_DELETE, 46},   {SDLK_HOME, 36},
        {SDLK_END, 35},     {SDLK_PAGEUP, 33},     {SDLK_PAGEDOWN, 34}, {SDLK_COMMA, 188},
        {SDLK_PERIOD, 190}, {SDLK_SEMICOLON, 186}, {SDLK_MINUS, 189},   {SDLK_SLASH, 191},
        {SDLK_UNKNOWN, 0},  {SDLK_AUDIOPLAY, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::virtualKeyFromSdl(c.sdl), c.virtualKey) << "SDL key " << c.sdl;
    }
}

}  // namespace

// The window procedure's input state machine and the translation of SDL input.
#include "app/input.h"

#include <gtest/gtest.h>

#include "app/engine.h"
#include "platform/key_map.h"
#include "platform/process.h"

namespace {
using platform::MessageType;
using platform::WindowMessage;

WindowMessage message(MessageType type, uint32_t wParam = 0, uint32_t lParam = 0) {
    return {type, wParam, lParam};
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler gives a stopped engine default processing alone, so without this the state
        // checks below would see nothing change.
        engine.running = 1;
        // The quit request lives outside Engine, so a new fixture does not reset it. Taking it
        // here drops one left by an earlier test, which would break the EXPECT_FALSE on it further
        // down.
        platform::takeQuitRequest();
    }
    void send(const WindowMessage& m) { handleWindowMessage(&engine, m); }
    Engine engine;
};

TEST_F(Input, KeyPressDuringADragReplacesTheDragAndReleaseForgetsTheKey) {
    send(message(MessageType::LeftButtonDown, 0, platform::packPosition(10, 20)));
    // inputState is one slot shared by buttons and keys: -1 for a left drag, -2 for a right drag,
    // a positive key code for a key, 0 for nothing held.
    EXPECT_EQ(engine.inputState, -1);
    EXPECT_EQ(engine.mouseX, 10);
    EXPECT_EQ(engine.mouseY, 20);
    EXPECT_EQ(engine.mousePrevX, 10);
    send(message(MessageType::KeyDown, 'A'));
    EXPECT_EQ(engine.inputState, 'A');
    // The state is now 65 ('A') and no longer a button value, so this move must leave the position
    // at 10, 20.
    send(message(MessageType::MouseMove, 0, platform::packPosition(50, 60)));
    EXPECT_EQ(engine.mouseX, 10) << "the key press ended the drag's tracking";
    // The release clears the slot even though it holds a key by now, not the drag that this button
    // began.
    send(message(MessageType::LeftButtonUp));
    EXPECT_EQ(engine.inputState, 0);
}

TEST_F(Input, MouseMovesAreTrackedOnlyWhileAButtonIsHeld) {
    send(message(MessageType::MouseMove, 0, platform::packPosition(5, 6)));
    EXPECT_EQ(engine.mouseX, 0);
    EXPECT_EQ(engine.mouseY, 0);
    send(message(MessageType::RightButtonDown, 0, platform::packPosition(1, 2)));
    EXPECT_EQ(engine.inputState, -2);
    // A drag can leave the window, so a negative coordinate has to keep its sign through the
    // unsigned lParam.
    send(message(MessageType::MouseMove, 0, platform::packPosition(-3, 700)));
    EXPECT_EQ(engine.mouseX, -3);
    EXPECT_EQ(engine.mouseY, 700);
    // The press set both positions to 1 and the move changed the current one alone, which leaves a
    // difference of -4 for the drag step to use.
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
    // 71 is 'G'. It raises the screenshot flag and leaves the engine running, so the key after it
    // is still handled.
    send(message(MessageType::KeyDown, 71));
    EXPECT_EQ(engine.screenshotPending, 1);
    EXPECT_EQ(engine.running, 1);
    send(message(MessageType::KeyDown, 27));
    EXPECT_EQ(engine.running, 0);
    EXPECT_TRUE(platform::takeQuitRequest());
    // The quit key is recorded like other keys as well as closing the window.
    EXPECT_EQ(engine.inputState, 27);
}

TEST_F(Input, MessagesBeforeTheEngineRunsGetOnlyDefaultProcessing) {
    engine.running = 0;
    send(message(MessageType::KeyDown, 27));
    send(message(MessageType::LeftButtonDown, 0, platform::packPosition(3, 4)));
    send(message(MessageType::Close));
    // Zero shows that neither the key nor the button reached the state slot, and the Close left no
    // quit request behind.
    EXPECT_EQ(engine.inputState, 0);
    EXPECT_EQ(engine.mouseX, 0);
    EXPECT_FALSE(platform::takeQuitRequest());
}

TEST_F(Input, QuitMessageEndsTheLoopEvenWithoutAnEngine) {
    // The return value tells the message loop whether to go on: false for Quit, true otherwise.
    // Both calls pass a null engine, so the handler must check for it before reading any state.
    EXPECT_FALSE(handleWindowMessage(nullptr, message(MessageType::Quit)));
    EXPECT_TRUE(handleWindowMessage(nullptr, message(MessageType::KeyDown, 'A')));
}

TEST(WheelRule, StepAwayIsAtMost120AndStepTowardsReadsAsLargeUnsigned) {
    // The rule reads the delta unsigned: a step away (120) passes "<= 120", a step towards
    // (-120) reads as 65416 and does not.
    EXPECT_EQ(platform::packWheelDelta(120) >> 16, 120u);
    EXPECT_EQ(platform::packWheelDelta(-120) >> 16, 65416u);
    // Two steps towards give 65536 - 240 = 65296, still far above 120, so larger steps stay on the
    // same side of the rule.
    EXPECT_EQ(platform::packWheelDelta(-240) >> 16, 65296u);
}

TEST(KeyMap, SdlKeysBecomeVirtualKeyCodes) {
    const struct {
        SDL_Keycode sdl;
        // Letters map to their upper-case code, so SDLK_a (97) becomes 65. A key without a
        // counterpart gives 0, the same value that means no input in the engine's state.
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

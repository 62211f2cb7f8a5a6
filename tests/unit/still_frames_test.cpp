// Still frames without a GL context: which state keeps the engine drawing, and that every
// window message and every request but a status query asks for the next frame.
#include "app/still_frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/input.h"
#include "commands/command_dispatch.h"
#include "effects/blur.h"
#include "effects/flare.h"
#include "effects/fluid.h"
#include "effects/particles.h"
#include "effects/texture_effects.h"
#include "effects/veil.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "motion/deform.h"
#include "motion/framer.h"
#include "platform/window_messages.h"

namespace {

// GoogleTest builds a fresh fixture, and so a fresh engine, for each test. SetUp leaves it past
// its first frame with nothing pending, so a later true from takeFrameWanted comes from what the
// test itself did.
class StillFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.skipStillFrames = true;
        engine.framesDrawn = 1;
        engine.running = 1;
        engine.frameTime = 50000;
        takeFrameWanted(engine);  // the first frame takes the start-up change
    }
    // Relies on create running the callback before it returns, since the pointer it fills is used
    // on the next line. The cast follows the declared type of each element's own active field, so
    // one helper serves every kind.
    template <typename Element>
    Element& add(CollectionKind kind, int active) {
        Element* element = nullptr;
        engine.collections.create<Element>(kind, [&](Element& made) { element = &made; });
        element->active = static_cast<decltype(element->active)>(active);
        return *element;
    }
    Engine engine;
};

TEST_F(StillFrames, OnlyWhatMovesByItselfKeepsTheEngineDrawing) {
    struct Case {
        const char* what;
        // The cases that call add work on the fixture's engine through this and ignore the
        // argument; it is the same object, as the loop passes engine.
        std::function<void(Engine&, int)> make;  // with the element switched on (1) or off (0)
    };
    const Case cases[] = {
        {"keyframe track", [this](Engine&, int on) { add<Framer>(CollectionKind::Framer, on); }},
        {"deform animator", [this](Engine&, int on) { add<Deform>(CollectionKind::Deform, on); }},
        {"water", [this](Engine&, int on) { add<Water>(CollectionKind::Water, on); }},
        {"fluid", [this](Engine&, int on) { add<Fluid>(CollectionKind::Fluid, on); }},
        {"texture effect", [this](Engine&, int on) { add<TexGfx>(CollectionKind::TexGfx, on); }},
        {"particles",
         [this](Engine&, int on) { add<ParticleSystem>(CollectionKind::ParticleSystem, on); }},
        {"flare", [this](Engine&, int on) { add<Flare>(CollectionKind::Flare, on); }},
        {"blur", [this](Engine&, int on) { add<Blur>(CollectionKind::Blur, on); }},
        {"fade", [](Engine& e, int on) { e.fadeActive = static_cast<uint8_t>(on); }},
        {"debug overlay", [](Engine& e, int on) { e.debugOverlay = on; }},
        {"screenshot", [](Engine& e, int on) { e.screenshotPending = on; }},
        {"veil", [](Engine& e, int on) { startVeil(e, 0, 0, 0, 1, on ? 500.0f : 0.0f); }},
    };
    // Undoes whatever any case can switch on. A new case that sets other engine state needs its
    // reset here too, or it would leak into the cases after it.
    auto stopEverything = [this] {
        engine.collections.releaseAll();
        engine.fadeActive = 0;
        engine.debugOverlay = 0;
        engine.screenshotPending = 0;
        engine.veilDuration = 0;
    };
    for (const Case& c : cases) {
        // Off comes before on because stopped motion is owed one more frame, which would turn the
        // off check true. Water gives false, true, then true once stopped; the screenshot gives
        // false, true, false.
        for (int on : {0, 1}) {
            stopEverything();
            c.make(engine, on);
            EXPECT_EQ(takeFrameWanted(engine), on == 1) << c.what << (on ? " on" : " off");
        }
        stopEverything();
        // What moved gets one frame more, where it stopped; a screenshot is no motion.
        bool moved = std::string(c.what) != "screenshot";
        // This call also takes the trailing frame, so the next case starts from a still scene.
        EXPECT_EQ(takeFrameWanted(engine), moved) << c.what << ": once it stopped";
    }
    EXPECT_FALSE(takeFrameWanted(engine)) << "a still scene";
    engine.skipStillFrames = false;
    EXPECT_TRUE(takeFrameWanted(engine)) << "runs that do not skip draw every frame";
}

TEST_F(StillFrames, EveryMessageAndEveryRequestButStatusAsksForTheNextFrame) {
    using platform::MessageType;
    for (MessageType type : {MessageType::KeyDown, MessageType::KeyUp, MessageType::MouseMove,
                             MessageType::LeftButtonDown, MessageType::LeftButtonUp,
                             MessageType::MouseWheel, MessageType::Expose}) {
        handleWindowMessage(&engine, {type, 0x22, 0});
        EXPECT_TRUE(takeFrameWanted(engine)) << static_cast<int>(type);
        // Asking takes the request, so one message is good for one frame and a second call finds
        // nothing.
        EXPECT_FALSE(takeFrameWanted(engine)) << "taken by the frame drawn";
    }
    struct Request {
        uint8_t kind;
        const char* name;
        bool draws;
    };
    const Request requests[] = {
        {0, "color", true}, {0, "veil", true},      {53, "keypress", false},
        {53, "fps", false}, {53, "veiling", false}, {52, "cBloom", true},
    };
    // The zeros matter to the rows that follow: a veil left running would keep asking for frames,
    // and the "keypress" row right after it expects none.
    const float arguments[5] = {0, 0, 0, 0, 0};
    for (const Request& r : requests) {
        int32_t result = 0;
        commands::executeCommand(engine, r.kind, r.name, arguments, result);
        EXPECT_EQ(takeFrameWanted(engine), r.draws) << r.name;
    }
}

// A still slide presents no frames, and the frame rate says so once its second is over.
TEST_F(StillFrames, TheFrameRateCountsWhatWasPresented) {
    engine.fps = 60;
    engine.fpsFrames = 3;
    // Times are in milliseconds. At 50400 the window is 900 old and the rate stays 60; at 50501 it
    // is 1001 old, so the 3 counted frames become the rate.
    engine.fpsWindowStart = 49500;
    engine.frameTime = 50400;
    waitWhileStill(engine);
    EXPECT_EQ(engine.fps, 60) << "the second is not over";
    engine.frameTime = 50501;
    waitWhileStill(engine);
    EXPECT_EQ(engine.fps, 3);
    // Another 1001 on from the last update, with no frame counted since: the rate drops to 0,
    // which also shows that the count of 3 was cleared.
    engine.frameTime = 51502;
    waitWhileStill(engine);
    EXPECT_EQ(engine.fps, 0);
}

}  // namespace

// The frame function and the main loop on a started engine (run under Xvfb), with the fake
// clock: commands run before the running check and on calls the regulation turns away, and
// every screenshot request ends up in a file of its own.
#include <FreeImage.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "platform/clock.h"
#include "render_fixture.h"
#include "script/script_host.h"

namespace {

uint32_t fakeNow = 0;
std::vector<uint32_t> sleeps;
uint32_t fakeTick() {
    return fakeNow;
}
void fakeSleep(uint32_t milliseconds) {
    sleeps.push_back(milliseconds);
}

constexpr Rgb kQuadColour = {51, 153, 255};

class FrameFunction : public RenderScene {
  protected:
    void SetUp() override {
        RenderScene::SetUp();
        if (HasFatalFailure()) return;
        fakeNow = 50000;
        sleeps.clear();
        platform::setClockForTesting(&fakeTick, &fakeSleep);
        // A host without a thread: the test puts the requests into its ring itself.
        host = new ScriptHost(*engine, &commands::executeCommand);
        host->running = 1;
        host->nextPoll = fakeNow;
        engine->collections.put(CollectionKind::ScriptHost, 0, host, &releaseScriptHost);
        addQuad(0, {0.2f, 0.6f, 1.0f, 1});
    }
    void TearDown() override {
        platform::setClockForTesting(nullptr, nullptr);
        RenderScene::TearDown();
    }

    // A scene command as the script sends it, without waiting for it.
    void submit(const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0,
                float a4 = 0) {
        CommandSlot request;
        request.state = 0;  // kind: scene
        std::strncpy(request.name, name, kCommandNameSize - 1);
        request.a0 = a0;
        request.a1 = a1;
        request.a2 = a2;
        request.a3 = a3;
        request.a4 = a4;
        host->queue().submitCommand(request, false);
    }

    // The centre pixel of a saved screenshot.
    Rgb centreOf(const std::string& file) {
        FIBITMAP* image = FreeImage_Load(FIF_PNG, data.file(file).c_str(), 0);
        if (!image) return {-1, -1, -1};
        const BYTE* pixel = FreeImage_GetScanLine(image, FreeImage_GetHeight(image) / 2) +
                            (FreeImage_GetWidth(image) / 2) * 3;
        Rgb colour = {pixel[FI_RGBA_RED], pixel[FI_RGBA_GREEN], pixel[FI_RGBA_BLUE]};
        FreeImage_Unload(image);
        return colour;
    }

    ScriptHost* host = nullptr;
};

// The poll comes before the running check: a stopped engine still takes its commands, "start"
// in that poll draws the same call, and "stop" keeps the call from drawing anything.
TEST_F(FrameFunction, CommandsRunBeforeTheRunningCheck) {
    engine->running = 0;
    submit("color", 0, 0, 1);
    EXPECT_EQ(renderFrame(), 0);
    EXPECT_FLOAT_EQ(engine->backgroundColor[2], 1.0f) << "the command ran on a stopped engine";

    fakeNow += 10;
    submit("start");
    EXPECT_EQ(renderFrame(), 1);
    EXPECT_EQ(engine->trianglesDrawn, 2);

    fakeNow += 10;
    submit("stop");
    EXPECT_EQ(renderFrame(), 0);
    EXPECT_EQ(engine->running, 0);
    EXPECT_EQ(engine->trianglesDrawn, 0);
    EXPECT_TRUE(sleeps.empty()) << "only the regulation sleeps";
}

// A call the regulation turns away runs the commands, sleeps 10 ms and draws nothing; the
// first call after the delay draws again.
TEST_F(FrameFunction, TurnedAwayCallsRunTheCommandsSleepAndDrawNothing) {
    engine->wantedFps = 25;
    engine->frameDelay = 40;
    engine->lastFrameTime = fakeNow;
    fakeNow += 5;
    submit("fov", 50);
    EXPECT_EQ(renderFrame(), 0);
    EXPECT_FLOAT_EQ(engine->fieldOfView, 50.0f);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{10});
    EXPECT_EQ(engine->trianglesDrawn, 0);
    EXPECT_EQ(engine->lastFrameTime, 50000u) << "a turned-away call is not a frame";

    fakeNow = 50040;
    EXPECT_EQ(renderFrame(), 1);
    EXPECT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(engine->trianglesDrawn, 2);
    EXPECT_EQ(engine->lastFrameTime, 50040u);
}

// A still slide is drawn once and then not again until something changes: a command, a key;
// a status query alone draws nothing. Each still call waits (for an event or its 10 ms) instead.
TEST_F(FrameFunction, AStillSlideIsNotDrawnAgainUntilSomethingChanges) {
    engine->skipStillFrames = true;
    EXPECT_EQ(renderFrame(), 1) << "the first frame";
    uint32_t presented = engine->framesDrawn;
    for (int i = 0; i < 3; ++i) {
        fakeNow += 10;
        EXPECT_EQ(renderFrame(), 0) << "still call " << i;
        EXPECT_EQ(engine->trianglesDrawn, 0);
    }
    EXPECT_EQ(engine->framesDrawn, presented);

    fakeNow += 10;
    submit("color", 0, 0, 1);
    EXPECT_EQ(renderFrame(), 1) << "a command";
    fakeNow += 10;
    EXPECT_EQ(renderFrame(), 0);

    handleWindowMessage(engine, {platform::MessageType::KeyDown, 0x22, 0});
    fakeNow += 10;
    EXPECT_EQ(renderFrame(), 1) << "a key";

    fakeNow += 10;
    submit("veil", 0, 0, 0, 1, 100);
    for (int ms = 0; ms <= 100; ms += 20) {
        EXPECT_EQ(renderFrame(), 1) << "the veil moves at " << ms << " ms, and reaches black";
        fakeNow += 20;
    }
    EXPECT_EQ(renderFrame(), 0) << "the veil holds black";
    EXPECT_EQ(engine->framesDrawn, presented + 2 + 6);
    EXPECT_TRUE(sleeps.empty()) << "a still call waits for events, not by the clock's sleep";
}

// "save; stop" in one poll: the loop ends before another frame is presented, and the request
// is written from the frame drawn at the end of the loop.
TEST_F(FrameFunction, SaveRightBeforeStopIsWrittenWhenTheLoopEnds) {
    submit("save");
    submit("stop");
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(engine->screenshotPending, 0);
    EXPECT_TRUE(sameColour(centreOf("screen1.png"), kQuadColour));
}

// Three saves in a burst: the next two presented frames take one each, the loop end the last.
TEST_F(FrameFunction, EverySaveOfABurstWritesItsOwnFile) {
    submit("save");
    submit("save");
    submit("save");
    EXPECT_EQ(runMainLoop(2), 2);
    for (const char* file : {"screen1.png", "screen2.png", "screen3.png"})
        EXPECT_TRUE(sameColour(centreOf(file), kQuadColour)) << file;
    EXPECT_EQ(access(data.file("screen4.png").c_str(), F_OK), -1);
}

// The screenshot is the frame as shown: the fade (and every composite) comes before it. A fade
// to half black with no step keeps the quad at half its colour.
TEST_F(FrameFunction, ScreenshotShowsTheFade) {
    submit("fade", 0, 0, 0, 0.5f, 0);
    submit("save");
    EXPECT_EQ(renderFrame(), 1);
    EXPECT_TRUE(engine->fadeActive);
    EXPECT_TRUE(sameColour(centreOf("screen1.png"), {25, 76, 127}, 3));
}

// --frames with --screenshot: a run the script stops early still leaves its picture.
TEST_F(FrameFunction, LastFrameIsSavedAlsoWhenTheRunEndsEarly) {
    submit("stop");
    EXPECT_EQ(runMainLoop(50, true), 0);
    EXPECT_TRUE(sameColour(centreOf("screen1.png"), kQuadColour));
    EXPECT_EQ(access(data.file("screen2.png").c_str(), F_OK), -1);
}

}  // namespace

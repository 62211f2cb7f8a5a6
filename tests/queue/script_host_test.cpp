// The script host: polling at most once per period of frameTime, executing through the real
// command dispatch, the unrecognised-command stop, "cleanup" from the script, and a script
// thread that outlives its host.
#include "script/script_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "platform/process.h"
#include "platform/report.h"
#include "queue_test_support.h"
#include "support/temp_folder.h"

namespace {

// A global, because the sink is handed over as a plain function pointer, which carries no state.
// Tests clear it before use.
std::vector<std::string> reports;

void collectReport(const std::string& caption, const std::string& text) {
    reports.push_back(caption + ": " + text);
}

// Sets up a host with the real dispatch but no script thread. A test either calls startThread or
// plays the script itself by submitting to the host's queue.
class ScriptHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reports.clear();
        platform::setReportSinkForTesting(&collectReport);
        // Discards a quit request left by an earlier test, which would upset the checks of a later
        // one.
        platform::takeQuitRequest();
        // Set before the host is made, because the host takes its first due time from it: 1000 +
        // 10 = 1010.
        engine.frameTime = 1000;
        host = new ScriptHost(engine, &commands::executeCommand);
        // From here the collection owns the host and frees it through releaseScriptHost; the
        // fixture's pointer is just borrowed.
        engine.collections.put(CollectionKind::ScriptHost, 0, host, &releaseScriptHost);
    }
    void TearDown() override {
        platform::setReportSinkForTesting(nullptr);
        platform::takeQuitRequest();
    }

    // One frame's step 2 at the given tick.
    void frameAt(uint32_t tick) {
        engine.frameTime = tick;
        pollScriptHost(engine);
    }

    // Declared first and so destroyed last: the short sleep stays installed until the engine and
    // its host are gone.
    ShortSleeps sleeps;
    Engine engine;
    ScriptHost* host = nullptr;
};

TEST_F(ScriptHostTest, OnlyTheFirstOfTwoFramesCloserThan10MillisecondsPolls) {
    host->running = 1;
    CommandQueue& queue = host->queue();
    // The host was made at tick 1000: its first frame polls, so that a scene set up at once
    // is there in that frame.
    queue.submitCommand(makeRequest(0, "wantfps", 30), false);
    frameAt(1000);
    EXPECT_EQ(engine.wantedFps, 30);

    queue.submitCommand(makeRequest(0, "wantfps", 40), false);
    frameAt(1009);
    EXPECT_EQ(engine.wantedFps, 30) << "9 ms after the last poll";
    frameAt(1010);
    EXPECT_EQ(engine.wantedFps, 40);
    frameAt(1020);

    queue.submitCommand(makeRequest(0, "wantfps", 50), false);
    frameAt(1100);  // a long frame: the next poll is measured from this one
    queue.submitCommand(makeRequest(0, "wantfps", 60), false);
    frameAt(1105);
    EXPECT_EQ(engine.wantedFps, 50);
    frameAt(1110);
    EXPECT_EQ(engine.wantedFps, 60);
}

TEST_F(ScriptHostTest, PollsAcrossTheWrapOfTheTick) {
    engine.frameTime = 0xFFFFFFF0u;
    // After the poll at this tick the next one is due at 0xFFFFFFFA + 10, which wraps to 4. Tick 2
    // is 8 ms after the poll and too early; tick 5 is 11 ms after it.
    host->nextPoll = 0xFFFFFFFAu;
    host->running = 1;
    host->queue().submitCommand(makeRequest(0, "wantfps", 30), false);
    frameAt(0xFFFFFFFAu);
    EXPECT_EQ(engine.wantedFps, 30);
    host->queue().submitCommand(makeRequest(0, "wantfps", 40), false);
    frameAt(2);  // 8 ms later, after the wrap
    EXPECT_EQ(engine.wantedFps, 30);
    frameAt(5);
    EXPECT_EQ(engine.wantedFps, 40);
}

TEST_F(ScriptHostTest, NoPollWhileTheHostIsNotRunning) {
    // Tick 5000 is far past the due time of 1010, so it is the running flag, still 0 on a new
    // host, that holds the request back.
    host->queue().submitCommand(makeRequest(0, "wantfps", 30), false);
    frameAt(5000);
    EXPECT_EQ(engine.wantedFps, 1000);
}

TEST_F(ScriptHostTest, StopInTheMiddleOfABurstStillRunsTheRestInTheSamePoll) {
    engine.running = 1;
    std::atomic<bool> queued{false};
    // None of these requests waits for an answer. The first poll comes only after queued is set,
    // so a waiting request would hold up the thread and the flag would not be reached.
    ASSERT_TRUE(host->startThread([&queued](const CommandSink& sink) {
        sink.submit(makeRequest(0, "wantfps", 20), false);
        sink.submit(makeRequest(0, "stop"), false);
        sink.submit(makeRequest(0, "position", 1, 2, 3), false);
        sink.submit(makeRequest(0, "transp", 0.5f), false);
        queued = true;
    }));
    ASSERT_TRUE(waitUntil([&] { return queued.load(); }));
    frameAt(1010);
    EXPECT_EQ(engine.running, 0);
    EXPECT_EQ(engine.wantedFps, 20);
    EXPECT_EQ(engine.cameraPosition[0], -1.0f);
    EXPECT_EQ(engine.alphaTestRef, 0.5f);
    EXPECT_EQ(host->queue().readIndex(), 4);
    EXPECT_EQ(host->running, 1) << "stop ends the main loop, not the polling";
    EXPECT_TRUE(reports.empty());
}

TEST_F(ScriptHostTest, UnrecognisedNameReportsStopsPollingAndAsksToQuit) {
    host->running = 1;
    CommandQueue& queue = host->queue();
    queue.submitCommand(makeRequest(0, "wantfps", 20), false);
    queue.submitCommand(makeRequest(0, "bogus"), false, 7);
    queue.submitCommand(makeRequest(0, "wantfps", 30), false);
    frameAt(1010);
    EXPECT_EQ(host->running, 0);
    EXPECT_EQ(engine.wantedFps, 20) << "requests after the bad one are not executed";
    EXPECT_EQ(queue.slot(1).state.load(), 0) << "the bad request stays pending";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "Velorin Engine 2.02: script error\nline 7: unrecognized command: <bogus>");
    EXPECT_TRUE(platform::takeQuitRequest());
    frameAt(2000);
    EXPECT_EQ(engine.wantedFps, 20) << "polling has stopped";
}

int releasedElements = 0;
void countRelease(int* element) {
    ++releasedElements;
    delete element;
}

TEST_F(ScriptHostTest, CleanupFromTheScriptEmptiesTheSceneAndTheScriptGoesOn) {
    releasedElements = 0;
    engine.collections.put(CollectionKind::Shadow, 3, new int(1), &countRelease);
    engine.collections.put(CollectionKind::Glow, 0, new int(2), &countRelease);
    std::atomic<int> answer{0};
    // The position 7 is stored negated and cCamPX reads back -7, so the answer proves that
    // requests behind the cleanup were still executed. It starts at 0, which the loop below takes
    // as "not yet".
    ASSERT_TRUE(host->startThread([&answer](const CommandSink& sink) {
        sink.submit(makeRequest(0, "cleanup"), false);
        sink.submit(makeRequest(0, "position", 7, 0, 0), false);
        answer = sink.submit(makeRequest(53, "cCamPX", 0), true);
    }));
    ASSERT_TRUE(
        keepUntil([&] { return answer.load() != 0; }, [&] { frameAt(engine.frameTime + 10); }));
    EXPECT_EQ(answer.load(), -7);
    EXPECT_EQ(releasedElements, 2);
    EXPECT_EQ(engine.collections.count(CollectionKind::Shadow), 0);
    EXPECT_EQ(scriptHost(engine), host) << "the host executing the cleanup is kept";
    EXPECT_EQ(host->running, 1);
}

TEST_F(ScriptHostTest, DeleteAllFromTheScriptKeepsTheHostToo) {
    std::atomic<int> answer{0};
    ASSERT_TRUE(host->startThread([&answer](const CommandSink& sink) {
        answer = sink.submit(makeRequest(51, "all"), true);
    }));
    ASSERT_TRUE(
        keepUntil([&] { return answer.load() != 0; }, [&] { frameAt(engine.frameTime + 10); }));
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(scriptHost(engine), host);
}

// Shut-down deletes the host without waiting for its thread. The thread, still sleeping in the
// ring, must go on with valid memory: it keeps its own share of the ring.
TEST(ScriptHostLifetime, ThreadSleepingInTheRingOutlivesItsEngine) {
    ShortSleeps sleeps;
    auto engine = std::make_unique<Engine>();
    auto* host = new ScriptHost(*engine, &commands::executeCommand);
    engine->collections.put(CollectionKind::ScriptHost, 0, host, &releaseScriptHost);

    static std::atomic<bool> proceed{false};
    static std::atomic<int> submitted{0};
    static std::atomic<bool> finished{false};
    proceed = false;
    submitted = 0;
    finished = false;
    ASSERT_TRUE(host->startThread([](const CommandSink& sink) {
        while (!proceed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The host is gone and its ring stopped: every submission returns at once.
        for (int i = 0; i < 100; ++i) {
            sink.submit(makeRequest(0, "wantfps", static_cast<float>(i)), false);
            ++submitted;
        }
        finished = true;
        sink.submit(makeRequest(0, "wantfps", 100), false);
    }));
    int before = runningScriptThreads();
    engine.reset();  // shut-down: releases the host while its thread waits to start
    proceed = true;
    EXPECT_TRUE(waitUntil([] { return finished.load(); }));
    EXPECT_EQ(submitted.load(), 100);
    EXPECT_TRUE(waitUntil([before] { return runningScriptThreads() == before - 1; }));
}

TEST(ScriptHostLifetime, StartScriptWithoutAScriptFileRunsNoScriptAndSaysNothing) {
    reports.clear();
    platform::setReportSinkForTesting(&collectReport);
    platform::takeQuitRequest();
    Engine engine;
    engine.dataFolder = "/nonexistent-velorin-data/";
    startScript(engine, &commands::executeCommand);
    ScriptHost* first = scriptHost(engine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->running, 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(platform::takeQuitRequest());
    startScript(engine, &commands::executeCommand);
    EXPECT_NE(scriptHost(engine), nullptr);
    platform::setReportSinkForTesting(nullptr);
}

// Polls one frame every 10 ms of fake time until `done` holds (or five seconds pass).
bool pollUntil(Engine& engine, const std::function<bool()>& done) {
    // 10 ms is the poll period, so each step brings a poll that is due, however little real time
    // has passed.
    return keepUntil(done, [&] {
        engine.frameTime += 10;
        pollScriptHost(engine);
    });
}

// A replaced script's thread ends wherever it is: computing in a loop that never sleeps,
// sleeping, waiting for an answer, or waiting for room in a ring nobody polls. Real clock.
TEST(ScriptHostLifetime, DeletingTheHostEndsItsScriptThread) {
    // The last script submits 1000 requests to a ring of 100 slots, so it gets stuck for room once
    // the polling stops.
    const char* const rests[] = {
        "while (1) { x = x + 1; }",
        "sleep 100000;",
        "x = status cCamPX (0); scene wantfps (x);",
        "for (i = 0; i < 1000; i++) scene wantfps (i);",
    };
    TempFolder data("script-host-stop");
    for (const char* rest : rests) {
        SCOPED_TRACE(rest);
        // The first command sets keyRight to 77, the sign that the script is running before its
        // host is taken away.
        data.write("script.txt", std::string("scene key_rt (77);\n") + rest);
        Engine engine;
        engine.dataFolder = data.path();
        int before = runningScriptThreads();
        startScript(engine, &commands::executeCommand);
        ASSERT_EQ(runningScriptThreads(), before + 1);
        // Polled until it has begun; from then on nobody answers.
        ASSERT_TRUE(pollUntil(engine, [&] { return engine.keyRight == 77; }));
        engine.collections.remove(CollectionKind::ScriptHost, 0);
        // Removing the host does not wait for the thread, which ends by itself a little later, so
        // the count is watched until it falls back.
        EXPECT_TRUE(waitUntil([before] { return runningScriptThreads() == before; }));
    }
}

class StartScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reports.clear();
        platform::setReportSinkForTesting(&collectReport);
        platform::takeQuitRequest();
        engine.dataFolder = data.path();
        threadsBefore = runningScriptThreads();
    }
    // Every script thread a test started has ended before the next test counts threads.
    void TearDown() override {
        engine.collections.remove(CollectionKind::ScriptHost, 0);
        EXPECT_TRUE(waitUntil([this] { return runningScriptThreads() == threadsBefore; }));
        platform::setReportSinkForTesting(nullptr);
        platform::takeQuitRequest();
    }

    int threadsBefore = 0;
    ShortSleeps sleeps;
    TempFolder data{"script-host"};
    Engine engine;
};

TEST_F(StartScriptTest, RunsTheDataFoldersScriptThroughTheRing) {
    // Position 5 is stored as -5, so x is -5 and the frame rate becomes -5 + 50 = 45. key_rt comes
    // last, and as requests run in order, 77 means that the lines before it have run.
    data.write("script.txt",
               "scene position (5, 0, 0);\r\n"
               "x = status cCamPX (0);\r\n"
               "scene wantfps (x + 50);\r\n"
               "scene key_rt (77);\r\n");
    startScript(engine, &commands::executeCommand);
    ScriptHost* host = scriptHost(engine);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->running, 1);
    EXPECT_TRUE(pollUntil(engine, [&] { return engine.keyRight == 77; }));
    EXPECT_EQ(engine.wantedFps, 45) << "the waiting status expression got -5 back";
    EXPECT_TRUE(reports.empty());
}

TEST_F(StartScriptTest, ScriptGoesOnAfterItsOwnCleanup) {
    data.write("script.txt",
               "scene wantfps (30);\n"
               "scene cleanup;\n"
               "n = delete all;\n"
               "scene key_rt (n + 70);\n");
    startScript(engine, &commands::executeCommand);
    ScriptHost* host = scriptHost(engine);
    ASSERT_NE(host, nullptr);
    // "delete all" answers 1, so 1 + 70 = 71 shows both that the script got past the two commands
    // and that it received the answer.
    EXPECT_TRUE(pollUntil(engine, [&] { return engine.keyRight == 71; }));
    EXPECT_EQ(scriptHost(engine), host);
    EXPECT_EQ(host->running, 1);
}

TEST_F(StartScriptTest, ParseErrorsStartNoThread) {
    data.write("script.txt", "scene wantfps (30);\nscene (;\n");
    startScript(engine, &commands::executeCommand);
    ScriptHost* host = scriptHost(engine);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->running, 0);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].rfind("Test: Script error\nline 2:", 0), 0u) << reports[0];
    EXPECT_TRUE(platform::takeQuitRequest());
    engine.frameTime += 1000;
    pollScriptHost(engine);
    EXPECT_EQ(engine.wantedFps, 1000);
}

TEST_F(StartScriptTest, UnrecognisedCommandOfARealScriptStopsIt) {
    data.write("script.txt",
               "scene wantfps (30);\n\nn = 1 +\n  status cTexgfx (0);\nscene wantfps (40);\n");
    startScript(engine, &commands::executeCommand);
    ScriptHost* host = scriptHost(engine);
    ASSERT_TRUE(pollUntil(engine, [&] { return host->running == 0; }));
    EXPECT_EQ(engine.wantedFps, 30);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "Velorin Engine 2.02: script error\nline 4: unrecognized command: <cTexgfx>");
    EXPECT_TRUE(platform::takeQuitRequest());
}

// The script's exit ends the run as "scene stop" does, once every request before it has run;
// nothing after it runs, and the host polls no more.
TEST_F(StartScriptTest, ExitEndsTheRunAfterTheRequestsBeforeIt) {
    data.write("script.txt",
               "scene wantfps (30);\nfor (i = 1; i <= 250; i++) scene key_rt (i);\nexit;\n"
               "scene wantfps (40);\n");
    engine.running = 1;
    startScript(engine, &commands::executeCommand);
    ScriptHost* host = scriptHost(engine);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(pollUntil(engine, [&] { return engine.running == 0; }));
    EXPECT_EQ(engine.keyRight, 250) << "every request before the exit has run";
    EXPECT_EQ(engine.wantedFps, 30);
    EXPECT_EQ(host->running, 0);
    EXPECT_TRUE(reports.empty());
}

// A script that asks for a status in a loop without sleeping is served within each poll's
// budget, but never holds a frame beyond it: every poll ends on its limit and the next frame
// comes. A script that rests ends the poll at once.
TEST_F(StartScriptTest, ABusyStatusLoopLetsEveryFrameGoOn) {
    data.write("script.txt",
               "i = 0;\n"
               "while (1) { s = status cCamPX (0); i = i + 1; scene key_rt (i); }\n");
    startScript(engine, &commands::executeCommand);
    ScriptHost* host = scriptHost(engine);
    ASSERT_NE(host, nullptr);
    int frames = 0;
    for (; frames < 30; ++frames) {
        engine.frameTime += 10;
        ASSERT_EQ(host->poll(ServeLimit{4, false}), ServeEnd::Limit) << "frame " << frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_GT(engine.keyRight, 0);

    data.write("script.txt", "scene key_rt (5);\nsleep (100000);\n");
    startScript(engine, &commands::executeCommand);
    host = scriptHost(engine);
    engine.frameTime += 10;
    // Served until the script rests, however long that takes: the limit is on the waits.
    EXPECT_EQ(host->poll(ServeLimit{60000, true, 0}), ServeEnd::Rested);
    EXPECT_EQ(engine.keyRight, 5);
}

// A script that never ends keeps submitting into a ring nobody polls once its engine is gone.
TEST_F(StartScriptTest, ShutDownWhileTheScriptRunsForever) {
    data.write("script.txt", "i = 0; while (1) { scene wantfps (i); i = i + 1; }\n");
    auto owned = std::make_unique<Engine>();
    owned->dataFolder = data.path();
    startScript(*owned, &commands::executeCommand);
    ASSERT_EQ(runningScriptThreads(), threadsBefore + 1);
    ASSERT_TRUE(pollUntil(*owned, [&] { return owned->wantedFps > 200; }));
    owned.reset();
    // The thread was blocked on a full ring whose host is gone: it must end by itself.
    EXPECT_TRUE(waitUntil([this] { return runningScriptThreads() == threadsBefore; }));
}

}  // namespace

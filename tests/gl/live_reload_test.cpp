// --watch on a real window: a changed script.txt replaces the scene in place (its print and
// its picture), a script that no longer parses is reported and the last scene stays, and many
// reloads leave no objects, lights, texture entries or script threads behind.
#include "app/live_reload.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "engine/engine.h"
#include "objects/light.h"
#include "objects/scene_object.h"
#include "platform/process.h"
#include "platform/report.h"
#include "script/script_host.h"
#include "support/image_files.h"
#include "support/temp_folder.h"
#include "textures/texture_table.h"

namespace {

// Prints arrive from the script thread while the test thread reads them.
std::mutex reportsMutex;
// Each entry is one report in the form "caption: text". The list outlives a single test, so
// SetUp() empties it.
std::vector<std::string> reports;
// Joining caption and text into one string lets a test look for "script print: first", which spans
// the two.
void collectReport(const std::string& caption, const std::string& text) {
    std::lock_guard<std::mutex> lock(reportsMutex);
    reports.push_back(caption + ": " + text);
}

void clearReports() {
    std::lock_guard<std::mutex> lock(reportsMutex);
    reports.clear();
}

// Searches everything collected since the last clearReports(), so a text seen earlier still
// counts. Clear the list before waiting for the same text a second time.
bool reported(const std::string& text) {
    std::lock_guard<std::mutex> lock(reportsMutex);
    for (const std::string& report : reports) {
        if (report.find(text) != std::string::npos) return true;
    }
    return false;
}

class LiveReloadTest : public ::testing::Test {
  protected:
    // The thread count is taken before the engine starts, so a test can compare against it
    // whatever ran earlier in the process.
    void SetUp() override {
        clearReports();
        platform::setReportSinkForTesting(&collectReport);
        platform::takeQuitRequest();
        threadsBefore = runningScriptThreads();
    }
    // shutDown() comes first, while the collector is still installed, so reports made on the way
    // down still land in `reports`.
    void TearDown() override {
        shutDown();
        platform::setReportSinkForTesting(nullptr);
        platform::takeQuitRequest();
    }

    // Call as ASSERT_NO_FATAL_FAILURE(start()): a failed start-up ends the test at once.
    void start() {
        StartOptions options;
        options.dataFolder = data.path();
        options.hidden = true;
        options.watch = true;
        ASSERT_TRUE(startUp(options)) << "no GL window (run under xvfb-run -a): " << SDL_GetError();
        engine = theEngine();
        ASSERT_NE(engine->liveReload, nullptr);
    }

    // Runs the main loop's calls until `done` holds; false after a minute (generous for a
    // loaded machine; a pass returns at once).
    bool renderUntil(const std::function<bool()>& done) {
        // `done` is tested before the first frame, so a condition that already holds draws
        // nothing. The deadline is tested between frames only and cannot interrupt a frame that
        // blocks.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            renderFrame();
        }
        return true;
    }

    // The colour the scene clears to, read from a freshly drawn frame.
    std::vector<int> centrePixel() {
        // Draws without swapping, because the back buffer's contents are undefined after a swap.
        // Reading a single pixel involves no row padding, so three bytes are enough whatever the
        // pack alignment.
        drawFrameContents(*engine);
        unsigned char pixel[3] = {0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(engine->viewWidth / 2, engine->viewHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE,
                     pixel);
        return {pixel[0], pixel[1], pixel[2]};
    }

    TempFolder data{"live_reload"};
    // Null until start() has got past startUp().
    Engine* engine = nullptr;
    int threadsBefore = 0;
};

TEST_F(LiveReloadTest, AChangedScriptReplacesTheSceneAndABrokenOneKeepsIt) {
    // The closing loop keeps the script running, so the next save has to replace a live script
    // rather than a finished one.
    data.write("script.txt", "scene color (1, 0, 0); print \"first\"; while (1) sleep 10;");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(renderUntil([] { return reported("script print: first"); }));
    ASSERT_TRUE(renderUntil([&] { return centrePixel() == std::vector<int>{255, 0, 0}; }));

    data.write("script.txt", "scene color (0, 1, 0); print \"second\"; while (1) sleep 10;");
    ASSERT_TRUE(renderUntil([] { return reported("script print: second"); }));
    EXPECT_TRUE(renderUntil([&] { return centrePixel() == std::vector<int>{0, 255, 0}; }));
    // The script played at start-up is not counted: two scripts have run, one of them through a
    // reload.
    EXPECT_EQ(engine->liveReload->reloads(), 1);

    data.write("script.txt", "scene color (0, 0, 1;\nprint \"third\";");
    ASSERT_TRUE(renderUntil([] { return reported("line 1: syntax error"); }));
    // The extra frames give a wrongly accepted script time to show its colour or its print before
    // the checks below.
    for (int i = 0; i < 5; ++i) renderFrame();
    EXPECT_EQ(centrePixel(), (std::vector<int>{0, 255, 0})) << "the last scene stays";
    EXPECT_FALSE(reported("third"));
    EXPECT_FALSE(platform::takeQuitRequest()) << "the window stays open";
    EXPECT_TRUE(engine->running);

    // An unrecognised command stops that script only; the next save is played again.
    data.write("script.txt", "scene color (0, 0, 1); scene bogus;");
    // Unlike the previous text this one parses, so the failure comes while it runs, at its second
    // command.
    ASSERT_TRUE(renderUntil([] { return reported("unrecognized command: <bogus>"); }));
    EXPECT_FALSE(platform::takeQuitRequest());
    data.write("script.txt", "scene color (1, 1, 1); print \"fixed\";");
    ASSERT_TRUE(renderUntil([] { return reported("script print: fixed"); }));
    EXPECT_TRUE(renderUntil([&] { return centrePixel() == std::vector<int>{255, 255, 255}; }));
}

TEST_F(LiveReloadTest, FiftyReloadsLeaveNothingBehind) {
    data.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    std::vector<uint8_t> pixels(16 * 16 * 3, 200);
    writeImage(data, "wood.png", 16, 16, 3, pixels);
    // The round number sits in a script comment, so each save differs from the last while the
    // scene it builds stays the same. The endless loop leaves the script's thread alive until the
    // next reload has to stop it.
    auto scriptFor = [](int round) {
        return "// round " + std::to_string(round) +
               "\nm = load (\"tri\");\nt = load (\"wood\");\nobject m texture (t);\n"
               "object m active (1);\nl = new cLight;\nlight l active (1);\n"
               "print \"ready\";\nwhile (1) { x = x + 1; sleep 1; }\n";
    };
    data.write("script.txt", scriptFor(0));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(renderUntil([] { return reported("script print: ready"); }));
    auto texturesInUse = [&] {
        int used = 0;
        for (const TextureEntry& entry : engine->textures) used += entry.inUse ? 1 : 0;
        return used;
    };
    // Taken once the first script is ready, so the count includes its "wood" entry and whatever
    // the engine itself holds. Later rounds must come back to this number, not to zero.
    const int textures = texturesInUse();

    for (int round = 1; round <= 50; ++round) {
        // Every round prints the same "ready", so the previous one has to go before the new script
        // is saved.
        clearReports();
        data.write("script.txt", scriptFor(round));
        // Both conditions are needed: the reload count alone does not show that the new script has
        // run as far as its print, which follows its object and light commands.
        ASSERT_TRUE(renderUntil([&] {
            return engine->liveReload->reloads() == round && reported("script print: ready");
        })) << "round "
            << round;
    }
    EXPECT_EQ(objectCount(*engine), 1);
    EXPECT_EQ(lightCount(*engine), 1);
    EXPECT_EQ(texturesInUse(), textures);
    // Polled rather than checked once, since a replaced script's thread may still be ending. The
    // one extra thread is the last script, still in its loop.
    EXPECT_TRUE(renderUntil([&] { return runningScriptThreads() == threadsBefore + 1; }))
        << runningScriptThreads() - threadsBefore << " script threads run";
}

TEST_F(LiveReloadTest, AChangedImageTheSceneLoadedReloadsIt) {
    std::vector<uint8_t> pixels(16 * 16 * 3, 10);
    writeImage(data, "wood.png", 16, 16, 3, pixels);
    // The print only signals that the load has finished; its value is not checked.
    data.write("script.txt", "t = load (\"wood\"); print t;");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(renderUntil([] { return reported("script print: "); }));
    writeImage(data, "wood.png", 16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 250));
    EXPECT_TRUE(renderUntil([&] { return engine->liveReload->reloads() == 1; }));
}

TEST_F(LiveReloadTest, AChangedCaptionTextIsLaidOutAgain) {
    data.write("title.txt", "Hi");
    data.write("script.txt", "t = load (\"title\"); print t;");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(renderUntil([] { return reported("script print: "); }));
    // Looks the entry up by name on each call, because a reload may put the caption at another
    // index. Answers 0 when there is no such entry.
    auto captionWidth = [&] {
        int index = findTexture(*engine, "title");
        return index > 0 ? int(engine->textures[index].width) : 0;
    };
    const int before = captionWidth();
    ASSERT_GT(before, 0);
    // The script itself does not change and prints again after the reload, so its first print must
    // not satisfy the wait below.
    clearReports();
    data.write("title.txt", "A much longer line of text");
    ASSERT_TRUE(renderUntil(
        [&] { return engine->liveReload->reloads() == 1 && reported("script print: "); }));
    EXPECT_GT(captionWidth(), before);
}

}  // namespace

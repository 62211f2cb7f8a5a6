// --watch with a Lua scene: a change to script.lua or to a module it required reloads the
// scene; a syntax error or a run-time error keeps the window and the last scene.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/live_reload.h"
#include "app/main_loop.h"
#include "app/scene_script.h"
#include "engine/engine.h"
#include "platform/process.h"
#include "platform/report.h"
#include "support/temp_folder.h"

namespace {

// Held around each access to reports, so a report may arrive on a different thread from the one
// polling in renderUntil.
std::mutex reportsMutex;
std::vector<std::string> reports;
void collectReport(const std::string& caption, const std::string& text) {
    std::lock_guard<std::mutex> lock(reportsMutex);
    reports.push_back(caption + ": " + text);
}
// Matches a substring of any report since the last clear and consumes nothing, so each text waited
// for must be one that no earlier step could have produced.
bool reported(const std::string& text) {
    std::lock_guard<std::mutex> lock(reportsMutex);
    for (const std::string& report : reports) {
        if (report.find(text) != std::string::npos) return true;
    }
    return false;
}

// Looks at done before each frame, so a condition that already holds renders nothing; after 60
// seconds it gives up with false.
bool renderUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        renderFrame();
    }
    return true;
}

TEST(LuaWatch, AChangedSceneOrModuleReloadsAndABrokenOneKeepsTheScene) {
    {
        // The list outlives a test run, and a leftover "script print: first" would end the first
        // wait at once. The inner scope releases the lock before startUp, because collectReport
        // takes the same mutex.
        std::lock_guard<std::mutex> lock(reportsMutex);
        reports.clear();
    }
    platform::setReportSinkForTesting(&collectReport);
    platform::takeQuitRequest();
    TempFolder data("lua_watch");
    data.write("words.lua", "return {greeting = 'first'}\n");
    data.write("script.lua",
               "print(require('words').greeting)\nscene.wantfps(30)\nwhile true do wait(10) end\n");
    StartOptions options;
    options.dataFolder = data.path();
    options.hidden = true;
    options.watch = true;
    options.script = chooseSceneScript(data.path(), "");
    ASSERT_TRUE(startUp(options)) << SDL_GetError();
    Engine* engine = theEngine();
    EXPECT_TRUE(renderUntil([] { return reported("script print: first"); }));

    // Only the module changes here, so 'second' appears only if the reload runs words.lua again
    // instead of reusing the table from the first require.
    data.write("words.lua", "return {greeting = 'second'}\n");
    EXPECT_TRUE(renderUntil([] { return reported("script print: second"); }));
    EXPECT_EQ(engine->liveReload->reloads(), 1);

    data.write("script.lua", "print('third'\n");
    EXPECT_TRUE(renderUntil([] { return reported("script.lua:2: ')' expected"); }));
    data.write("script.lua", "print('fourth')\nlocal t\nprint(t.x)\n");
    EXPECT_TRUE(renderUntil([] { return reported("script.lua:3: attempt to index a nil value"); }));
    EXPECT_TRUE(reported("script print: fourth"));
    EXPECT_FALSE(reported("script print: third"));
    EXPECT_FALSE(platform::takeQuitRequest()) << "the window stays open";
    EXPECT_TRUE(engine->running);
    shutDown();
    platform::setReportSinkForTesting(nullptr);
}

}  // namespace

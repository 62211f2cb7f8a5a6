// A Lua scene on the script host: the same ring and poll as script.txt, rejected names told
// by their Lua file and line, and a replaced scene's thread ending wherever it is.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "platform/process.h"
#include "queue/queue_test_support.h"
#include "script/lua/lua_scene.h"
#include "script/script_host.h"
#include "script/script_test_support.h"
#include "support/temp_folder.h"

namespace {

bool pollUntil(Engine& engine, const std::function<bool()>& done) {
    return keepUntil(done, [&] {
        engine.frameTime += 10;
        pollScriptHost(engine);
    });
}

std::shared_ptr<LuaScene> compiledScene(const TempFolder& data, const std::string& text) {
    auto scene = std::make_shared<LuaScene>(data.path(), "script.lua");
    EXPECT_TRUE(scene->compile(text));
    return scene;
}

TEST(LuaHost, AnUnrecognisedCommandIsNamedByItsLuaFileAndLine) {
    struct Case {
        const char* script;
        const char* report;
    } cases[] = {
        {"scene.wantfps(30)\nlocal n = status('cObjPX', 0)\nscene('bogus', 1)\n",
         "script error\nscript.lua:3: unrecognized command: <bogus>"},
        {"scene.wantfps(30)\nrequire 'setup'\n",
         "script error\nsetup.lua:2: unrecognized command: <cTexgfx>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempFolder data("lua_host");
        data.write("setup.lua", "-- sets nothing up\nlocal n = status('cTexgfx', 0)\n");
        ReportCapture reports;
        platform::takeQuitRequest();
        Engine engine;
        engine.dataFolder = data.path();
        startScriptFrontEnd(engine, &commands::executeCommand, compiledScene(data, c.script));
        ASSERT_TRUE(pollUntil(engine, [&] { return !reports.all().empty(); }));
        EXPECT_EQ(engine.wantedFps, 30);
        EXPECT_EQ(reports.all()[0].text, c.report);
        EXPECT_TRUE(platform::takeQuitRequest());
        EXPECT_EQ(scriptHost(engine)->running, 0);
    }
}

// Wherever a replaced Lua scene is (computing without a request, in a timeline, resting, or
// waiting for an answer nobody gives), its thread ends. Real clock.
TEST(LuaHost, DeletingTheHostEndsTheSceneWhereverItIs) {
    const char* const rests[] = {
        "while true do end",
        "spawn(function() local x = 0 while true do x = x + 1 end end) wait(10)",
        "for i = 1, 1e9 do local s = string.rep('x', 10) end",
        "sleep(100000)",
        "scene('wantfps', status('cCamPX', 0))",
        "for i = 1, 1000 do scene.wantfps(i) end",
    };
    TempFolder data("lua_host_stop");
    for (const char* rest : rests) {
        SCOPED_TRACE(rest);
        Engine engine;
        engine.dataFolder = data.path();
        int before = runningScriptThreads();
        startScriptFrontEnd(engine, &commands::executeCommand,
                            compiledScene(data, std::string("scene.key_rt(77)\n") + rest));
        ASSERT_EQ(runningScriptThreads(), before + 1);
        ASSERT_TRUE(pollUntil(engine, [&] { return engine.keyRight == 77; }));
        engine.collections.remove(CollectionKind::ScriptHost, 0);
        EXPECT_TRUE(waitUntil([before] { return runningScriptThreads() == before; }));
    }
}

}  // namespace

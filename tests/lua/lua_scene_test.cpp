// A Lua scene's errors, sandbox, modules, timelines and easing, run on the test's thread with
// a clock that moves only when the scene rests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lua_test_support.h"
#include "platform/process.h"
#include "platform/random.h"

namespace {

// Runs Lua scenes straight on the test's thread, with no script host, and compares error texts,
// prints and timed requests exactly. Most tests go through errorOf, which plays a text in the
// fixture's folder, returns what was reported apart from prints, and leaves the prints in printed
// until the next call. The others build a LuaScene or a TimedSink themselves when they need the
// compile result, a memory limit or the requests with their times. Scene time starts at 1000 and
// moves only when a scene rests, so expected times are exact.
class LuaSceneTest : public ::testing::Test {
  protected:
    // A scene that fails leaves a quit request pending for the whole process. Taking it before and
    // after each test keeps one test's failure from reaching the next.
    void SetUp() override { platform::takeQuitRequest(); }
    void TearDown() override { platform::takeQuitRequest(); }

    // The scene's one reported error (empty when none), and its prints.
    std::string errorOf(const std::string& text) {
        ReportCapture reports;
        TimedSink sink;
        runLuaScene(folder, text, sink.sink());
        std::string error;
        for (const CapturedReport& report : reports.all()) {
            // Texts are joined without a separator, so a second error would make an exact
            // comparison fail.
            if (report.text.rfind("script print: ", 0) != 0) error += report.text;
        }
        // Overwritten by every call; a test that compares two runs has to copy the list in
        // between.
        printed = reports.printed();
        return error;
    }

    RestingClock clock;
    // Lasts for the whole test, so modules written once are found by every scene the test plays.
    TempFolder folder{"lua_scene"};
    std::vector<std::string> printed;
};

TEST_F(LuaSceneTest, ErrorsNameTheFileAndLineAndStopTheScript) {
    folder.write("helper.lua", "local M = {}\nfunction M.broken() return nil + 1 end\nreturn M\n");
    // Each script prints "before" and would print "after" if it went on. The second case fails
    // inside a timeline at 10 ms while the main chunk waits for 100, so an error in one timeline
    // must end the others too. The third must name helper.lua, where the fault is, and not the
    // script that called it. scene takes five numbers after the name and object four, because
    // object's own number uses one of the request's five.
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"print('before')\nlocal crate\nlocal x = crate.x\nprint('after')",
         "script error\nscript.lua:3: attempt to index a nil value (local 'crate')"},
        {"print('before')\nspawn(function()\n  wait(10)\n  error('late')\nend)\nwait(100)\n"
         "print('after')",
         "script error\nscript.lua:4: late"},
        {"print('before')\nrequire('helper').broken()\nprint('after')",
         "script error\nhelper.lua:2: attempt to perform arithmetic on a nil value"},
        {"print('before')\nobject('crate', 'position', 1)\nprint('after')",
         "script error\nscript.lua:2: bad argument #1 to 'object' (number expected, got string)"},
        {"print('before')\nscene('color', 1, 2, 3, 4, 5, 6)\nprint('after')",
         "script error\nscript.lua:2: scene 'color': at most 5 numbers after the name"},
        {"print('before')\nobject(1, 'position', 1, 2, 3, 4, 5)\nprint('after')",
         "script error\nscript.lua:2: object 'position': at most 4 numbers after the name"},
        {"print('before')\ntween({object, {}, 'position'}, {0}, {1}, 100)\nprint('after')",
         "script error\nscript.lua:2: bad argument #1 to 'tween' (the command's numbers and name "
         "expected, got table)"},
        {"print('before')\ntween({scene, 'color'}, {0}, {'x'}, 100)\nprint('after')",
         "script error\nscript.lua:2: bad arguments to 'tween' (two tables of as many numbers "
         "expected)"},
        {"print('before')\nrequire 'missing'\nprint('after')",
         "script error\nscript.lua:2: module 'missing' not found: no missing.lua in the data "
         "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(errorOf(c.script), c.error);
        EXPECT_EQ(printed, std::vector<std::string>{"before"}) << "the script stops at the error";
        EXPECT_TRUE(platform::errorReported()) << "a batch run ends with status 1";
    }
}

TEST_F(LuaSceneTest, VerboseAddsATracebackToARunTimeError) {
    const char* script =
        "local function inner() error('deep') end\n"
        "local function outer() inner() end\n"
        "spawn(function() outer() end)\n";
    EXPECT_EQ(errorOf(script), "script error\nscript.lua:1: deep");
    // The setting holds for the whole process, so it is turned off again right after the run; left
    // on, it would add a traceback to the errors other tests compare exactly.
    platform::setVerbose(true);
    std::string verbose = errorOf(script);
    platform::setVerbose(false);
    EXPECT_EQ(verbose.rfind("script error\nscript.lua:1: deep\nstack traceback:", 0), 0u)
        << verbose;
    for (const char* frame : {"script.lua:1: in ", "script.lua:2: in ", "script.lua:3: in "}) {
        EXPECT_NE(verbose.find(frame), std::string::npos) << frame << "\n" << verbose;
    }
}

TEST_F(LuaSceneTest, ASceneBeyondItsMemoryLimitStopsWithAnError) {
    ReportCapture reports;
    // The third argument is the limit in bytes: 4 << 20 is 4194304. The table keeps every string
    // of a little over 1000 bytes alive, so nothing can be collected and the limit is met after
    // about four thousand turns.
    LuaScene scene(folder.path(), "script.lua", 4 << 20);
    ASSERT_TRUE(
        scene.compile("print('before')\nlocal t = {}\n"
                      "for i = 1, 1e9 do t[i] = string.rep('x', 1000) .. i end\n"));
    TimedSink sink;
    scene.run(sink.sink());
    std::vector<CapturedReport> all = reports.all();
    // The print counts as a report too, so the error is the second one. Its text has no file or
    // line, unlike the other run-time errors.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].text, "script error\nnot enough memory");
}

TEST_F(LuaSceneTest, ASyntaxErrorIsReportedWithItsLineAndNothingRuns) {
    ReportCapture reports;
    LuaScene scene(folder.path(), "script.lua");
    EXPECT_FALSE(scene.compile("print('never')\nlocal = 3\n"));
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(reports.all()[0].text, "Script error\nscript.lua:2: <name> expected near '='");
    EXPECT_TRUE(platform::takeQuitRequest());
    TimedSink sink;
    // Running a scene that did not compile must do nothing, not even the valid print on its first
    // line.
    scene.run(sink.sink());
    EXPECT_TRUE(reports.printed().empty());
}

TEST_F(LuaSceneTest, TheSandboxHoldsOnlyWhatAScenesNeeds) {
    folder.write("notes.txt", "first line\nsecond\n");
    std::string outside = folder.path() + "../lua_outside.lua";
    // Clears a file an earlier run may have left, so that the check for it at the end speaks of
    // this run alone. Removing a file that is not there is no error.
    std::filesystem::remove(outside);
    // The script checks itself: a failed assert stops it and comes back as error text, so an empty
    // error together with the last print means that every assert was reached and held. NOTES.TXT
    // must open the file written as notes.txt, and a refused write or mode returns nil and does
    // not raise.
    const char* script = R"(
local absent = {
  'os.execute', 'os.remove', 'os.rename', 'os.exit', 'os.getenv', 'os.tmpname', 'io.popen',
  'io.write', 'io.lines', 'io.output', 'package', 'debug', 'dofile', 'loadfile',
}
for _, name in ipairs(absent) do
  local value = _G
  for part in name:gmatch('[^.]+') do value = value and value[part] end
  assert(value == nil, name .. ' is reachable')
end
for _, name in ipairs({'string', 'table', 'math', 'utf8', 'coroutine'}) do
  assert(type(_G[name]) == 'table', name .. ' is missing')
end
assert(os.time() > 0 and os.clock() >= 0 and os.date('%Y') ~= nil)
local f = assert(io.open('NOTES.TXT'))
assert(f:read('l') == 'first line')
assert(f:write('x') == nil, 'a file opened for reading takes no writes')
f:close()
for _, mode in ipairs({'w', 'a', 'r+', 'wb'}) do
  local g, why = io.open('notes.txt', mode)
  assert(g == nil and why:find('reading only'), mode)
end
for _, name in ipairs({'../lua_outside.lua', '/etc/passwd', 'sub/notes.txt'}) do
  assert(io.open(name) == nil, name)
end
local ok, why = pcall(require, '../lua_outside')
assert(not ok and why:find('leave the data folder'), why)
ok, why = pcall(require, 'lpeg')
assert(not ok and why:find('not found'), 'a C module')
print('sandbox held')
)";
    EXPECT_EQ(errorOf(script), "");
    EXPECT_EQ(printed, std::vector<std::string>{"sandbox held"});
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(fileContents(folder.file("notes.txt")), "first line\nsecond\n");
}

TEST_F(LuaSceneTest, RequireRunsAModuleOnceAndHandsBackItsValue) {
    // The module's name arrives as its vararg, so the print shows both that name and how often the
    // file ran. quiet.lua returns nothing, for which require gives true, and it sets a global that
    // the scene then reads as x.
    folder.write("counter.lua", "print('loading ' .. ...)\nreturn {value = 41}\n");
    folder.write("quiet.lua", "x = 1\n");
    folder.write("loop.lua", "require 'loop'\n");
    EXPECT_EQ(errorOf("local a = require 'counter'\nlocal b = require 'counter'\n"
                      "print(a == b, a.value + 1, require 'quiet', x)\n"),
              "");
    EXPECT_EQ(printed, (std::vector<std::string>{"loading counter", "true\t42\ttrue\t1"}));
    // The error names loop.lua, where the inner require stands, and not script.lua, which only
    // started it.
    EXPECT_EQ(errorOf("require 'loop'\n"),
              "script error\nloop.lua:1: module 'loop' requires itself");
}

// Two timelines and the main chunk: those due together run in spawn order, each timeline's
// clock is the time it was due, and the clock moves only when every timeline waits.
TEST_F(LuaSceneTest, TimelinesRunDueTogetherInSpawnOrderOnTheScenesClock) {
    ReportCapture reports;
    TimedSink sink;
    ASSERT_TRUE(runLuaScene(folder, R"(
spawn(function()
  for i = 1, 3 do object(1, 'alpha', i) wait(100) end
end)
spawn(function(n)
  for i = 1, n do object(2, 'alpha', i) wait(150) end
end, 2)
scene('wantfps', 1)
wait(300)
scene('wantfps', 2)
)",
                            sink.sink()));
    // The main chunk runs up to its first wait before the spawned functions begin, so wantfps
    // comes first. After that each timeline adds its own waits: 1000, 1100, 1200 for the first and
    // 1000, 1150 for the second, whose n = 2 is the extra argument to spawn.
    EXPECT_EQ(sink.texts(),
              (std::vector<std::string>{"1000 wantfps 1 0", "1000 alpha 1 1", "1000 alpha 2 1",
                                        "1100 alpha 1 2", "1150 alpha 2 2", "1200 alpha 1 3",
                                        "1300 wantfps 2 0"}));
    EXPECT_TRUE(reports.all().empty());
}

// A timeline that falls behind (a step longer than its waits) takes one turn per rest, not its
// missed turns at once; a beat longer than the step keeps its own clock.
TEST_F(LuaSceneTest, AWaitNeverEndsBeforeTheClockMovesAndBeatsDoNotDrift) {
    ReportCapture reports;
    TimedSink sink;
    // A rest ends at the first frame of a 16 ms step at or after its end, as under
    // --fixed-step 16.
    platform::setClockForTesting([] { return RestingClock::now(); },
                                 [](uint32_t ms) {
                                     uint32_t& now = RestingClock::now();
                                     // Rounds the end of the rest up to the next multiple of 16
                                     // after 1000: 5 ms from 1000 gives (5 + 15) / 16 * 16 = 16,
                                     // so 1016; 36 ms from 1064 gives (100 + 15) / 16 * 16 = 112,
                                     // so 1112.
                                     now = 1000 + (now + ms - 1000 + 15) / 16 * 16;
                                 });
    ASSERT_TRUE(runLuaScene(folder, R"(
spawn(function() for i = 1, 3 do object(1, 'fast', i) wait(5) end end)
for i = 1, 3 do object(2, 'beat', i) wait(50) end
)",
                            sink.sink()));
    // The third beat is due at 1100 (drawn in the frame of 1112), not 50 ms after the frame
    // the second one woke in.
    EXPECT_EQ(sink.texts(1),
              (std::vector<std::string>{"1000 beat 2", "1000 fast 1", "1016 fast 1", "1032 fast 1",
                                        "1064 beat 2", "1112 beat 2"}));
}

TEST_F(LuaSceneTest, EasingCurvesHaveTheirShapesAndTweenEndsExactlyAtItsTarget) {
    // The loop raises names once per expected curve and the next one lowers it once per entry of
    // ease. As each expected name was found, zero means that ease holds no others.
    const char* script = R"(
local expected = {
  linear = 0.5, inQuad = 0.25, outQuad = 0.75, inOutQuad = 0.5, inCubic = 0.125,
  outCubic = 0.875, inOutCubic = 0.5, inOutSine = 0.5, outBack = 1.0876975,
  outElastic = 1.015625, outBounce = 0.765625,
}
local names = 0
for name, half in pairs(expected) do
  local f = assert(ease[name], name)
  assert(math.abs(f(0)) < 1e-9 and math.abs(f(1) - 1) < 1e-9, name .. ' ends')
  assert(math.abs(f(0.5) - half) < 1e-6, name .. ' at 0.5: ' .. f(0.5))
  names = names + 1
end
for _ in pairs(ease) do names = names - 1 end
assert(names == 0, 'ease holds the listed curves')
assert(math.abs(ease.inOutQuad(0.25) - 0.125) < 1e-9 and math.abs(ease.inOutCubic(0.75) - 0.9375) < 1e-9)
tween({object, 1, 'position'}, {0, 0, 0}, {10, 20, 30}, 100)
tween({scene, 'color'}, {0, 0, 0}, {1, 1, 1}, 50, ease.inQuad)
)";
    ReportCapture reports;
    TimedSink sink;
    ASSERT_TRUE(runLuaScene(folder, script, sink.sink()));
    ASSERT_TRUE(reports.all().empty()) << reports.all()[0].text;
    // Both tweens start at 1000 and run side by side, so their requests come mixed and are sorted
    // by name before they are counted.
    std::vector<std::string> positions, colours;
    for (const std::string& text : sink.texts(4)) {
        (text.find("position") != std::string::npos ? positions : colours).push_back(text);
    }
    // One request every 10 ms with both ends included makes 11 for 100 ms and 6 for 50 ms.
    ASSERT_EQ(positions.size(), 11u);
    EXPECT_EQ(positions.front(), "1000 position 1 0 0 0");
    EXPECT_EQ(positions[5], "1050 position 1 5 10 15");
    EXPECT_EQ(positions.back(), "1100 position 1 10 20 30");
    ASSERT_EQ(colours.size(), 6u);
    // At 10 of 50 ms the progress is 0.2, which inQuad squares to 0.04. The fourth number is 0
    // because a colour fills only three.
    EXPECT_EQ(colours[1], "1010 color 0.04 0.04 0.04 0");
    EXPECT_EQ(colours.back(), "1050 color 1 1 1 0");
}

TEST_F(LuaSceneTest, RandomAndMathRandomRepeatFromTheStartingSeed) {
    platform::setStartingSeed(7);
    const char* script = "print(random(), random(1, 100), math.random(1, 1000000), math.random())";
    EXPECT_EQ(errorOf(script), "");
    std::vector<std::string> first = printed;
    EXPECT_EQ(errorOf(script), "");
    EXPECT_EQ(printed, first);
    platform::setStartingSeed(8);
    // The four values are printed as one line, so the lists differ as soon as one of the values
    // does.
    EXPECT_EQ(errorOf(script), "");
    EXPECT_NE(printed, first);
}

}  // namespace

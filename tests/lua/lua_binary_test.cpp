// Lua scenes as users run them: which script a folder plays, --check, a batch run's status,
// and the demo's Lua twin (demo/lua) on the demo's files.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// Runs the built program by command line on temporary data folders and judges it from outside, by
// exit status, printed output and the screenshot it leaves. A test writes its scripts into a
// folder, passes that folder with --data or one file with --check, and searches the output. Runs
// that play a scene use --batch --headless --fixed-step 16, so a frame lasts 16 ms and scene times
// can be worked out by hand. The demo comparison goes through screenshotOf, which puts the demo's
// assets beside the chosen scripts and hands back the picture in two forms.
const std::string kBinary = VELORIN_BINARY;
const std::string kDemo = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";
const std::string kLuaDemo = std::string(VELORIN_SOURCE_DIR) + "/demo/lua/";

const char* const kHomeScript = "print \"home\";\n";
// _VERSION is itself "Lua 5.4", so the expected output reads "lua Lua 5.4"; the home language
// could not produce it, which proves which interpreter played the folder.
const char* const kLuaScript = "print('lua ' .. _VERSION)\n";

TEST(LuaBinary, AFolderWithBothScriptsIsRefusedUnlessScriptNamesOne) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> files;
        const char* options;
        // In these cases 2 means the folder or the options were refused before any script played,
        // 1 means the script failed to compile or stopped with an error, and 0 means the run
        // finished.
        int status;
        const char* said;
    } cases[] = {
        {{{"script.txt", kHomeScript}, {"script.lua", kLuaScript}},
         "",
         2,
         "velorin: both script.txt and script.lua are in "},
        {{{"script.txt", kHomeScript}, {"script.lua", kLuaScript}},
         "--check",
         2,
         "name the one to play with --script NAME"},
        {{{"script.txt", kHomeScript}, {"script.lua", kLuaScript}},
         "--script script.lua",
         0,
         "script print: lua Lua 5.4"},
        {{{"script.txt", kHomeScript}, {"script.lua", kLuaScript}},
         "--script script.txt",
         0,
         "script print: home"},
        {{{"SCRIPT.LUA", kLuaScript}}, "", 0, "script print: lua Lua 5.4"},
        {{{"script.lua", kLuaScript}, {"other.txt", kHomeScript}},
         "--script other.txt",
         0,
         "script print: home"},
        {{{"script.lua", kLuaScript}}, "--script missing.lua", 2, "--script missing.lua: no such"},
        {{{"script.lua", kLuaScript}}, "--script ../script.lua", 2, "--script needs the name"},
        {{{"script.lua", "print('a')\nlocal t = nil\nprint(t.x)\n"}},
         "",
         1,
         "script error\nscript.lua:3: attempt to index a nil value (local 't')"},
        {{{"script.lua", "print('a')\nlocal = 1\n"}},
         "",
         1,
         "Script error\nscript.lua:2: <name> expected near '='"},
        {{{"script.lua",
           "print('a')\nspawn(function() wait(10) exit() end)\nwait(100)\n"
           "print('b')\n"}},
         "--frames 100",
         0,
         "script print: a\n"},
        {{{"script.lua", "scene.wantfps(30)\nscene('nonsense')\n"}},
         "",
         1,
         "script error\nscript.lua:2: unrecognized command: <nonsense>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Several cases have empty options, so the first file's text is traced too, to tell which
        // of them failed.
        SCOPED_TRACE(c.files[0].second);
        TempFolder data("lua_binary");
        for (const auto& file : c.files) data.write(file.first, file.second);
        std::string output;
        // The case's options come after the common ones, so its --frames 100 follows --frames 3.
        // At 16 ms a frame, 100 frames cover 1600 ms, far past the wait(100) before print('b');
        // only exit() at 10 ms can then keep "b" out of the output.
        int status = runCommand(kBinary + " --data " + data.path() +
                                    " --batch --headless --fixed-step 16 --frames 3 " + c.options,
                                output);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("script print: b"), std::string::npos) << "exit() ends the run";
    }
}

TEST(LuaBinary, CheckCompilesALuaSceneWithoutRunningIt) {
    TempFolder data("lua_check");
    data.write("good.lua", "object(1):position(1, 2, 3)\nprint('never')\n");
    data.write("bad.lua", "for i = 1 do\n");
    std::string output;
    EXPECT_EQ(runCommand(kBinary + " --check " + data.file("good.lua"), output), 0) << output;
    // Compiling alone leaves no trace of the print; seeing its text would mean that --check had
    // played the scene.
    EXPECT_EQ(output.find("never"), std::string::npos) << output;
    EXPECT_EQ(runCommand(kBinary + " --check " + data.file("bad.lua"), output), 1) << output;
    EXPECT_NE(output.find("bad.lua:1: ',' expected near 'do'"), std::string::npos) << output;
    // Written only now, because the last check names no file: with --data, --check has to find the
    // folder's script.lua by itself.
    data.write("script.lua", "x = = 2\n");
    EXPECT_EQ(runCommand(kBinary + " --data " + data.path() + " --check", output), 1) << output;
    EXPECT_NE(output.find("script.lua:1:"), std::string::npos) << output;
}

// A scene with a module, strings, tables, two timelines and easing plays the same frames and
// says the same things on every --fixed-step run.
TEST(LuaBinary, ASceneWithModuleTimelinesAndEasingRepeatsUnderAFixedStep) {
    // label wraps through three names while the number runs on: for i = 4 the index is (4 - 1) % 3
    // + 1 = 1, which gives "dawn#04".
    const char* const palette =
        "local M = {names = {'dawn', 'noon', 'dusk'}}\n"
        "function M.label(i) return string.format('%s#%02d', M.names[(i - 1) % 3 + 1], i) end\n"
        "return M\n";
    // Both timelines append to the one table, and the main chunk prints it after 400 ms, when both
    // are done. The tween does not hold up its timeline: the random numbers are due at 100, not at
    // 300, so they land right after "dusk", which is due at the same time in the timeline spawned
    // first.
    const char* const scene =
        "local palette = require 'palette'\n"
        "local seen = {}\n"
        "spawn(function()\n"
        "  for i = 1, 4 do seen[#seen + 1] = palette.label(i) .. '@' .. time() wait(50) end\n"
        "end)\n"
        "spawn(function()\n"
        "  tween({scene, 'color'}, {0, 0, 0}, {0.2, 0.9, 0.4}, 200, ease.outBounce)\n"
        "  wait(100)\n"
        "  seen[#seen + 1] = 'random ' .. random(1, 1000) .. ' ' .. math.random(1000)\n"
        "end)\n"
        "wait(400)\n"
        "print(table.concat(seen, ' '))\n";
    std::string outputs[2], pictures[2];
    for (int run = 0; run < 2; ++run) {
        TempFolder data("lua_repeat");
        data.write("palette.lua", palette);
        data.write("script.lua", scene);
        // Forty frames of 16 ms reach 640 ms, enough for the scene's final print at 400 ms.
        ASSERT_EQ(runCommand(kBinary + " --data " + data.path() +
                                 " --batch --headless --fixed-step 16 --frames 40 --screenshot",
                             outputs[run]),
                  0)
            << outputs[run];
        pictures[run] = fileContents(data.file("screen1.png"));
        // Two missing pictures would compare equal below, so an empty one ends the test here.
        ASSERT_FALSE(pictures[run].empty());
    }
    // Each label on the first frame at or after its due time: 0, 50, 100, 150.
    EXPECT_NE(outputs[0].find("script print: dawn#01@0 noon#02@64 dusk#03@112 random "),
              std::string::npos)
        << outputs[0];
    EXPECT_NE(outputs[0].find("dawn#04@160"), std::string::npos) << outputs[0];
    EXPECT_EQ(outputs[0], outputs[1]);
    // Compared inside EXPECT_TRUE so that a failure does not print the bytes of two PNG files.
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// --check --verbose judges the names a Lua scene writes as literals, in every form, by the
// vocabulary; names in comments are not calls, and names in variables are not known.
TEST(LuaBinary, CheckVerboseJudgesTheLiteralNamesOfEveryForm) {
    TempFolder data("lua_check_names");
    data.write("names.lua",
               "-- scene('inacomment')\n--[[ object(1, 'either') ]]\n"
               "scene('bgcolor', 1, 0, 0)\nscene.color(1, 2, 3)\nscene:blah()\n"
               "object(f(1, 2), 'postion', 1)\nobject(3):rotaton(1)\n"
               "local s = status('cTexgfx', 0)\nlocal name = 'x'\nlight(1, name)\n"
               "texgfx(1, 'qqq')\n");
    data.write("fine.lua",
               "scene.color(1, 0, 0)\nobject(2):position(1, 2, 3)\n"
               "texgfx(1, 'qqq')\n");
    std::string output;
    EXPECT_EQ(runCommand(kBinary + " --check " + data.file("names.lua") + " --verbose", output), 1)
        << output;
    for (const char* said :
         {"names.lua:5: scene 'blah' matches no keyword", "names.lua:6: object 'postion'",
          "names.lua:7: object 'rotaton'", "names.lua:8: status 'cTexgfx'",
          "names.lua:11: texgfx 'qqq' matches no keyword: it is accepted"}) {
        EXPECT_NE(output.find(said), std::string::npos) << said << "\n" << output;
    }
    for (const char* unsaid : {"inacomment", "either", "bgcolor", "'x'"}) {
        EXPECT_EQ(output.find(unsaid), std::string::npos) << unsaid << "\n" << output;
    }
    // fine.lua holds the same unknown texgfx name and still passes, so the status 1 of names.lua
    // comes from its other names.
    EXPECT_EQ(runCommand(kBinary + " --check " + data.file("fine.lua") + " --verbose", output), 0)
        << output;
    // Without --verbose, as for the home language: the names that can never run fail the
    // check and are said; the names accepted and ignored are not.
    EXPECT_EQ(runCommand(kBinary + " --check " + data.file("names.lua"), output), 1) << output;
    EXPECT_NE(output.find("names.lua:6: object 'postion'"), std::string::npos) << output;
    EXPECT_EQ(output.find("texgfx 'qqq'"), std::string::npos) << output;
}

// The demo's files but its script.txt.
void copyDemoAssets(const TempFolder& data) {
    for (const auto& entry : std::filesystem::directory_iterator(kDemo)) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test. Pictures named screen... are left out because a
        // copied screen1.png could be taken for the one the run writes, and script.txt because a
        // folder with both scripts is refused.
        if (name.rfind("screen", 0) == 0 || name == "script.txt") continue;
        data.write(name, fileContents(entry.path().string()));
    }
}

// Each pair in scripts is a name in the data folder and the path to copy from. bytes receives the
// PNG file as it stands, for exact comparison, and the returned bitmap is for comparison by pixel.
// The caller must unload the bitmap, and must check it first, since FreeImage_Load gives null when
// it cannot read the picture.
FIBITMAP* screenshotOf(const std::vector<std::pair<std::string, std::string>>& scripts,
                       std::string& bytes) {
    TempFolder data("lua_demo");
    copyDemoAssets(data);
    for (const auto& script : scripts) data.write(script.first, fileContents(script.second));
    std::string output;
    EXPECT_EQ(runCommand(kBinary + " --data " + data.path() +
                             " --batch --headless --fixed-step 16 --frames 60 --screenshot",
                         output),
              0)
        << output;
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
    bytes = fileContents(data.file("screen1.png"));
    return FreeImage_Load(FIF_PNG, data.file("screen1.png").c_str(), 0);
}

// The twin plays the same frames on every run under --fixed-step, and shows the demo's scene:
// nearly every pixel as the home-language demo draws it (the motions run as timelines, so a
// few edges move by a hair).
TEST(LuaBinary, TheDemosLuaTwinPlaysIdenticallyAndDrawsTheDemo) {
    const std::vector<std::pair<std::string, std::string>> twin = {
        {"script.lua", kLuaDemo + "script.lua"}, {"sky.lua", kLuaDemo + "sky.lua"}};
    std::string first, second, home;
    FIBITMAP* a = screenshotOf(twin, first);
    FIBITMAP* b = screenshotOf(twin, second);
    FIBITMAP* h = screenshotOf({{"script.txt", kDemo + "script.txt"}}, home);
    // The pixel calls below need all three bitmaps, so a failed load stops the test here.
    ASSERT_TRUE(a && b && h);
    EXPECT_TRUE(first == second) << "two runs of the twin differ";
    unsigned width = FreeImage_GetWidth(a), height = FreeImage_GetHeight(a);
    ASSERT_EQ(width, FreeImage_GetWidth(h));
    long far = 0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            RGBQUAD p, q;
            FreeImage_GetPixelColor(a, x, y, &p);
            FreeImage_GetPixelColor(h, x, y, &q);
            // The channels are bytes that widen to int before the subtraction, so a negative
            // difference does not wrap.
            int d = std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) +
                    std::abs(p.rgbBlue - q.rgbBlue);
            // A pixel counts as different only above a summed distance of 48: 16 off in each
            // channel still passes, while 17, 16 and 16 make 49 and count.
            if (d > 48) ++far;
        }
    }
    // Fewer than one pixel in fifty may differ; a picture of 640 by 480 has 307200 pixels and so
    // allows at most 6143.
    EXPECT_LT(far, static_cast<long>(width) * height / 50) << far << " pixels differ";
    FreeImage_Unload(a);
    FreeImage_Unload(b);
    FreeImage_Unload(h);
}

}  // namespace

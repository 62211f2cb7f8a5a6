// The velorin program as users run it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {
// The path of the program under test, fixed when the tests are compiled.
const std::string kBinary = VELORIN_BINARY;

// A missing script is no failure: the run plays its 60 frames, mentions the absence and still ends
// with 0.
TEST(Binary, EmptyDataFolderPlaysTheFramesAndExitsZero) {
    TempFolder data("bin_empty");
    std::string output;
    int status = runCommand(kBinary + " --data " + data.path() + " --batch --frames 60", output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("no script.txt"), std::string::npos) << output;
}

TEST(Binary, MissingDataFolderSaysSoAndStillRuns) {
    std::string output;
    int status = runCommand(kBinary + " --data /nonexistent/velorin --batch --frames 5", output);
    EXPECT_EQ(status, 0) << output;
    // The folder is passed without a final slash, but the message shows it with one.
    EXPECT_NE(output.find("data folder /nonexistent/velorin/ not found"), std::string::npos)
        << output;
}

// Status 2 keeps a wrong command line apart from a failed run, which gives 1 in the tests below.
TEST(Binary, UnknownOptionPrintsUsageAndExitsTwo) {
    std::string output;
    EXPECT_EQ(runCommand(kBinary + " --frobnicate", output), 2);
    EXPECT_NE(output.find("usage: velorin"), std::string::npos);
}

TEST(Binary, NoDisplayFailsWithAClearLineInsteadOfReportingSuccess) {
    TempFolder data("bin_nodisplay");
    std::string output;
    int status = runCommand(
        "DISPLAY=:987 " + kBinary + " --data " + data.path() + " --batch --frames 5", output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("cannot open a window"), std::string::npos) << output;
}

// With no display named the engine renders off-screen, and --headless does so even when a
// display is named: scripts, screenshots and the exit status work as in a window.
TEST(Binary, RendersHeadlessWithoutADisplayOrWhenAsked) {
    const char* const prefixes[] = {"env -u DISPLAY -u WAYLAND_DISPLAY ", "DISPLAY=:987 "};
    const char* const options[] = {"", " --headless"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(prefixes[i]);
        TempFolder data("bin_headless");
        data.write("script.txt", "scene color (1, 0, 0);\nprint \"drawn\";\nsleep (100000);\n");
        std::string output;
        int status = runCommand(std::string(prefixes[i]) + "timeout 60 " + kBinary + " --data " +
                                    data.path() + " --fixed-step 16 --frames 5 --screenshot" +
                                    options[i],
                                output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("script print: drawn"), std::string::npos) << output;
        EXPECT_EQ(access(data.file("screen1.png").c_str(), F_OK), 0) << output;
    }
}

// Forks by hand because it needs the process id to send the signal. No frame limit is passed, so
// the run is not expected to end by itself before the signal arrives.
TEST(Binary, SigtermEndsTheMainLoopNormally) {
    TempFolder data("bin_sigterm");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(kBinary.c_str(), kBinary.c_str(), "--data", data.path().c_str(), "--batch",
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the forked copy of the test process without
        // running its exit handlers, and 127 then fails the status check at the end.
        _exit(127);
    }
    // Gives the program time to reach its main loop; a signal that comes before it is handled
    // would kill the process and fail the WIFEXITED check.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(child, SIGTERM);
    int status = 0;
    pid_t done = 0;
    // Polls up to 200 times with 50 ms between, about 10 s in all. With WNOHANG, waitpid returns 0
    // while the child still runs, so a hung engine cannot hang the test.
    for (int i = 0; i < 200 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        // Kills and reaps the child before failing, so that no engine process outlives the test.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the engine did not end within 10 s of SIGTERM";
    }
    // Must hold before the next check, as WEXITSTATUS means something only for a process that
    // exited by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal instead of leaving its loop";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// How many numbered screenshots a data folder holds: screen1.png up to the first missing one.
int screenshotsIn(const TempFolder& data) {
    int count = 0;
    // Looks for count + 1, so the first name tried is screen1.png. With screen1 and screen3
    // present but no screen2 the result is 1.
    while (access(data.file("screen" + std::to_string(count + 1) + ".png").c_str(), F_OK) == 0)
        ++count;
    return count;
}

// Scripts played by the real program in batch mode: every message reaches stderr as
// "caption: text"; errors, "stop" and "exit" end the run as a player would expect, and the exit
// status tells automation whether the scene failed; no screenshot request is lost.
TEST(Binary, ScriptsPrintFailAndStopAsWritten) {
    struct Case {
        const char* name;
        const char* script;
        const char* options;  // besides --data and --batch
        int status;
        std::vector<std::string> expected;  // in this order
        std::string absent;
        int screenshots;
    };
    const Case cases[] = {
        {"prints numbers and names, then an unknown command stops the program and fails the run",
         "a = 5;\narray b[3];\nb[1] = a * 2;\nprint b[1];\nprint \"hello\";\n"
         "n = status cTexgfx (0);\nprint \"after\";\n",
         "",
         1,
         {"Velorin Engine 2.02: script print: 10.000000",
          "Velorin Engine 2.02: script print: hello",
          "Velorin Engine 2.02: script error\nline 6: unrecognized command: <cTexgfx>"},
         "after",
         0},
        {"a syntax error is reported with its line, quits before anything runs and fails the run",
         "print \"never\";\nx = ;\n",
         "",
         1,
         {"Test: Script error\nline 2: syntax error"},
         "never",
         0},
        {"a wrong argument count stops the script, the engine keeps playing, the run fails",
         "function f(a, b) { print a; }\nf(1);\n",
         "--frames 20",
         1,
         {"Velorin Engine 2.02: script error\nline 2\nwrong number of arguments in call to 'f' "
          "(1 instead of 2)"},
         "script print",
         0},
        {"a failing script ends the run early, which still saves its last frame and fails",
         "scene foobar (1);\nsleep (100000);\n",
         "--fixed-step 16 --frames 50 --screenshot",
         1,
         {"Velorin Engine 2.02: script error\nline 1: unrecognized command: <foobar>"},
         "",
         1},
        {"scene stop ends the program after the commands before it, successfully",
         "scene color (1, 0, 0);\nscene stop;\nsleep (100000);\n",
         "",
         0,
         {},
         "error",
         0},
        {"a save right before stop is written",
         "scene save;\nscene stop;\n",
         "",
         0,
         {},
         "error",
         1},
        {"three saves in a burst write three files",
         "scene save;\nscene save;\nscene save;\nsleep (100000);\n",
         "--fixed-step 16 --frames 30",
         0,
         {},
         "error",
         3},
        {"saves still waiting when the script stops are each written",
         "scene save;\nscene save;\nscene save;\nscene stop;\n",
         "",
         0,
         {},
         "error",
         3},
        {"exit ends the run after the commands before it, with status 0",
         "print \"bye\";\nscene save;\nexit;\nprint \"never\";\n",
         "",
         0,
         {"Velorin Engine 2.02: script print: bye"},
         "never",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data("bin_script");
        data.write("script.txt", c.script);
        std::string output;
        int status = runCommand(
            "timeout 60 " + kBinary + " --data " + data.path() + " --batch " + c.options, output);
        EXPECT_EQ(status, c.status) << output;
        std::size_t from = 0;
        for (const std::string& text : c.expected) {
            std::size_t at = output.find(text, from);
            EXPECT_NE(at, std::string::npos) << "missing \"" << text << "\" in:\n" << output;
            if (at != std::string::npos) from = at + text.size();
        }
        if (!c.absent.empty()) {
            EXPECT_EQ(output.find(c.absent), std::string::npos) << output;
        }
        EXPECT_EQ(screenshotsIn(data), c.screenshots) << output;
    }
}

// A script.txt that is there but cannot be read (here one whose reads fail with an I/O error)
// is not an empty scene: the run says so and fails.
TEST(Binary, UnreadableScriptFailsTheBatchRun) {
    TempFolder data("bin_unreadable");
    // On Linux this file can be opened, but reading from its start fails because nothing is mapped
    // at address 0. The link resolves to the process that opens it, here the engine, so the
    // failure comes from the read and not from the open.
    ASSERT_EQ(symlink("/proc/self/mem", data.file("script.txt").c_str()), 0);
    std::string output;
    int status = runCommand(
        "timeout 60 " + kBinary + " --data " + data.path() + " --batch --frames 5", output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("velorin: cannot read " + data.path() + "script.txt"), std::string::npos)
        << output;
}

// A `load` that finds no file it can use says why on stderr without --verbose. A name with no
// file at all, and a text that cannot be a caption, stay unrecognised commands that stop the
// program; a sound that cannot be read answers -1, the scene goes on and the run fails.
TEST(Binary, ALoadThatFindsNoUsableFileSaysWhyWithoutVerbose) {
    struct Case {
        const char* name;
        const char* file;  // written into the data folder, with `contents`
        std::string contents;
        const char* script;
        std::vector<std::string> expected;  // in this order
        std::string absent;
    };
    const Case cases[] = {
        {"no file of the name",
         nullptr,
         "",
         "b = load (\"body2\");\nprint \"after\";\n",
         {"line 1: unrecognized command: <body2>\nno body2.gfx, .3ds, .obj, .glb, .gltf, .fbx, "
          ".dae, .ply, .stl, .png, .jpg, .vp, .fp, .txt, .markup, .ogg, .opus, .flac, .wav or "
          ".mp3 in the data folder"},
         "after"},
        {"a caption saved in Latin-1",
         "latin.txt",
         "caf\xE9 cr\xE8me",
         "t = load (\"latin\");\nprint \"after\";\n",
         {"line 1: unrecognized command: <latin>\nlatin.txt: not UTF-8 (byte 3)"},
         "after"},
        {"a caption of 200 KB",
         "big.txt",
         std::string(200 * 1024, 'a'),
         "t = load (\"big\");\nprint \"after\";\n",
         {"unrecognized command: <big>\nbig.txt: larger than 65536 bytes"},
         "after"},
        {"a text named song.ogg",
         "song.ogg",
         "la la la, the words of the song\n",
         "s = load (\"song\");\nscene music (s);\nprint s;\nscene stop;\n",
         {"velorin: [sound] song.ogg: cannot be opened as a sound file",
          "script print: -1.000000"},
         "unrecognized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data("bin_load");
        data.write("script.txt", c.script);
        if (c.file) data.write(c.file, c.contents);
        std::string output;
        int status = runCommand("timeout 60 " + kBinary + " --data " + data.path() + " --batch",
                                output);
        EXPECT_EQ(status, 1) << output;
        std::size_t from = 0;
        for (const std::string& text : c.expected) {
            std::size_t at = output.find(text, from);
            EXPECT_NE(at, std::string::npos) << "missing \"" << text << "\" in:\n" << output;
            if (at != std::string::npos) from = at + text.size();
        }
        EXPECT_EQ(output.find(c.absent), std::string::npos) << output;
    }
}

// A scene that fails as written fails every run, batch or not: a kiosk or a window is watched
// by nobody who could read a dialog's verdict off the exit status otherwise.
TEST(Binary, EveryRunFailsAfterAScriptError) {
    const char* const scripts[] = {"x = = 1;\n", "scene foobar (1);\nsleep (100000);\n"};
    const char* const options[] = {"--batch --frames 20", "--frames 20", "--kiosk --frames 20"};
    for (const char* script : scripts) {
        for (const char* option : options) {
            SCOPED_TRACE(std::string(script) + option);
            TempFolder data("bin_failing");
            data.write("script.txt", script);
            std::string output;
            EXPECT_EQ(runCommand("timeout 60 " + kBinary + " --data " + data.path() +
                                     " --headless --fixed-step 16 " + option,
                                 output),
                      1)
                << output;
            EXPECT_NE(output.find("rror\nline "), std::string::npos) << output;
        }
    }
}

// A kiosk that cannot find its scene says so and fails before any window opens (no display
// here: a window would fail with status 1); an empty script is said and plays.
TEST(Binary, AKioskWithoutItsSceneFailsAtOnce) {
    TempFolder data("bin_kiosk_scene");
    TempFolder empty("bin_kiosk_empty");
    empty.write("script.txt", " \n\n");
    struct Case {
        std::string command;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"DISPLAY=:987 timeout 60 " + kBinary + " --kiosk --data " + data.path() + "missing", 2,
         "velorin: data folder " + data.path() + "missing/ not found\n"},
        {"DISPLAY=:987 timeout 60 " + kBinary + " --kiosk --data " + data.path(), 2,
         "velorin: no script.txt or script.lua in " + data.path() + "\n"},
        {"timeout 60 " + kBinary + " --kiosk --headless --frames 3 --data " + empty.path(), 0,
         "velorin: " + empty.path() + "script.txt is empty; playing an empty scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string output;
        EXPECT_EQ(runCommand(c.command, output), c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
}

// Where no dialog can be shown (a display is named, but nothing there can show one), every
// message still reaches stderr, the lack is said once, and the run goes on as a batch run:
// nothing waits for a dialog, and the failed scene fails the run.
TEST(Binary, ADialogThatCannotBeShownLeavesTheMessageOnStderr) {
    TempFolder data("bin_no_dialog");
    data.write("script.txt", "print \"hello\";\nprint \"again\";\nscene foobar (1);\n");
    std::string output;
    EXPECT_EQ(runCommand("DISPLAY=:987 SDL_VIDEODRIVER=offscreen timeout 60 " + kBinary +
                             " --data " + data.path() + " --fixed-step 16 --frames 20",
                         output),
              1)
        << output;
    std::size_t from = 0;
    for (const std::string text :
         {"script print: hello", "cannot show a dialog", "script print: again",
          "line 3: unrecognized command: <foobar>"}) {
        std::size_t at = output.find(text, from);
        EXPECT_NE(at, std::string::npos) << "missing \"" << text << "\" in:\n" << output;
        if (at != std::string::npos) from = at + text.size();
    }
    EXPECT_EQ(output.find("cannot show a dialog", output.find("cannot show a dialog") + 1),
              std::string::npos)
        << output;
}

// Three frames are played but one file is expected, since the option saves at the end of the run
// and not per frame.
TEST(Binary, ScreenshotOptionSavesTheLastFrame) {
    TempFolder data("bin_shot");
    std::string output;
    int status =
        runCommand(kBinary + " --data " + data.path() + " --batch --frames 3 --screenshot", output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(access(data.file("screen1.png").c_str(), F_OK), 0);
}

}  // namespace

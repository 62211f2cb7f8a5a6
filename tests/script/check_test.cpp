// velorin --check: every error with its line on stderr, exit status 0 for a clean script and
// 1 otherwise, no window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_program.h"
#include "script_test_support.h"
#include "support/temp_folder.h"

namespace {

TEST(CheckScript, ReportsEveryErrorWithItsLineAndFailsTheScript) {
    TempFolder folder("check");
    folder.write(
        "broken.txt",
        "x = 1;\r\ny = ;\r\nfunction f(a) { }\r\n\r\nf();\r\nobject 1 position (1, 2);\r\n");
    ReportCapture capture;
    EXPECT_EQ(checkScript(folder.file("broken.txt")), 1);
    std::vector<std::string> texts;
    for (const CapturedReport& report : capture.all()) texts.push_back(report.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "Script error\nline 2: syntax error: found `;`",
                  "script error\nline 5\nwrong number of arguments in call to 'f' (0 instead of 1)",
              }));
}

TEST(CheckScript, AcceptsACleanScriptAndRejectsAMissingFile) {
    TempFolder folder("check");
    folder.write("clean.txt",
                 "array a[3];\nfor (i = 0; i < 3; i++) a[i] = i;\nobject 0 position (1, 2, 3);\n");
    ReportCapture capture;
    EXPECT_EQ(checkScript(folder.file("clean.txt")), 0);
    // This stands before the missing file is tried, so that call's reports cannot count against
    // the clean script.
    EXPECT_TRUE(capture.all().empty());
    EXPECT_EQ(checkScript(folder.file("missing.txt")), 1);
}

TEST(CheckScript, CommandLineWritesErrorsWithLinesToStandardError) {
    TempFolder folder("check");
    folder.write("script.txt", "x = 1;\n\nx = = 2;\nprint \"ok\";\n");
    folder.write("clean.txt", "print \"ok\";\n");
    std::string output;
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --check " + folder.file("clean.txt"), output),
        0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check", output),
        1);
    EXPECT_EQ(output, "Test: Script error\nline 3: syntax error: found `=`\n");
}

TEST(CheckScript, ObjectWhereACommandNameBelongsGetsAHint) {
    const std::string hint =
        "\nhint: `object` is a reserved word; write a command name that contains it, such as "
        "setobject";
    struct Case {
        const char* script;
        std::string report;
    };
    const std::string found = ": syntax error: found `object`";
    const std::string expected = found + ", expected a name, `&&` or `||`";
    const Case cases[] = {
        {"x = 1;\n\nframer f object (n);\n", "Script error\nline 3" + expected + hint},
        {"if (a) { light 0 object 2; }", "Script error\nline 1" + expected + hint},
        {"water w+1 object (2, 3);", "Script error\nline 1" + expected + hint},
        // No "object" command in these classes, or no command name expected: no hint.
        {"object 1 object (2);", "Script error\nline 1" + expected},
        {"scene object (1, 2);", "Script error\nline 1" + found + ", expected a name"},
        {"light 0 position (1, 2, 3); x = object;", "Script error\nline 1" + found},
    };
    for (const Case& test : cases) {
        ReportCapture capture;
        EXPECT_EQ(checkScriptText(test.script), 1) << test.script;
        ASSERT_FALSE(capture.all().empty()) << test.script;
        EXPECT_EQ(capture.all()[0].text, test.report) << test.script;
    }
}

TEST(CheckScript, AReservedWordUsedAsAVariableGetsAHintNamingIt) {
    struct Case {
        const char* script;
        const char* word;  // null: no hint
    };
    const Case cases[] = {
        {"water = load (\"pool\");", "water"},
        {"x = 1;\nflare = 2;", "flare"},
        {"object = 3;", "object"},
        {"for (i = 0; i < 2; i++) { random = 1; }", "random"},
        {"rnd = 1;", "rnd"},
        {"time = 0;", "time"},
        {"if = 0;", "if"},
        {"new = 0;", "new"},
        // Not an assignment to the word: no hint.
        {"x = = 2;", nullptr},
        {"waterlevel = ;", nullptr},
        {"water 0 wave = 2;", nullptr},
    };
    for (const Case& test : cases) {
        ReportCapture capture;
        EXPECT_EQ(checkScriptText(test.script), 1) << test.script;
        ASSERT_FALSE(capture.all().empty()) << test.script;
        const std::string text = capture.all()[0].text;  // all() hands out a copy
        if (test.word) {
            std::string hint = std::string("\nhint: `") + test.word +
                               "` is a reserved word and cannot name a variable; choose another "
                               "name, such as " +
                               test.word + "1";
            EXPECT_NE(text.find(hint), std::string::npos) << test.script << "\n" << text;
        } else {
            EXPECT_EQ(text.find("hint"), std::string::npos) << test.script << "\n" << text;
        }
    }
}

TEST(CheckScript, VerboseCommandLineWarnsAboutNamesThatRunNothingOrAnotherCommand) {
    TempFolder folder("check");
    folder.write("script.txt",
                 "scene bgcolor (1, 0, 0);\n"     // runs color, as meant
                 "scene bgcolour (1, 0, 0);\n"    // no keyword
                 "light 0 setobject (1);\n"       // runs object
                 "object 0 alphablend (0.5);\n"   // blend comes before alpha
                 "x = status cTexgfx (0);\n"      // status spells it cTextgfx
                 "texgfx 0 blah (1, 2);\n"        // accepted, does nothing
                 "skybox (\"sky\");\n"            // a texture base name
                 "scene bgcolour (0, 0, 0);\n");  // said once
    std::string output;
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check --verbose",
                   output),
        1)
        << "names that can never run fail the check, as they would fail the run";
    EXPECT_EQ(output,
              "[check] line 2: scene 'bgcolour' matches no keyword: the script stops there with "
              "\"unrecognized command\"\n"
              "[check] line 4: object 'alphablend' runs 'blend', which comes first in the keyword "
              "order, not 'alpha'\n"
              "[check] line 5: status 'cTexgfx' matches no keyword: the script stops there with "
              "\"unrecognized command\"\n"
              "[check] line 6: texgfx 'blah' matches no keyword: it is accepted and does "
              "nothing\n");
    // Without --verbose the names that can never run are still errors; the others are not said.
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check", output),
        1);
    EXPECT_EQ(output,
              "[check] line 2: scene 'bgcolour' matches no keyword: the script stops there with "
              "\"unrecognized command\"\n"
              "[check] line 5: status 'cTexgfx' matches no keyword: the script stops there with "
              "\"unrecognized command\"\n");
}

TEST(CheckScript, PlainCheckFailsAMisspeltCommandName) {
    TempFolder folder("check");
    folder.write("script.txt",
                 "c = 0;\nobject c rotation (0, 1, 0);\nobject c rotaton (0, 2, 0);\n");
    std::string output;
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check", output),
        1);
    EXPECT_EQ(output,
              "[check] line 3: object 'rotaton' matches no keyword: the script stops there with "
              "\"unrecognized command\"\n");
}

// Loads are looked up as the run would: every extension, any letter case, the name cut to
// the request's 22 characters; each missing name is said once, and only warned about (the
// file may be made before the run).
TEST(CheckScript, WarnsAboutLoadsWhoseFilesAreNotInTheDataFolder) {
    TempFolder folder("check");
    folder.write("crate.gfx", "");
    folder.write("Sky.PNG", "");
    folder.write("theme.ogg", "");
    folder.write("abcdefghijklmnopqrstuv.txt", "caption");
    folder.write("script.txt",
                 "c = load (\"crate\");\n"
                 "s = load (\"sky\");\n"
                 "m = load (\"theme\");\n"
                 "t = load (\"abcdefghijklmnopqrstuvwxyz\");\n"
                 "b = load (\"body2\");\n"
                 "b = load (\"body2\", 1);\n"
                 "object c active (c + s + m + t + b);\n");
    const std::string warning =
        "[check] line 5: load 'body2': no body2.gfx, .3ds, .obj, .glb, .gltf, .fbx, .dae, .ply, "
        ".stl, .png, .jpg, .vp, .fp, .txt, .markup, .ogg, .opus, .flac, .wav or .mp3 in the data "
        "folder; unless the file is there when the script runs, it stops there with "
        "\"unrecognized command\"\n";
    std::string output;
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check", output),
        0);
    EXPECT_EQ(output, warning);
    // A script named on its own loads from its own folder.
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --check " + folder.file("script.txt"), output),
        0);
    EXPECT_EQ(output, warning);
}

// A name read and never assigned (no assignment of any kind, not a parameter) is always 0:
// said once, at its first appearance; the status stays 0.
TEST(CheckScript, WarnsAboutVariablesReadButNeverAssigned) {
    struct Case {
        const char* script;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"orb = 1;\n\nobject orb texture (orbtx);\nobject orb blend (orbtx);",
         "[check] line 3: 'orbtx' is read but never assigned: it is always 0 (a misspelt "
         "name?)\n"},
        // Each scope has its own names: the function's x is never assigned.
        {"x = 1;\nfunction f() { return x; }\nprint f();",
         "[check] line 2: 'x' is read but never assigned: it is always 0 (a misspelt name?)\n"},
        {"print a;\na = 2;", ""},
        {"n += 1; m++; --k; print n + m + k;", ""},
        {"function f(p) { return p; }\nprint f(1);", ""},
        {"array a[2];\nprint a[1];", ""},
        {"c = load (\"x\"); object c position (1, 2, 3); print \"name\";", ""},
    };
    for (const Case& test : cases) {
        TempFolder folder("check");
        folder.write("x.png", "");
        folder.write("script.txt", test.script);
        std::string output;
        EXPECT_EQ(runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check",
                             output),
                  0)
            << test.script;
        EXPECT_EQ(output, test.warning) << test.script;
    }
}

// Warnings about names that still run something (another command, or nothing but accepted)
// leave a clean check clean; the line named is the request's, not where the name first
// appeared as a variable.
TEST(CheckScript, VerboseWarningsAboutNamesThatRunStillPass) {
    TempFolder folder("check");
    folder.write("script.txt",
                 "alphablend = 1;\n"
                 "object 0 alphablend (0.5);\n"
                 "texgfx 0 blah (1, 2);\n");
    std::string output;
    EXPECT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --data " + folder.path() + " --check --verbose",
                   output),
        0);
    EXPECT_EQ(output,
              "[check] line 2: object 'alphablend' runs 'blend', which comes first in the keyword "
              "order, not 'alpha'\n"
              "[check] line 3: texgfx 'blah' matches no keyword: it is accepted and does "
              "nothing\n");
}

}  // namespace

// The vocabulary from Lua: every form sends exactly the request the home language sends for
// the same statement, and every keyword of every table is reachable as a method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/command_dispatch.h"
#include "commands/command_names.h"
#include "lua_test_support.h"
#include "platform/key_names.h"
#include "platform/random.h"

namespace {

// Plays statements through the Lua bindings and checks what reaches the command sink, mostly
// against the same statements in the home language. homeRequests and luaRequests each run a text
// with a recording sink and pass every request through slotText, which writes the state, the name,
// five numbers and a " wait" mark, so two runs compare as plain lists of strings. Other tests read
// the captured reports instead, for printed values and for errors with their script line. Capture
// and clock objects are made before a scene runs, because they must be in place while it plays.
std::string slotText(const CommandSlot& slot, bool wait) {
    char text[160];
    std::snprintf(text, sizeof(text), "%d %s %g %g %g %g %g%s", slot.state, slot.name,
                  static_cast<double>(slot.a0), static_cast<double>(slot.a1),
                  static_cast<double>(slot.a2), static_cast<double>(slot.a3),
                  static_cast<double>(slot.a4), wait ? " wait" : "");
    return text;
}

// parse returns 0 when the text is accepted. A parse failure is recorded but does not end the
// test; the caller's check for an empty list does that when nothing was sent.
std::vector<std::string> homeRequests(const std::string& text) {
    ScriptProgram program;
    EXPECT_EQ(program.parse(text, false), 0) << text;
    RecordingSink sink;
    program.run(sink.sink());
    std::vector<std::string> out;
    for (const RecordedRequest& r : sink.requests) out.push_back(slotText(r.slot, r.wait));
    return out;
}

// TimedSink also notes when a request came; the time is left out here, since the home side has
// none to compare it with.
std::vector<std::string> luaRequests(const std::string& text) {
    TempFolder folder("lua_bindings");
    TimedSink sink;
    EXPECT_TRUE(runLuaScene(folder, text, sink.sink())) << text;
    std::vector<std::string> out;
    for (const TimedRequest& r : sink.requests) out.push_back(slotText(r.slot, r.wait));
    return out;
}

TEST(LuaBindings, EveryFormSendsTheRequestTheHomeLanguageSends) {
    RestingClock clock;
    ReportCapture reports;
    // Where a Lua value has no direct counterpart, the pair shows the conversion: c:active(true)
    // must arrive as active (1). Calls that yield a value, such as load, new, delete and status,
    // are assigned on both sides, so their wait mark is compared too.
    struct Case {
        const char* lua;
        const char* home;
    } cases[] = {
        {"object(3, 'position', 1, 2, 3)", "object 3 position (1, 2, 3);"},
        {"object(3):position(1, 2, 3)", "object 3 position (1, 2, 3);"},
        {"local c = object(3); c:rotation(0, 90, 0); c:active(true)",
         "object 3 rotation (0, 90, 0); object 3 active (1);"},
        {"light(1, 'diffuse', 1, 0.9, 0.7)", "light 1 diffuse (1, 0.9, 0.7);"},
        {"particle(2, 'total', 400)", "particle 2 total (400);"},
        {"scene('color', 0.2, 0.3, 0.4)", "scene color (0.2, 0.3, 0.4);"},
        {"scene.color(0.2, 0.3, 0.4); scene:fogcolor(1, 1, 1)",
         "scene color (0.2, 0.3, 0.4); scene fogcolor (1, 1, 1);"},
        {"scene('bgcolor', 1, 0, 0); scene.bgcolor(1, 0, 0)",
         "scene bgcolor (1, 0, 0); scene bgcolor (1, 0, 0);"},
        {"radio('calc', 8); skybox('size', 6000); bloom(0, 'active', 1); glow(0):color(1, 1)",
         "radio calc (8); skybox size (6000); bloom 0 active (1); glow 0 color (1, 1);"},
        {"scene('stop')", "scene stop;"},
        {"scene('wantfps', 30, 1, 2, 3, 4)", "scene wantfps (30, 1, 2, 3, 4);"},
        {"object(1, 'abcdefghijklmnopqrstuvwxyz', 1)", "object 1 abcdefghijklmnopqrstuvwxyz (1);"},
        {"local n = load('crate')", "n = load(\"crate\");"},
        {"local n = load('crate', 2)", "n = load(\"crate\", 2);"},
        {"local a, b, c = new('cLight'), new('cFlare', 5), new('cParticle', 5, 7)",
         "a = new cLight; b = new cFlare (5); c = new cParticle (5, 7);"},
        {"local a, b = delete('cObject'), delete('cLight', 2)",
         "a = delete cObject; b = delete cLight (2);"},
        {"local x, k = status('cObjPX', 3), status('keystate', 32)",
         "x = status cObjPX (3); k = status keystate (32);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        std::vector<std::string> home = homeRequests(c.home);
        // Two empty lists would be equal, so a home text that sends nothing must fail here and not
        // pass as a match.
        ASSERT_FALSE(home.empty());
        EXPECT_EQ(luaRequests(c.lua), home);
    }
    // The message after << is evaluated only when the expectation fails, so element 0 is read only
    // if there is a report.
    EXPECT_TRUE(reports.all().empty()) << reports.all()[0].text;
}

// The methods are the keyword tables' entries: each keyword of each class, called as sugar,
// sends that keyword of that kind.
TEST(LuaBindings, EveryKeywordOfEveryClassIsAMethod) {
    RestingClock clock;
    ReportCapture reports;
    int classes = 0;
    for (const commands::KindVocabulary& vocabulary : commands::allVocabularies()) {
        const char* keyword = commands::classKeywordOf(vocabulary.kind);
        // Vocabularies of kind 50 and above, or without a class keyword, have no object form to
        // call and are passed over.
        if (vocabulary.kind >= 50 || !keyword) continue;
        ++classes;
        std::string name = keyword;
        // These three classes are called without a number, as in scene.color(7); the others need a
        // target first, as in light(4):diffuse(7).
        bool targeted = name != "scene" && name != "radio" && name != "skybox";
        std::string text;
        for (int i = 0; i < vocabulary.keywords.size; ++i) {
            // Hides the outer name, which held the class; from here on name is the keyword being
            // called.
            const char* name = vocabulary.keywords.entries[i].text;
            text += targeted ? std::string(keyword) + "(4):" + name + "(7)\n"
                             : std::string(keyword) + "." + name + "(7)\n";
        }
        SCOPED_TRACE(keyword);
        TempFolder folder("lua_methods");
        TimedSink sink;
        ASSERT_TRUE(runLuaScene(folder, text, sink.sink()));
        // One request per keyword, in table order. The count is asserted first because the loop
        // below indexes requests by the keyword's position.
        ASSERT_EQ(static_cast<int>(sink.requests.size()), vocabulary.keywords.size);
        for (int i = 0; i < vocabulary.keywords.size; ++i) {
            const CommandSlot& slot = sink.requests[i].slot;
            EXPECT_EQ(slot.state, vocabulary.kind);
            EXPECT_STREQ(slot.name, vocabulary.keywords.entries[i].text);
            // A target takes the first number of the slot and pushes the argument to the second:
            // light(4):diffuse(7) gives a0 = 4 and a1 = 7, while scene.color(7) gives a0 = 7.
            EXPECT_EQ(slot.a0, targeted ? 4.0f : 7.0f);
            if (targeted) {
                EXPECT_EQ(slot.a1, 7.0f);
            }
        }
    }
    // Guards the filter above: if classes were skipped by mistake, the loop would still pass, but
    // with a lower count.
    EXPECT_EQ(classes, 17) << "scene .. glow";
    EXPECT_TRUE(reports.all().empty());
}

TEST(LuaBindings, ExpressionsAnswerTheRendererAndTimeRandomPrintAreTheHomeLanguages) {
    RestingClock clock;
    ReportCapture reports;
    TempFolder folder("lua_answers");
    TimedSink sink;
    // The sink answers each request that wants a value with 7, so load('crate') + 1 prints 8 and
    // the status prints 7. time() prints 1000, where the resting clock starts.
    sink.answer = 7;
    // Set once for both languages. The final comparison holds only because each scene begins its
    // random sequence again from this seed.
    platform::setStartingSeed(42);
    ASSERT_TRUE(runLuaScene(folder,
                            "print(load('crate') + 1, status('cObjPX', 0), time())\n"
                            "print(1, 2.5, 'text', nil, true)\n"
                            "local r = {} for i = 1, 6 do r[i] = random(1, 6) end\n"
                            "print(table.concat(r, ' '))\n",
                            sink.sink()));
    std::vector<std::string> printed = reports.printed();
    ScriptProgram home;
    ASSERT_EQ(home.parse("for (i = 0; i < 6; i++) print random(1, 6);", false), 0);
    // A second capture keeps the home script's prints apart from the Lua ones, which were copied
    // out above.
    ReportCapture homeReports;
    RecordingSink homeSink;
    home.run(homeSink.sink());
    std::string expected;
    for (const std::string& value : homeReports.printed()) {
        // stoi keeps the leading integer and drops what follows, so a value printed as "4.000"
        // would still compare as "4". The blank goes before every value but the first, as
        // table.concat does it.
        expected += (expected.empty() ? "" : " ") + std::to_string(std::stoi(value));
    }
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0], "8\t7\t1000");
    EXPECT_EQ(printed[1], "1\t2.5\ttext\tnil\ttrue");
    EXPECT_EQ(printed[2], expected) << "random(a, b) is the home language's, from one seed";
}

TEST(LuaBindings, KeysNameEveryKeyOfTheTableAndCannotBeChanged) {
    ReportCapture reports;
    TempFolder folder("lua_keys");
    TimedSink sink;
    ASSERT_TRUE(runLuaScene(folder,
                            "print(keys.right, keys.pagedown, keys['end'], keys['1'], keys.a,\n"
                            "      keys.f12, keys.escape, keys.space, keys.nothing)\n"
                            "local n = 0 for name, code in pairs(keys) do\n"
                            "  n = n + 1 print(name .. '=' .. code) end\n"
                            "keys.right = 1\n"
                            "print('never')\n",
                            sink.sink()));
    std::vector<std::string> printed = reports.printed();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed[0], "39\t34\t35\t49\t65\t123\t27\t32\tnil");
    // The first print is the lookup line, the rest come from pairs. If the write to keys.right did
    // not stop the script, "never" would be among them and spoil the comparison.
    std::vector<std::string> listed(printed.begin() + 1, printed.end());
    // Lua gives no order for pairs, so both lists are sorted before they are compared.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    for (const platform::KeyName& key : platform::kKeyNames) {
        expected.push_back(std::string(key.name) + "=" + std::to_string(key.code));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << "pairs(keys) walks exactly the key table";
    std::string errors;
    for (const CapturedReport& report : reports.all()) errors += report.text + "\n";
    EXPECT_NE(errors.find("script.lua:5: keys is read-only"), std::string::npos) << errors;
}

// A caption{} field that is unknown, of the wrong type or out of range stops the script at
// its line, before anything is sent.
TEST(LuaBindings, ACaptionWithABadFieldStopsTheScriptAtItsLine) {
    // Each entry is the inside of a caption{}. Lua's usual conversions do not apply: '48' is no
    // number and 42 is no string. 0 / 0 is NaN, which is neither below nor above a limit, and the
    // text of 64 * 1024 + 1 characters is one over the largest allowed. The doubled backslash
    // leaves \n for Lua to turn into a line break.
    const struct {
        const char* fields;
        const char* said;
    } cases[] = {
        {"text = 'a', colour = {1, 1, 1}", "caption{} has no field 'colour'"},
        {"text = 'a', size = '48'", "caption{} size is a number"},
        {"text = 'a', size = 0", "caption{} size: size 0 is outside 1..1000"},
        {"text = 'a', size = 10000", "size 10000 is outside 1..1000"},
        {"text = 'a', width = -1", "width -1 is outside"},
        {"text = 'a', spacing = 0 / 0", "caption{} spacing:"},
        {"text = 'a', align = 'middle'", "align is left, center, right or justify"},
        {"text = 'a', color = {1, 1}", "a colour is red, green, blue"},
        {"text = 'a', color = {1, 'x', 1}", "caption{} color is a table of numbers"},
        {"text = 'a', color = 3", "caption{} color is a table of numbers"},
        {"text = 'a', shadow = {3, 3}", "shadow takes right, down and blur"},
        {"text = 'a', outline = {500}", "outline"},
        {"text = 'a', font = 'Sans\\nsize: 900'", "caption{} font holds a control character"},
        {"text = 'a', markup = 'b'", "caption{} takes text or markup, not both"},
        {"text = 42", "caption{} text is a string"},
        {"size = 30", "caption{} needs text or markup"},
        {"text = string.rep('x', 64 * 1024 + 1)", "caption{} text is larger than 64 KB"},
        {"[1] = 'a'", "caption{} takes named fields only"},
    };
    for (const auto& c : cases) {
        ReportCapture reports;
        TempFolder folder("lua_caption_fields");
        TimedSink sink;
        const std::string script =
            std::string("print('before')\n\nlocal t = caption{ ") + c.fields + " }\nprint(t)\n";
        ASSERT_TRUE(runLuaScene(folder, script, sink.sink())) << script;
        std::string errors;
        for (const CapturedReport& report : reports.all()) errors += report.text + "\n";
        EXPECT_NE(errors.find("script.lua:3: "), std::string::npos) << c.fields << "\n" << errors;
        EXPECT_NE(errors.find(c.said), std::string::npos) << c.fields << "\n" << errors;
        // Only the print ahead of the caption may appear; print(t) showing up would mean the bad
        // caption had returned.
        EXPECT_EQ(reports.printed(), std::vector<std::string>{"before"}) << c.fields;
        EXPECT_TRUE(sink.requests.empty()) << c.fields;
    }
}

}  // namespace

// The keys by name: every name gives the code the key really sends (through the SDL key map),
// names read in any case, and no two names share a code or a name.
#include "platform/key_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/key_map.h"

namespace {

// Compares the lookup by name, keyCodeOfName, with virtualKeyFromSdl, which gives the codes that
// real key events carry. Sample names are checked against their SDL keys, and then the whole table
// kKeyNames is checked against the codes the map can produce. The other tests cover spelling and
// the uniqueness of the table's entries.
TEST(KeyNames, EachNameGivesTheCodeItsKeySends) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    const Case cases[] = {
        {SDLK_a, "a"},
        {SDLK_z, "z"},
        {SDLK_0, "0"},
        {SDLK_9, "9"},
        {SDLK_PAGEDOWN, "pagedown"},
        {SDLK_PAGEUP, "pageup"},
        {SDLK_HOME, "home"},
        {SDLK_END, "end"},
        {SDLK_LEFT, "left"},
        {SDLK_UP, "up"},
        {SDLK_RIGHT, "right"},
        {SDLK_DOWN, "down"},
        {SDLK_SPACE, "space"},
        {SDLK_RETURN, "enter"},
        {SDLK_BACKSPACE, "backspace"},
        {SDLK_ESCAPE, "escape"},
        {SDLK_F1, "f1"},
        {SDLK_F5, "f5"},
        {SDLK_F12, "f12"},
        {SDLK_PERIOD, "period"},
        {SDLK_LCTRL, "ctrl"},
        {SDLK_RALT, "alt"},
        {SDLK_LSHIFT, "shift"},
        {SDLK_DELETE, "delete"},
    };
    for (const Case& c : cases) {
        // Both lookups answer 0 for what they do not know, so the comparison below could pass with
        // neither side knowing the key.
        EXPECT_NE(platform::keyCodeOfName(c.name), 0) << c.name;
        EXPECT_EQ(platform::keyCodeOfName(c.name), platform::virtualKeyFromSdl(c.key)) << c.name;
    }
    // Every named key is one that the map can send.
    std::set<int> sent;
    // Keys that stand for a character have SDL codes below 0x80, so a loop reaches them. The
    // others lie far above and are listed by hand; a new name for such a key needs its SDL key
    // added to that list.
    for (SDL_Keycode key = 0; key < 0x80; ++key) sent.insert(platform::virtualKeyFromSdl(key));
    for (SDL_Keycode key :
         {SDLK_F1,     SDLK_F2,       SDLK_F3,     SDLK_F4,    SDLK_F5,       SDLK_F6,
          SDLK_F7,     SDLK_F8,       SDLK_F9,     SDLK_F10,   SDLK_F11,      SDLK_F12,
          SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_HOME,   SDLK_END,   SDLK_LEFT,     SDLK_RIGHT,
          SDLK_UP,     SDLK_DOWN,     SDLK_INSERT, SDLK_PAUSE, SDLK_CAPSLOCK, SDLK_PRINTSCREEN,
          SDLK_LSHIFT, SDLK_LCTRL,    SDLK_LALT})
        sent.insert(platform::virtualKeyFromSdl(key));
    for (const platform::KeyName& key : platform::kKeyNames)
        EXPECT_EQ(sent.count(key.code), 1u) << key.name << " sends nothing";
}

TEST(KeyNames, NamesReadInAnyCaseAndUnknownNamesGiveNoKey) {
    EXPECT_EQ(platform::keyCodeOfName("PageDown"), 0x22);
    EXPECT_EQ(platform::keyCodeOfName("F10"), 0x79);
    EXPECT_EQ(platform::keyCodeOfName("Q"), 'Q');
    // Near misses: one letter too many or too few, a space inside or at the end. The whole name
    // must match, and a null pointer must also give 0.
    const char* const unknown[] = {"", "f13", "page down", "pagedownx", "ctr", "escape ", nullptr};
    for (const char* name : unknown)
        EXPECT_EQ(platform::keyCodeOfName(name), 0) << (name ? name : "null");
}

TEST(KeyNames, NoTwoNamesShareANameOrACode) {
    std::set<std::string> names;
    std::set<int> codes;
    for (const platform::KeyName& key : platform::kKeyNames) {
        // insert reports false in second when the value is already in the set, which marks the
        // later of two equal entries.
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        EXPECT_TRUE(codes.insert(key.code).second) << key.name;
        // Table names hold no capitals. The set compares exactly, so without this rule "Home" and
        // "home" would count as two names although the lookup reads them alike.
        for (const char* c = key.name; *c; ++c) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << key.name;
    }
}

}  // namespace

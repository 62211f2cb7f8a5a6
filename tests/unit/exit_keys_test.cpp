// The exit keys that end a kiosk: the chord read from the command line, and the show ended
// only when every key of it has been held together for two seconds (fake clock).
#include "app/exit_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input.h"
#include "app/options.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window_messages.h"

namespace {
using platform::MessageType;

TEST(ExitKeys, ChordsReadAsKeyNamesJoinedByPlus) {
    struct Case {
        const char* text;
        std::vector<int> codes;
        const char* error;  // empty when the chord is good
    };
    const Case cases[] = {
        {"ctrl+alt+q", {0x11, 0x12, 'Q'}, ""},
        {"Ctrl+Shift+F12", {0x11, 0x10, 0x7B}, ""},
        {"pagedown", {0x22}, ""},
        {"ctrl+alt+shift+end", {0x11, 0x12, 0x10, 0x23}, ""},
        {"", {}, "\"\" has an empty key name"},
        {"ctrl+", {}, "\"ctrl+\" has an empty key name"},
        {"ctrl++q", {}, "has an empty key name"},
        {"ctrl+alt+qq", {}, "no key is named \"qq\""},
        {"control+q", {}, "no key is named \"control\""},
        {"q+Q", {}, "\"Q\" comes twice"},
        {"a+b+c+d+e", {}, "at most 4 keys"},
    };
    for (const Case& c : cases) {
        int codes[kMaxExitKeys] = {};
        int count = -1;
        std::string error;
        bool read = readExitKeys(c.text, codes, count, error);
        EXPECT_EQ(read, std::string(c.error).empty()) << c.text << ": " << error;
        if (read) {
            EXPECT_EQ(std::vector<int>(codes, codes + count), c.codes) << c.text;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
    CommandLine line = parseCommandLine({"--kiosk", "--exit-keys", "ctrl+alt+q"});
    EXPECT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.exitKeys, "ctrl+alt+q");
    EXPECT_EQ(parseCommandLine({"--exit-keys", "ctrl+banana"}).error,
              "--exit-keys ctrl+banana: no key is named \"banana\"");
    EXPECT_EQ(parseCommandLine({"--exit-keys"}).error, "--exit-keys needs keys, e.g. ctrl+alt+q");
}

class ExitKeysHeld : public ::testing::Test {
  protected:
    static inline uint32_t now = 0;
    static uint32_t fakeTick() { return now; }
    void SetUp() override {
        now = 0xFFFFF000u;  // the wrap of the tick comes during the hold
        platform::setClockForTesting(&fakeTick, nullptr);
        platform::takeQuitRequest();
        engine.running = 1;
        engine.kiosk = true;
        std::string error;
        ASSERT_TRUE(setExitKeys(engine, "ctrl+alt+q", error)) << error;
    }
    void TearDown() override { platform::setClockForTesting(nullptr, nullptr); }
    void key(MessageType type, uint32_t code) { handleWindowMessage(&engine, {type, code, 0}); }
    // A call of the frame function `milliseconds` later: true when it ended the show.
    bool after(uint32_t milliseconds) {
        now += milliseconds;
        return endShowOnHeldExitKeys(engine, now);
    }
    Engine engine;
};

TEST_F(ExitKeysHeld, TwoSecondsOfTheWholeChordEndTheShowAndSayWhy) {
    key(MessageType::KeyDown, 0x11);
    key(MessageType::KeyDown, 0x12);
    EXPECT_FALSE(after(3000)) << "two of the three keys";
    key(MessageType::KeyDown, 'Q');
    EXPECT_FALSE(after(1000));
    key(MessageType::KeyDown, 'Q');  // a repeat: the hold goes on from the first press
    key(MessageType::KeyUp, 'A');    // another key's release changes nothing
    EXPECT_FALSE(after(999));
    EXPECT_EQ(engine.running, 1);
    EXPECT_TRUE(after(1));
    EXPECT_EQ(engine.running, 0);
    EXPECT_TRUE(platform::takeQuitRequest());
    EXPECT_EQ(engine.showEndReason, "the exit keys ctrl+alt+q were held for 2 seconds");
}

TEST_F(ExitKeysHeld, ReleasingAnyKeyStartsTheHoldAgain) {
    key(MessageType::KeyDown, 0x11);
    key(MessageType::KeyDown, 0x12);
    key(MessageType::KeyDown, 'Q');
    EXPECT_FALSE(after(1900));
    key(MessageType::KeyUp, 0x12);
    EXPECT_FALSE(after(5000)) << "not the whole chord";
    key(MessageType::KeyDown, 0x12);
    EXPECT_FALSE(after(1999));
    EXPECT_TRUE(after(1));
    engine.running = 1;
    Engine plain;  // without --exit-keys no chord ends anything
    plain.running = 1;
    for (uint32_t code : {0x11u, 0x12u, uint32_t('Q')})
        handleWindowMessage(&plain, {MessageType::KeyDown, code, 0});
    EXPECT_FALSE(endShowOnHeldExitKeys(plain, now + 100000));
}

}  // namespace

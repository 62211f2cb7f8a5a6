// The keys by name: the one table of key names that both script languages, the command line
// (--exit-keys) and the script reference use, with the virtual-key code each key sends
// ("keystate", "keypress", "key_up"). No SDL here, so any floor can read it.
#pragma once
#include <cstddef>

namespace platform {

struct KeyName {
    const char* name;  // lower case; letters "a".."z", digits "0".."9"
    int code;          // the virtual-key code the key sends
};

// Every named key, letters and digits first, then in code order. The keys presentation
// clickers send are among them: pagedown / pageup (next / back on most), f5 and escape (start
// and end the show), period or b (black screen).
inline constexpr KeyName kKeyNames[] = {
    {"a", 'A'},
    {"b", 'B'},
    {"c", 'C'},
    {"d", 'D'},
    {"e", 'E'},
    {"f", 'F'},
    {"g", 'G'},
    {"h", 'H'},
    {"i", 'I'},
    {"j", 'J'},
    {"k", 'K'},
    {"l", 'L'},
    {"m", 'M'},
    {"n", 'N'},
    {"o", 'O'},
    {"p", 'P'},
    {"q", 'Q'},
    {"r", 'R'},
    {"s", 'S'},
    {"t", 'T'},
    {"u", 'U'},
    {"v", 'V'},
    {"w", 'W'},
    {"x", 'X'},
    {"y", 'Y'},
    {"z", 'Z'},
    {"0", '0'},
    {"1", '1'},
    {"2", '2'},
    {"3", '3'},
    {"4", '4'},
    {"5", '5'},
    {"6", '6'},
    {"7", '7'},
    {"8", '8'},
    {"9", '9'},
    {"backspace", 0x08},
    {"tab", 0x09},
    {"enter", 0x0D},
    {"shift", 0x10},
    {"ctrl", 0x11},
    {"alt", 0x12},
    {"pause", 0x13},
    {"capslock", 0x14},
    {"escape", 0x1B},
    {"space", 0x20},
    {"pageup", 0x21},
    {"pagedown", 0x22},
    {"end", 0x23},
    {"home", 0x24},
    {"left", 0x25},
    {"up", 0x26},
    {"right", 0x27},
    {"down", 0x28},
    {"printscreen", 0x2C},
    {"insert", 0x2D},
    {"delete", 0x2E},
    {"f1", 0x70},
    {"f2", 0x71},
    {"f3", 0x72},
    {"f4", 0x73},
    {"f5", 0x74},
    {"f6", 0x75},
    {"f7", 0x76},
    {"f8", 0x77},
    {"f9", 0x78},
    {"f10", 0x79},
    {"f11", 0x7A},
    {"f12", 0x7B},
    {"comma", 0xBC},
    {"minus", 0xBD},
    {"period", 0xBE},
};
inline constexpr std::size_t kKeyNameCount = sizeof(kKeyNames) / sizeof(kKeyNames[0]);

// The code of the key named `name` (any case), 0 when no key has that name.
int keyCodeOfName(const char* name);

}  // namespace platform

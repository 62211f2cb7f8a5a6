// The exit keys: a chord chosen on the command line (--exit-keys ctrl+alt+q) that ends the show
// when all its keys are held together for two seconds. It is the way the person in charge ends
// a --kiosk show, where Escape and closing the window do nothing; a visitor does not stumble on
// a chord held that long. The window procedure notes each press and release of the chord's
// keys; the frame function looks at the time on every call, drawn or not. Render thread.
#pragma once
#include <string>

struct Engine;

constexpr unsigned kExitKeysHoldMilliseconds = 2000;

constexpr int kMaxExitKeys = 4;

// Reads "ctrl+alt+q" (key names of platform/key_names.h joined by '+', any case, one to
// kMaxExitKeys different keys) into `codes` and `count`. False with `error` set when a name
// names no key, a key comes twice, or there are too many or none.
bool readExitKeys(const std::string& text, int codes[kMaxExitKeys], int& count, std::string& error);
// readExitKeys into the engine.
bool setExitKeys(Engine& engine, const std::string& text, std::string& error);
// The window procedure: a key went down or up.
void noteExitKey(Engine& engine, int code, bool down);
// True once the whole chord has been held for kExitKeysHoldMilliseconds at `now`: the show is
// then ended (running cleared, a quit posted, the reason noted).
bool endShowOnHeldExitKeys(Engine& engine, unsigned now);

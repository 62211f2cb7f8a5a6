/*
 * Parses the chord text into key codes, keeps a bit mask in the Engine of which keys are down, and
 * ends the show once the full mask has stood long enough. setExitKeys must run first: bit i of the
 * mask stands for entry i of its list. noteExitKey stamps the time at which the mask becomes full,
 * and endShowOnHeldExitKeys measures from that stamp.
 */
#include "app/exit_keys.h"

#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/key_names.h"
#include "platform/process.h"

namespace {
// One bit for each key of the chord: three keys give (1 << 3) - 1 = 7.
uint32_t allKeys(const Engine& engine) {
    return (1u << engine.exitKeyCount) - 1u;
}
}  // namespace

bool readExitKeys(const std::string& text, int codes[kMaxExitKeys], int& count,
                  std::string& error) {
    count = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t plus = text.find('+', start);
        std::string name = text.substr(start, plus == std::string::npos ? plus : plus - start);
        int code = platform::keyCodeOfName(name.c_str());
        if (code == 0) {
            error = name.empty() ? "\"" + text + "\" has an empty key name"
                                 : "no key is named \"" + name + "\"";
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (codes[i] == code) {
                error = "\"" + name + "\" comes twice";
                return false;
            }
        }
        // Tested before the write, so one key too many is refused instead of landing beyond the
        // end of `codes`.
        if (count == kMaxExitKeys) {
            error = "at most " + std::to_string(kMaxExitKeys) + " keys";
            return false;
        }
        codes[count++] = code;
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return true;
}

bool setExitKeys(Engine& engine, const std::string& text, std::string& error) {
    static_assert(kMaxExitKeys == Engine::kMaxExitKeys, "the engine holds every exit key");
    // Parsed into locals first: a text that fails leaves the engine's present chord as it was.
    int codes[kMaxExitKeys] = {};
    int count = 0;
    if (!readExitKeys(text, codes, count, error)) return false;
    for (int i = 0; i < count; ++i) engine.exitKeys[i] = codes[i];
    engine.exitKeyCount = count;
    // The bits belong to positions in the old list and mean nothing for the new one.
    engine.exitKeysDown = 0;
    engine.exitKeysText = text;
    return true;
}

void noteExitKey(Engine& engine, int code, bool down) {
    for (int i = 0; i < engine.exitKeyCount; ++i) {
        if (engine.exitKeys[i] != code) continue;
        uint32_t before = engine.exitKeysDown;
        if (down)
            engine.exitKeysDown |= 1u << i;
        else
            engine.exitKeysDown &= ~(1u << i);
        // The hold starts when the last key of the chord goes down (a repeat does not restart it).
        if (engine.exitKeysDown == allKeys(engine) && before != engine.exitKeysDown)
            engine.exitKeysHeldSince = platform::tickCount();
    }
}

bool endShowOnHeldExitKeys(Engine& engine, unsigned now) {
    // Without a chord the full mask is 0, which equals "nothing down"; the count test keeps that
    // from ending the show.
    if (engine.exitKeyCount == 0 || engine.exitKeysDown != allKeys(engine)) return false;
    // Held since 5000, the chord is still too short at 6999 and ends the show at 7000.
    if (now - engine.exitKeysHeldSince < kExitKeysHoldMilliseconds) return false;
    engine.exitKeysDown = 0;
    noteShowEnd(engine, "the exit keys " + engine.exitKeysText + " were held for 2 seconds");
    engine.running = 0;
    platform::postQuit();
    return true;
}

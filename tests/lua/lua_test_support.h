// Running a Lua scene on the test's own thread: a fake clock that moves only when the scene
// rests, a sink that keeps every request with the tick it was sent at, and the scene's prints.
#pragma once
#include <string>
#include <vector>

#include "platform/clock.h"
#include "script/lua/lua_scene.h"
#include "script/script_test_support.h"
#include "support/temp_folder.h"

// The tick stands still while the scene computes and moves by a rest's length when it rests.
class RestingClock {
  public:
    RestingClock() {
        now() = 1000;
        platform::setClockForTesting([] { return now(); }, [](uint32_t ms) { now() += ms; });
    }
    ~RestingClock() { platform::setClockForTesting(nullptr, nullptr); }
    static uint32_t& now() {
        static uint32_t tick = 0;
        return tick;
    }
};

struct TimedRequest {
    CommandSlot slot;
    bool wait;
    int32_t line;
    uint32_t tick;
};

class TimedSink {
  public:
    std::vector<TimedRequest> requests;
    int32_t answer = 0;
    CommandSink sink() { return CommandSink(&submit, this); }
    // name(a0, a1, ...) at tick, for comparing sequences.
    std::vector<std::string> texts(int numbers = 2) const {
        std::vector<std::string> out;
        for (const TimedRequest& r : requests) {
            const float a[5] = {r.slot.a0, r.slot.a1, r.slot.a2, r.slot.a3, r.slot.a4};
            std::string text = std::to_string(r.tick) + " " + r.slot.name;
            for (int i = 0; i < numbers; ++i) {
                char number[32];
                std::snprintf(number, sizeof(number), " %g", static_cast<double>(a[i]));
                text += number;
            }
            out.push_back(text);
        }
        return out;
    }

  private:
    static int32_t submit(void* context, const CommandSlot& request, bool wait, int32_t line) {
        auto* self = static_cast<TimedSink*>(context);
        self->requests.push_back({request, wait, line, RestingClock::now()});
        return wait ? self->answer : 0;
    }
};

// Compiles `text` as the folder's script.lua and runs it to its end on this thread; false when
// it does not compile.
inline bool runLuaScene(const TempFolder& folder, const std::string& text, const CommandSink& sink,
                        const std::string& fileName = "script.lua") {
    LuaScene scene(folder.path(), fileName);
    scene.quitOnError = false;
    if (!scene.compile(text)) return false;
    scene.run(sink);
    return true;
}

#include "script/script_front_end.h"

#include "platform/clock.h"
#include "platform/report.h"
#include "script/captions.h"

void restScript(int32_t milliseconds, const CommandSink& sink) {
    if (milliseconds < 0) return;
    // A sleep of 0 only yields the thread: it is no rest, or whether the render thread saw it
    // would depend on timing.
    if (milliseconds > 0) sink.rest(true);
    if (const platform::StopSignal* stop = sink.stopSignal()) {
        stop->sleep(static_cast<uint32_t>(milliseconds));
    } else {
        platform::sleepMilliseconds(static_cast<uint32_t>(milliseconds));
    }
    if (milliseconds > 0) sink.rest(false);
}

void reportScriptError(const std::string& place, const std::string& text) {
    platform::reportError(kEngineCaption,
                          "script error\n" + (place.empty() ? "" : place + ": ") + text);
}

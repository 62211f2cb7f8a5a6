// The engine of a whole benchmark run, started once on a hidden window with an empty data
// folder of its own; null when there is no display (run under xvfb-run -a).
#pragma once
#include <stdlib.h>

#include "app/engine.h"

inline Engine* sharedEngine() {
    static Engine* engine = [] {
        char folder[] = "/tmp/velorin_bench_XXXXXX";
        StartOptions options;
        options.dataFolder = mkdtemp(folder) ? folder : "/tmp";
        options.hidden = true;
        return startUp(options) ? theEngine() : nullptr;
    }();
    return engine;
}

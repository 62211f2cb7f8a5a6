// The engine of a whole benchmark run, started once on a hidden window with an empty data
// folder of its own; null when there is no display (run under xvfb-run -a). The environment
// variable VELORIN_BENCH_SAMPLES asks for that many multisample samples.
#pragma once
#include <stdlib.h>

#include "app/main_loop.h"
#include "engine/engine.h"

inline Engine* sharedEngine() {
    static Engine* engine = [] {
        char folder[] = "/tmp/velorin_bench_XXXXXX";
        StartOptions options;
        options.dataFolder = mkdtemp(folder) ? folder : "/tmp";
        options.hidden = true;
        if (const char* samples = getenv("VELORIN_BENCH_SAMPLES")) options.samples = atoi(samples);
        return startUp(options) ? theEngine() : nullptr;
    }();
    return engine;
}

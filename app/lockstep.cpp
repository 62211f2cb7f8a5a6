/*
 * Holds each frame of a fixed-step run until the script rests, with `suspended` carrying a
 * timed-out wait over to later calls.
 */
#include "app/lockstep.h"

#include <cstdio>

#include "platform/fixed_step.h"

namespace {
// Render thread only.
bool suspended = false;
bool warned = false;
}  // namespace

void keepScriptInStep() {
    if (!platform::fixedStepActive()) return;
    if (suspended) {
        // One look instead of a wait: otherwise a busy script would cost 3000 ms per call.
        if (!platform::scriptIsQuiet()) return;
        suspended = false;
    }
    if (platform::waitForQuietScript(kQuietTimeoutMilliseconds)) return;
    suspended = true;
    if (!warned) {
        warned = true;
        std::fprintf(stderr,
                     "velorin: the script ran for %u ms without sleeping or waiting; frames go "
                     "on without waiting for it, so this run may not repeat exactly\n",
                     kQuietTimeoutMilliseconds);
    }
}

#include "app/lockstep.h"

#include <cstdio>

#include "platform/fixed_step.h"

namespace {
// Render thread only.
bool suspended = false;
bool warned = false;

void suspendLockstep() {
    suspended = true;
    if (!warned) {
        warned = true;
        std::fprintf(stderr,
                     "velorin: the script ran for %u ms without sleeping or waiting; frames go "
                     "on without waiting for it, so this run may not repeat exactly\n",
                     kQuietTimeoutMilliseconds);
    }
}
}  // namespace

void keepScriptInStep() {
    if (!platform::fixedStepActive()) return;
    if (suspended) {
        if (!platform::scriptIsQuiet()) return;
        suspended = false;
    }
    if (platform::waitForQuietScript(kQuietTimeoutMilliseconds)) return;
    suspendLockstep();
}

ServeLimit scriptServeLimit() {
    if (!platform::fixedStepActive()) return ServeLimit{kServeBudgetMilliseconds, false};
    if (suspended) return ServeLimit{};
    return ServeLimit{kQuietTimeoutMilliseconds, true};
}

void noteServeEnd(ServeEnd end) {
    if (platform::fixedStepActive() && end == ServeEnd::Limit && !suspended) suspendLockstep();
}

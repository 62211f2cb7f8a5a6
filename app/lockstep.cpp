/*
 * Decides for each frame of a fixed-step run whether to wait for the script and how long to serve
 * it. The flag `suspended` ties the calls together: a wait that times out or a poll that ends on
 * its limit sets it, and keepScriptInStep clears it once the script rests.
 */
#include "app/lockstep.h"

#include <cstdio>

#include "platform/fixed_step.h"

namespace {
// Render thread only.
bool suspended = false;
// Never reset, so each kind of stall is reported once at most.
bool computingSaid = false;
bool sendingSaid = false;

enum class Stall { Computing, Sending };

void suspendLockstep(Stall stall) {
    // Set before the early return: a repeated stall suspends again, only silently.
    suspended = true;
    bool& said = stall == Stall::Computing ? computingSaid : sendingSaid;
    if (said) return;
    said = true;
    if (stall == Stall::Computing) {
        std::fprintf(stderr,
                     "velorin: the script ran for %u ms without sleeping or waiting; frames go "
                     "on without waiting for it, so this run may not repeat exactly\n",
                     kQuietTimeoutMilliseconds);
    } else {
        std::fprintf(stderr,
                     "velorin: the script went on sending requests without sleeping (%u ms "
                     "or %u requests in one frame); frames go on without waiting for it until "
                     "it sleeps, so this run may not repeat exactly\n",
                     kQuietTimeoutMilliseconds, kFrameRequestLimit);
    }
}
}  // namespace

void keepScriptInStep() {
    if (!platform::fixedStepActive()) return;
    if (suspended) {
        // Waiting on the ring is not enough: a script that only ever sends is waiting there
        // every time the ring fills.
        if (!platform::scriptIsResting()) return;
        // The script rests again, so this same call goes on to the normal wait.
        suspended = false;
    }
    if (platform::waitForQuietScript(kQuietTimeoutMilliseconds)) return;
    suspendLockstep(Stall::Computing);
}

ServeLimit scriptServeLimit() {
    if (!platform::fixedStepActive()) return ServeLimit{kServeBudgetMilliseconds, false, 0};
    if (suspended) return ServeLimit{};
    return ServeLimit{kQuietTimeoutMilliseconds, true, kFrameRequestLimit};
}

void noteServeEnd(ServeEnd end) {
    // While suspended, reaching a limit is no new stall.
    if (platform::fixedStepActive() && end == ServeEnd::Limit && !suspended) {
        suspendLockstep(Stall::Sending);
    }
}

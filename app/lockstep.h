// The render thread's side of a fixed-step run (--fixed-step, --record): before and after it
// looks at the command ring, the frame waits until the script thread is quiet (see
// platform/fixed_step.h), so that the same requests land in the same frames on every run.
// It also says how long a frame's poll may go on serving a busy script.
#pragma once

#include "script/command_queue.h"

// Waits for the script to be quiet; nothing without a fixed step. A script that computes for
// more than kQuietTimeoutMilliseconds of real time without resting is said once on stderr, and
// frames stop waiting for it until it is next seen quiet, so a script that never rests slows
// the run but never hangs it.
void keepScriptInStep();

// The limit of this frame's poll. Under a fixed step the poll serves until the script rests,
// so what a frame takes depends on the script alone; it gives up when the script has not
// submitted for kQuietTimeoutMilliseconds, and takes only what is pending while frames do not
// wait for the script. Without a fixed step, kServeBudgetMilliseconds of real time a frame.
ServeLimit scriptServeLimit();
// What this frame's poll ended on: a poll that gave up waiting counts as the stall above.
void noteServeEnd(ServeEnd end);

constexpr unsigned kQuietTimeoutMilliseconds = 3000;
constexpr unsigned kServeBudgetMilliseconds = 4;

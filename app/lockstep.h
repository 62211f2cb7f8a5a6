// The render thread's side of a fixed-step run (--fixed-step, --fps, --record): before and
// after it looks at the command ring, the frame waits until the script thread is quiet (see
// platform/fixed_step.h), so that the same requests land in the same frames on every run.
// It also says how long a frame's poll may go on serving a busy script.
#pragma once

#include "script/command_queue.h"

// Waits for the script to be quiet; nothing without a fixed step. A script that computes for
// more than kQuietTimeoutMilliseconds of real time without resting is said once on stderr, and
// frames stop waiting for it until it next rests (sleeps or ends), so a script that never
// rests slows the run but never hangs it.
void keepScriptInStep();

// The limit of this frame's poll. Under a fixed step the poll serves until the script rests,
// so what a frame takes depends on the script alone; it gives up when it has waited for the
// script's requests kQuietTimeoutMilliseconds in all, or has executed kFrameRequestLimit of
// them, and takes only what is pending while frames do not wait for the script. Without a
// fixed step, kServeBudgetMilliseconds of real time a frame.
ServeLimit scriptServeLimit();
// What this frame's poll ended on: a poll that gave up is said once on stderr, and frames stop
// waiting for the script as above.
void noteServeEnd(ServeEnd end);

constexpr unsigned kQuietTimeoutMilliseconds = 3000;
constexpr unsigned kServeBudgetMilliseconds = 4;
// Far more than any scene sets up in one frame (a 512 x 512 height field is a quarter of it),
// and a second or so of a script that does nothing but send.
constexpr unsigned kFrameRequestLimit = 1000000;

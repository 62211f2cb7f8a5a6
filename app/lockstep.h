// The render thread's side of a fixed-step run (--fixed-step, --record): before and after it
// looks at the command ring, the frame waits until the script thread is quiet (see
// platform/fixed_step.h), so that the same requests land in the same frames on every run.
#pragma once

// Waits for the script to be quiet; nothing without a fixed step. A script that computes for
// more than kQuietTimeoutMilliseconds of real time without resting is said once on stderr, and
// frames stop waiting for it until it is next seen quiet, so a script that never rests slows
// the run but never hangs it.
void keepScriptInStep();

constexpr unsigned kQuietTimeoutMilliseconds = 3000;

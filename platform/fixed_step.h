// The fixed-step clock and the lockstep between the script thread and the render thread, for
// runs that give the same frames every time (--fixed-step, --fps, --record).
//
// While a fixed step is set, the tick is virtual: it starts at kFixedStepOrigin and moves only
// when the render thread calls advanceFixedStep after a drawn frame. A script's sleep blocks
// until the virtual tick reaches its deadline, so sleep (100) at a step of 10 lasts exactly ten
// frames whatever the machine's speed.
//
// Lockstep: the render thread waits, before it looks at the command ring, until the script
// thread is quiet: sleeping towards a deadline still in the future, blocked on the ring (a
// full ring, or the result of a request not answered yet), or finished. The script therefore
// runs only while the render thread waits for it, and submits the same requests in the same
// frames on every run. The script thread reports each state here; blocking on the ring goes
// through waitUntil, sleeping through sleepMilliseconds (platform/clock.h).
#pragma once
#include <cstdint>

#include "platform/wait_point.h"

namespace platform {

constexpr uint32_t kFixedStepOrigin = 0;

// Switches the virtual clock on at kFixedStepOrigin, advancing by `stepMilliseconds` per frame
// (at least 1). Called once at start-up, before any thread reads the tick.
void startFixedStep(uint32_t stepMilliseconds);
// The same at `numerator`/`denominator` frames a second (each at least 1): frame k (from 0) is
// at round(k * 1000 * denominator / numerator) ms, so the tick stays whole milliseconds and
// never drifts from the rate, and a step lasts as long as the rounding gives.
void startFixedRate(uint32_t numerator, uint32_t denominator);
// Back to the real clock; the script counts as finished (tests).
void stopFixedStep();
bool fixedStepActive();
// Changes the step of the following frames (at least 1): the rate becomes 1000/step, counted
// from the tick of now.
void setFixedStepMilliseconds(uint32_t stepMilliseconds);
// The step of the frame now being drawn: from its tick to the next frame's.
uint32_t fixedStepMilliseconds();
// The rate, reduced: frames a second as numerator / denominator.
uint32_t fixedRateNumerator();
uint32_t fixedRateDenominator();
// The sound of the frame now being drawn at `sampleRate`: frame k carries
// round((k + 1) * rate * D / N) - round(k * rate * D / N) samples, so any number of frames
// carries exactly their length in samples, rounded.
uint32_t fixedStepSampleFrames(uint32_t sampleRate);
// The virtual tick.
uint32_t fixedStepTick();

// Render thread, after each drawn frame: the tick moves one step and sleepers whose deadline
// has come wake up.
void advanceFixedStep();

// Script thread, under the fixed step: blocks until the virtual tick reaches now + ms.
void sleepFixedStep(uint32_t milliseconds);

// The script thread's state as lockstep sees it. A script starts Running (noteScriptStarted,
// called by whoever starts the thread, before it starts) and ends Finished.
void noteScriptStarted();
void noteScriptFinished();

// Script thread: waits at `point` until `done(argument)` holds; whoever makes it true notifies
// `point`. Under the fixed step the script counts as quiet while it waits here and `done` is
// false.
using WaitCondition = bool (*)(const void* argument);
void waitUntil(WaitCondition done, const void* argument, WaitPoint& point);

// Render thread: true once the script is quiet, false when it is not quiet within
// `realTimeoutMilliseconds` of real time. True at once without a fixed step.
bool waitForQuietScript(uint32_t realTimeoutMilliseconds);
// Render thread: whether the script is quiet now, without waiting.
bool scriptIsQuiet();
// Render thread: whether the script rests now: it sleeps towards a tick still to come, or has
// finished (quiet, but not blocked on the ring).
bool scriptIsResting();

}  // namespace platform

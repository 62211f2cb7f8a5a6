// Still frames: a call of the frame function that finds nothing able to change the picture
// presents nothing and waits instead of drawing the same frame again, so a slide that stands
// for an hour costs almost nothing.
//
// What counts as able to change, conservatively (when in doubt, draw): a window message since
// the last drawn frame (a key, the mouse, a size change, the window shown or uncovered); a
// request of the script other than a status query since then (any command, load, new,
// delete, even one that changed nothing); a screenshot waiting; the fade running or the veil
// moving; any active keyframe track, deform animator, water or fluid surface, texture effect
// (animation or live view), particle system or flare; an active blur (its feedback keeps
// moving); the debug overlay (it shows the frame rate); a radiosity bake. The very first
// frame is always drawn, and so is the frame after one where something moved, which shows
// where it stopped (a track's last pose, the veil's colour, the picture after a fade).
//
// Only runs that ask for it skip still frames (StartOptions::skipStillFrames: the interactive
// program). Recordings, --frames, --fixed-step and the tests draw every frame as before.
// Render thread.
#pragma once
#include <cstdint>

struct Engine;

// A still call waits at most this long (the script host's poll period), so that a request
// the script sends while nothing moves is served as soon as it would be in a drawn frame.
constexpr uint32_t kStillWaitMilliseconds = 10;

// Whether this call must draw. True also clears the note of changes, which the drawn frame
// takes up.
bool takeFrameWanted(Engine& engine);
// Whether anything on screen can change by itself (an animator, an effect that moves).
bool sceneMovesByItself(Engine& engine);
// A call that draws nothing: the frame rate goes on counting what was presented (0 frames a
// second for a still slide), and the call waits for a window message or kStillWaitMilliseconds.
void waitWhileStill(Engine& engine);

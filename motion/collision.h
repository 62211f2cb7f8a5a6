// Camera collision: keyboard and wheel walking stop at the boxes of the scene's objects.
//
// Each group of every active object has an axis-aligned box (the exact extent of its vertices
// in the world, kept up to date by updateTransform), widened by 1 on every side; the eye (the
// negated camera translation) may not enter one, so it keeps 1 unit from the geometry. A step
// enters a box when its straight move passes through it, so a long step does not jump over a
// thin wall. A step that would enter a box slides: each axis whose move alone would put the eye
// inside is undone, so the part of the move along the wall remains. A step into a corner that is
// still inside after that is undone as a whole. The corrected eye is tested against every box again
// until no box moves it, so sliding off one box never leaves the eye inside another; each
// correction puts an axis back where it was, so this settles within a few passes (if it ever did
// not, the step would be undone).
//
// An object's groups are tested only when the step reaches the box of all of them (kept with the
// object's transform), so a scene of many objects costs about one test per object.
//
// Every active object placed in the world counts, whether or not it was in view last frame: a
// camera walking backwards must stop at what it cannot see. Objects placed by the eye ("fixed"
// 1 and above: captions, cockpits) are drawn where the eye is, not where their boxes are, and
// never block. A box that already holds the old eye (the eye was put there by a command, a path
// or the orbit, or the object moved onto it) is ignored, so the eye can always walk out instead
// of being held in place forever.
//
// Commands, paths and the orbit move the camera without colliding. Render thread.
#pragma once

struct Engine;

// The walk from translation `previous` to `translation` against the boxes; `translation` is
// corrected in place. 1 when a box was hit, 0 otherwise.
int collideCamera(Engine& engine, float translation[3], const float previous[3]);
